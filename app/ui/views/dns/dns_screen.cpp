#include "app/ui/views/dns/dns_screen.h"

#include <algorithm>
#include <initializer_list>

#include <gtkmm/flowbox.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>

#include "app/core/base/timer_source.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr int kBlocklistDialogMaxWidth = 460;
constexpr int kDomainsDialogMaxWidth = 480;
constexpr int kDomainsDialogHeight = 560;

std::string dnsStyle(const Palette& p) {
  return "button.dns-green { background-color: " + p.ok.css() + "; border-color: " + p.ok.css() +
         "; color: " + p.onStatus.css() +
         "; }\n"
         ".dns-card-title { font-size: 13pt; font-weight: bold; color: " +
         p.text.css() +
         "; }\n"
         ".dns-list-name { font-weight: bold; }\n"
         "button.dns-link { border-color: transparent; padding: 0 4px; color: " +
         p.accent.css() +
         "; }\n.dns-mono { font-family: monospace; }\n"
         "button.icon-button.dns-danger { color: " +
         p.danger.css() + "; }\n";
}

template <class Toggle>
void setActive(Toggle& toggle, bool active) {
  if (toggle.get_active() != active) toggle.set_active(active);
}

void styleCard(Gtk::Box& card) {
  card.set_orientation(Gtk::ORIENTATION_VERTICAL);
  card.set_spacing(12);
  card.get_style_context()->add_class("card");
}

void setLabel(Gtk::Label& label, const char* styleClass) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD);
  if (styleClass) label.get_style_context()->add_class(styleClass);
}

}  // namespace

// --- The add-blocklist dialog --------------------------------------------------------------

BlocklistDialog::BlocklistDialog(Gtk::Widget& owner,
                                 std::function<void(const BlocklistDraft&)> onCreate)
    : EditorDialog(owner, text("dns.lagg_till_domanblocklista"), kBlocklistDialogMaxWidth),
      onCreate_(std::move(onCreate)) {
  const BlocklistDraft start;
  name->set_text(start.name);
  refreshHours->set_text(start.refreshHours);
  body().pack_start(*dialogField(name, text("dns.namn_label")), Gtk::PACK_SHRINK);
  auto* caption = Gtk::make_managed<Gtk::Label>(text("dns.kalltyp"));
  caption->get_style_context()->add_class("field-label");
  caption->set_xalign(0);
  caption->set_mnemonic_widget(kindChoice);
  body().pack_start(*caption, Gtk::PACK_SHRINK);
  kindChoice.append(std::string(kStevenBlackKind),
                    text("dns.stevenblack_hosts_ads_malware_tracking"));
  kindChoice.append(std::string(kCustomUrlKind), text("dns.anpassad_url_en_doman_per_rad"));
  kindChoice.set_active_id(start.kind);
  kindChoice.get_accessible()->set_name(text("dns.kalltyp"));
  body().pack_start(kindChoice, Gtk::PACK_SHRINK);
  urlField = dialogField(url, text("dns.url_label"), Glib::ustring(std::string(kBlocklistUrlHint)));
  urlField->set_no_show_all(true);
  body().pack_start(*urlField, Gtk::PACK_SHRINK);
  body().pack_start(*dialogField(refreshHours, text("dns.uppdateringsintervall_label"), "24"),
                    Gtk::PACK_SHRINK);
  auto* note = wrappedLabel("", "caution-text");
  note->set_text(text("dns.listan_hamtas_automatiskt_enligt_intervallet_ovan"));
  note->set_max_width_chars(48);
  body().pack_start(*note, Gtk::PACK_SHRINK);
  kindChoice.signal_changed().connect([this] {
    const BlocklistDraft next = withBlocklistKind(draft(), kindChoice.get_active_id().raw());
    if (next.name != name->get_text().raw()) name->set_text(next.name);
    urlField->set_visible(next.kind == kCustomUrlKind);
    if (urlField->get_visible()) urlField->show_all();
  });

  add_button(text("dns.avbryt"), Gtk::RESPONSE_CANCEL);
  createButton = add_button(text("dns.skapa_hamta_nu"), Gtk::RESPONSE_OK);
  createButton->get_style_context()->add_class("dns-green");
  get_action_area()->pack_start(spinner_, Gtk::PACK_SHRINK);
  get_action_area()->reorder_child(spinner_, 0);
  set_default_response(Gtk::RESPONSE_OK);
  runOnOkElseHide(*this, [this] { create(); });
  show_all();
  spinner_.hide();
  urlField->set_visible(start.kind == kCustomUrlKind);
}

BlocklistDraft BlocklistDialog::draft() const {
  BlocklistDraft d;
  d.name = name->get_text();
  d.kind = kindChoice.get_active_id();
  d.url = url->get_text();
  d.refreshHours = refreshHours->get_text();
  return d;
}

void BlocklistDialog::create() {
  if (!createButton->get_sensitive()) return;  // a store is already running
  onCreate_(draft());
}

void BlocklistDialog::setBusy(bool busy) {
  createButton->set_sensitive(!busy);
  spinner_.set_visible(busy);
  if (busy) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

// --- The view ------------------------------------------------------------------------------

DnsScreen::DnsScreen(ConfigProvider& provider, TimerSource& timers)
    : provider_(provider),
      timers_(timers),
      content_(Gtk::ORIENTATION_VERTICAL, 16),
      forwarding_(Gtk::ORIENTATION_VERTICAL, 12),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(dnsStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content_.property_margin() = 16;
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  header->pack_start(*iconLabel(Icon::dns, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  content_.pack_start(*header, Gtk::PACK_SHRINK);
  noDocument_.set_xalign(0);
  noDocument_.set_line_wrap(true);
  noDocument_.get_style_context()->add_class("muted");
  content_.pack_start(noDocument_, Gtk::PACK_SHRINK);
  buildResolverCard();
  buildLocalZoneCard();
  buildBlocklistsCard();
  add(content_);
  show_all();
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&noDocument_, &resolverCard_,
                                                               &zoneCard_, &listsCard_})
    part->set_no_show_all(true);
  rebuild();
}

DnsScreen::~DnsScreen() = default;

void DnsScreen::buildResolverCard() {
  styleCard(resolverCard_);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  setLabel(resolverTitle_, "dns-card-title");
  top->pack_start(resolverTitle_, Gtk::PACK_EXPAND_WIDGET);
  top->pack_end(enabled_, Gtk::PACK_SHRINK);
  top->pack_end(enabledText_, Gtk::PACK_SHRINK);
  enabled_.set_valign(Gtk::ALIGN_CENTER);
  enabled_.property_active().signal_changed().connect([this] {
    if (!updating_) setResolverEnabled(enabled_.get_active());
  });
  resolverCard_.pack_start(*top, Gtk::PACK_SHRINK);

  setLabel(modeCaption_, "field-label");
  resolverCard_.pack_start(modeCaption_, Gtk::PACK_SHRINK);
  auto* modes = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*modes, 2, 16, 0);
  recursive_.join_group(forward_);
  for (Gtk::RadioButton* choice : {&forward_, &recursive_}) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_line_wrap(true);
    label->set_xalign(0);
    choice->add(*label);
    modes->add(*choice);
  }
  recursive_.signal_toggled().connect([this] {
    if (!updating_) setRecursive(recursive_.get_active());
  });
  resolverCard_.pack_start(*modes, Gtk::PACK_SHRINK);
  setLabel(recursiveNote_, "muted");
  recursiveNote_.set_no_show_all(true);
  resolverCard_.pack_start(recursiveNote_, Gtk::PACK_SHRINK);

  upstreamField_ = dialogField(upstream, "", Glib::ustring("1.1.1.1, 1.0.0.1"));
  forwarding_.pack_start(*upstreamField_, Gtk::PACK_SHRINK);
  auto* dotRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  dotRow->pack_start(dot_, Gtk::PACK_SHRINK);
  setLabel(dotText_, nullptr);
  dot_.property_active().signal_changed().connect([this] {
    if (!updating_) setDotEnabled(dot_.get_active());
  });
  dotRow->pack_start(dotText_, Gtk::PACK_EXPAND_WIDGET);
  forwarding_.pack_start(*dotRow, Gtk::PACK_SHRINK);
  tlsField_ = dialogField(tlsHostname, "", Glib::ustring(std::string(kDefaultDotHostname)));
  tlsField_->set_no_show_all(true);
  forwarding_.pack_start(*tlsField_, Gtk::PACK_SHRINK);
  forwarding_.set_no_show_all(true);
  resolverCard_.pack_start(forwarding_, Gtk::PACK_SHRINK);

  saveResolver_.get_style_context()->add_class("accent");
  saveResolver_.set_halign(Gtk::ALIGN_START);
  saveResolver_.signal_clicked().connect([this] { saveResolver(); });
  saveResolver_.set_no_show_all(true);
  resolverCard_.pack_start(saveResolver_, Gtk::PACK_SHRINK);
  setLabel(applyNote_, "caution-text");
  resolverCard_.pack_start(applyNote_, Gtk::PACK_SHRINK);
  content_.pack_start(resolverCard_, Gtk::PACK_SHRINK);
}

void DnsScreen::buildLocalZoneCard() {
  styleCard(zoneCard_);
  setLabel(zoneTitle_, "dns-card-title");
  zoneCard_.pack_start(zoneTitle_, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  registration_.set_valign(Gtk::ALIGN_CENTER);
  registration_.property_active().signal_changed().connect([this] {
    if (!updating_) setHostnameRegistration(registration_.get_active());
  });
  row->pack_start(registration_, Gtk::PACK_SHRINK);
  setLabel(registrationText_, nullptr);
  row->pack_start(registrationText_, Gtk::PACK_EXPAND_WIDGET);
  zoneCard_.pack_start(*row, Gtk::PACK_SHRINK);
  domainField_ = dialogField(localDomain, "", Glib::ustring("lan"));
  zoneCard_.pack_start(*domainField_, Gtk::PACK_SHRINK);
  saveDomain_.get_style_context()->add_class("accent");
  saveDomain_.set_halign(Gtk::ALIGN_START);
  saveDomain_.signal_clicked().connect([this] { saveLocalDomain(); });
  saveDomain_.set_no_show_all(true);
  zoneCard_.pack_start(saveDomain_, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* icon = iconLabel(Icon::devices, 18);
  icon->get_style_context()->add_class("muted");
  icon->set_valign(Gtk::ALIGN_START);
  hint->pack_start(*icon, Gtk::PACK_SHRINK);
  setLabel(devicesHint_, "muted");
  hint->pack_start(devicesHint_, Gtk::PACK_EXPAND_WIDGET);
  zoneCard_.pack_start(*hint, Gtk::PACK_SHRINK);
  content_.pack_start(zoneCard_, Gtk::PACK_SHRINK);
}

void DnsScreen::buildBlocklistsCard() {
  styleCard(listsCard_);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  setLabel(listsHeading_, "dns-card-title");
  top->pack_start(listsHeading_, Gtk::PACK_EXPAND_WIDGET);
  addList_.get_style_context()->add_class("dns-green");
  addList_.set_valign(Gtk::ALIGN_CENTER);
  addList_.signal_clicked().connect([this] { showAddBlocklistDialog(); });
  addList_.set_no_show_all(true);
  top->pack_end(addList_, Gtk::PACK_SHRINK);
  listsCard_.pack_start(*top, Gtk::PACK_SHRINK);
  setLabel(listsNote_, "muted");
  listsCard_.pack_start(listsNote_, Gtk::PACK_SHRINK);
  lists_.set_selection_mode(Gtk::SELECTION_NONE);
  lists_.get_style_context()->add_class("surface-deep");
  lists_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
  });
  listsCard_.pack_start(lists_, Gtk::PACK_SHRINK);
  setLabel(listsEmpty_, "muted");
  listsEmpty_.set_no_show_all(true);
  listsCard_.pack_start(listsEmpty_, Gtk::PACK_SHRINK);
  content_.pack_start(listsCard_, Gtk::PACK_SHRINK);
}

void DnsScreen::showStored(const Glib::RefPtr<Gtk::EntryBuffer>& field, std::string& shown,
                           const std::string& stored) {
  if (stored == shown) return;
  shown = stored;
  field->set_text(stored);
}

void DnsScreen::rebuild() {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  const bool editable = document.has_value() && provider_.isAdmin();
  // While a store runs the document still says the old value: a switch the user just
  // moved is left alone (moving it back inside its own signal would fight the toolkit).
  const bool settled = !provider_.isLoading();
  updating_ = true;
  title_.set_text(text("dns.dns_dns_filtrering"));
  // Without a document there are no settings to show: the defaults a new section would
  // get are not the appliance's settings.
  noDocument_.set_text(emptyListText(ListState::noDocument, ""));
  noDocument_.set_visible(!document);
  for (Gtk::Box* card : {&resolverCard_, &zoneCard_, &listsCard_})
    card->set_visible(document.has_value());

  resolverTitle_.set_text(text("dns.lokal_dns_resolver"));
  if (settled) setActive(enabled_, dns.enabled);
  enabled_.set_sensitive(editable);
  setAccessibleText(enabled_, text("dns.lokal_dns_resolver"));
  enabledText_.set_text(text(dns.enabled ? "dns.aktiverad" : "dns.inaktiverad"));
  auto enabledStyle = enabledText_.get_style_context();
  enabledStyle->remove_class(dns.enabled ? "muted" : "ok-text");
  enabledStyle->add_class(dns.enabled ? "ok-text" : "muted");
  modeCaption_.set_text(text("dns.upplosningslage"));
  static_cast<Gtk::Label*>(forward_.get_child())
      ->set_text(text("dns.vidarebefordra_till_upstream_servrar"));
  static_cast<Gtk::Label*>(recursive_.get_child())
      ->set_text(text("dns.sla_upp_sjalv_mot_rot_servrarna"));
  if (settled) setActive(dns.recursive ? recursive_ : forward_, true);
  forward_.set_sensitive(editable);
  recursive_.set_sensitive(editable);
  recursiveNote_.set_text(text("dns.i_rekursivt_lage_slar_servern_upp"));
  recursiveNote_.set_visible(dns.recursive);
  forwarding_.set_visible(!dns.recursive);
  if (!dns.recursive) forwarding_.show_all();
  upstreamField_->label().set_text(text("dns.upstream_label"));
  showStored(upstream, shownUpstream_, upstreamText(dns));
  if (settled) setActive(dot_, dns.dotEnabled);
  dot_.set_sensitive(editable);
  dotText_.set_text(text("dns.dns_over_tls_dot_mot_upstream"));
  setAccessibleText(dot_, text("dns.dns_over_tls_dot_mot_upstream"));
  tlsField_->label().set_text(text("dns.tls_hostname_label"));
  showStored(tlsHostname, shownTls_, dotHostnameText(dns));
  tlsField_->set_visible(dns.dotEnabled);
  if (dns.dotEnabled) tlsField_->show_all();
  saveResolver_.set_label(text("dns.spara"));
  saveResolver_.set_visible(editable);
  applyNote_.set_text(text("dns.kom_ihag_att_applicera_bekrafta_andringarna"));

  zoneTitle_.set_text(text("dns.lokal_dns_zon"));
  if (settled) setActive(registration_, dns.dhcpHostnameRegistration);
  registration_.set_sensitive(editable);
  registrationText_.set_text(text("dns.registrera_dhcp_tilldelade_enheters_vardnamn_automatiskt"));
  setAccessibleText(registration_,
                    text("dns.registrera_dhcp_tilldelade_enheters_vardnamn_automatiskt"));
  domainField_->label().set_text(text("dns.lokal_domain_label"));
  showStored(localDomain, shownDomain_, dns.localDomain);
  saveDomain_.set_label(text("dns.spara"));
  saveDomain_.set_visible(editable);
  devicesHint_.set_text(text("dns.dns_devices_hint"));

  listsHeading_.set_text(
      trp("dns.domain_blocklists_count", {{"n", std::to_string(dns.blocklists.size())}}));
  addList_.set_label(text("dns.lagg_till_blocklista"));
  addList_.set_visible(editable);
  listsNote_.set_text(text("dns.flera_blocklistor_kan_vara_aktiva_samtidigt"));
  removeChildren(lists_);
  for (const DNSBlocklistSourceModel& list : dns.blocklists)
    lists_.append(*buildBlocklistRow(list));
  lists_.show_all();
  listsEmpty_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                     "dns.inga_domanblocklistor_tillagda_annu"));
  listsEmpty_.set_visible(dns.blocklists.empty());
  updating_ = false;
}

Gtk::Widget* DnsScreen::buildBlocklistRow(const DNSBlocklistSourceModel& list) {
  const bool editable = provider_.workingConfig().has_value() && provider_.isAdmin();
  const std::string id = list.id;
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->property_margin() = 10;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* icon = iconLabel(list.enabled ? Icon::block : Icon::removeCircleOutline, 22);
  icon->get_style_context()->add_class(list.enabled ? "ok-text" : "muted");
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* name = Gtk::make_managed<Gtk::Label>(list.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->get_style_context()->add_class("dns-list-name");
  texts->pack_start(*name, Gtk::PACK_SHRINK);
  auto* detail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* kind = Gtk::make_managed<Gtk::Label>(blocklistKindLabel(list.kind));
  kind->get_style_context()->add_class("muted");
  kind->set_ellipsize(Pango::ELLIPSIZE_END);
  detail->pack_start(*kind, Gtk::PACK_SHRINK);
  auto* count = Gtk::make_managed<Gtk::Button>(std::to_string(list.entryCount) + " domäner");
  count->get_style_context()->add_class("dns-link");
  setAccessibleText(*count,
                    itemActionName(std::to_string(list.entryCount) + " domäner", list.name));
  count->signal_clicked().connect([this, id] { viewDomains(id); });
  detail->pack_start(*count, Gtk::PACK_SHRINK);
  if (loadingDomains_.count(id)) {
    count->set_sensitive(false);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    detail->pack_start(*spinner, Gtk::PACK_SHRINK);
  }
  texts->pack_start(*detail, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  if (fetching(id)) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_size_request(24, 24);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*spinner, Gtk::PACK_SHRINK);
  } else if (editable) {
    Gtk::Button* refresh = rowActionButton(Icon::refresh, text("dns.uppdatera_nu"), list.name);
    refresh->set_valign(Gtk::ALIGN_CENTER);
    refresh->signal_clicked().connect([this, id] { refreshBlocklist(id); });
    row->pack_start(*refresh, Gtk::PACK_SHRINK);
  }
  Gtk::Switch* toggle = rowSwitch(list.enabled, text("dns.aktiverad"), list.name,
                                  [this, id](bool on) { setBlocklistEnabled(id, on); });
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toggle->set_sensitive(editable);
  row->pack_start(*toggle, Gtk::PACK_SHRINK);
  if (editable) {
    Gtk::Button* remove = rowActionButton(Icon::trash, text("dns.ta_bort"), list.name);
    remove->get_style_context()->add_class("dns-danger");
    remove->set_valign(Gtk::ALIGN_CENTER);
    remove->signal_clicked().connect([this, id] { deleteBlocklist(id); });
    row->pack_start(*remove, Gtk::PACK_SHRINK);
  }
  column->pack_start(*row, Gtk::PACK_SHRINK);

  std::string summary =
      blocklistKindLabel(list.kind) + ", " + std::to_string(list.entryCount) + " domäner";
  if (const auto status = blocklistStatus(list)) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->set_margin_start(32);
    auto* updated = Gtk::make_managed<Gtk::Label>(status->updated);
    updated->get_style_context()->add_class("faint");
    updated->set_xalign(0);
    line->pack_start(*updated, Gtk::PACK_SHRINK);
    summary += ". " + status->updated;
    if (!status->error.empty()) {
      auto* error = wrappedLabel("", "danger-text");
      error->set_text(status->error);
      line->pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
      summary += ". " + status->error;
    }
    column->pack_start(*line, Gtk::PACK_SHRINK);
  }
  return namedListRow(*column, list.name, summary);
}

void DnsScreen::save(DNSConfigModel dns) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  // The provider finishes the store even if this view closes meanwhile.
  scope_.spawn(storeCandidate(*this, provider_, withDns(*document, std::move(dns))));
}

void DnsScreen::setResolverEnabled(bool enabled) {
  const auto& document = provider_.workingConfig();
  save(currentDns(document ? &*document : nullptr).copyWith({.enabled = enabled}));
}

void DnsScreen::setRecursive(bool recursive) {
  const auto& document = provider_.workingConfig();
  save(currentDns(document ? &*document : nullptr).copyWith({.recursive = recursive}));
}

void DnsScreen::setDotEnabled(bool enabled) {
  const auto& document = provider_.workingConfig();
  save(currentDns(document ? &*document : nullptr).copyWith({.dotEnabled = enabled}));
}

void DnsScreen::saveResolver() {
  const auto& document = provider_.workingConfig();
  save(withResolverSaved(currentDns(document ? &*document : nullptr), upstream->get_text().raw(),
                         tlsHostname->get_text().raw()));
}

void DnsScreen::setHostnameRegistration(bool enabled) {
  const auto& document = provider_.workingConfig();
  save(currentDns(document ? &*document : nullptr).copyWith({.dhcpHostnameRegistration = enabled}));
}

void DnsScreen::saveLocalDomain() {
  const auto& document = provider_.workingConfig();
  save(withLocalDomain(currentDns(document ? &*document : nullptr), localDomain->get_text().raw()));
}

void DnsScreen::setBlocklistEnabled(const std::string& id, bool enabled) {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  save(dns.copyWith({.blocklists = withBlocklistEnabled(dns.blocklists, id, enabled)}));
}

void DnsScreen::deleteBlocklist(const std::string& id) {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  save(dns.copyWith({.blocklists = withoutBlocklist(dns.blocklists, id)}));
}

void DnsScreen::showAddBlocklistDialog() {
  if (!provider_.workingConfig()) return;
  blocklistDialog_ = std::make_unique<BlocklistDialog>(
      *this, [this](const BlocklistDraft& draft) { scope_.spawn(createBlocklist(draft)); });
  presentDialog(*blocklistDialog_, *this);
}

Task<void> DnsScreen::createBlocklist(BlocklistDraft draft) {
  const auto& document = provider_.workingConfig();
  if (!document) co_return;
  BlocklistDialog* dialog = blocklistDialog_.get();
  const DNSBlocklistSourceModel list = blocklistFromDraft(draft, timers_.now());
  const DNSConfigModel dns = currentDns(&*document);
  if (dialog) dialog->setBusy(true);
  Task<bool> storing = storeCandidateAwaited(
      *this, provider_,
      withDns(*document, dns.copyWith({.blocklists = dns.blocklists.append(list)})));
  const bool stored = co_await storing;
  // The dialog may have been closed, or replaced by a new one, meanwhile.
  const bool stillOpen = dialog && blocklistDialog_.get() == dialog && dialog->get_visible();
  if (stillOpen) dialog->setBusy(false);
  // A refused store keeps the dialog open with what was typed; the agent's reason is shown.
  if (!stored || !stillOpen) co_return;
  dialog->hide();
  co_await fetchNow(list.id, list.name);
}

void DnsScreen::refreshBlocklist(const std::string& id) {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  for (const DNSBlocklistSourceModel& list : dns.blocklists) {
    if (list.id == id) {
      scope_.spawn(fetchNow(id, list.name));
      return;
    }
  }
}

Task<void> DnsScreen::fetchNow(std::string id, std::string name) {
  if (fetching_.count(id)) co_return;
  fetching_.insert(id);
  rebuild();
  Task<bool> asking = provider_.api.refreshDNSBlocklist(id);
  const bool accepted = co_await asking;
  Task<void> reloading = provider_.fetchAll();
  co_await reloading;
  fetching_.erase(id);
  rebuild();
  showNotice(
      *this,
      trp(accepted ? "dns.blocklist_updated" : "dns.blocklist_update_failed", {{"name", name}}),
      accepted ? NoticeColor::info : NoticeColor::error);
}

void DnsScreen::viewDomains(const std::string& id) {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  for (const DNSBlocklistSourceModel& list : dns.blocklists) {
    if (list.id == id) {
      scope_.spawn(loadDomains(id, list.name));
      return;
    }
  }
}

Task<void> DnsScreen::loadDomains(std::string id, std::string name) {
  if (loadingDomains_.count(id)) co_return;
  loadingDomains_.insert(id);
  rebuild();
  Task<std::vector<std::string>> asking = provider_.api.getDNSBlocklistDomains(id);
  const std::vector<std::string> domains = co_await asking;
  loadingDomains_.erase(id);
  rebuild();
  auto dialog = std::make_unique<Gtk::Dialog>();
  dialog->set_modal(true);
  dialog->set_decorated(false);
  dialog->set_title(trp("dns.blocked_domains_title",
                        {{"name", name}, {"count", std::to_string(domains.size())}}));
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_default_size(dialogWidthFor(*this, kDomainsDialogMaxWidth), kDomainsDialogHeight);
  Gtk::Box* content = dialog->get_content_area();
  content->property_margin() = 16;
  content->set_spacing(10);
  Gtk::Dialog* raw = dialog.get();
  content->pack_start(*dialogTitleRow(dialog->get_title(), [raw] { raw->hide(); }),
                      Gtk::PACK_SHRINK);
  domainsShown_.clear();
  if (domains.empty()) {
    domainsShown_ = text("dns.inga_domaner_hamtade_annu");
    auto* empty = Gtk::make_managed<Gtk::Label>(domainsShown_);
    empty->get_style_context()->add_class("muted");
    empty->set_xalign(0);
    empty->set_valign(Gtk::ALIGN_START);
    content->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
  } else {
    // A list may hold a hundred thousand names: one text view, one line each.
    std::string lines;
    for (const std::string& domain : domains) {
      if (!lines.empty()) lines += '\n';
      lines += domain;
    }
    domainsShown_ = lines;
    auto* view = Gtk::make_managed<Gtk::TextView>();
    view->set_editable(false);
    view->set_cursor_visible(false);
    view->set_monospace(true);
    view->get_buffer()->set_text(domainsShown_);
    setAccessibleText(*view, dialog->get_title());
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller->add(*view);
    content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }
  dialog->signal_response().connect([raw](int) { raw->hide(); });
  content->show_all();
  domainsDialog_ = std::move(dialog);
  presentDialog(*domainsDialog_, *this);
}

Glib::ustring DnsScreen::domainsText() const {
  return domainsShown_;
}

}  // namespace velmora
