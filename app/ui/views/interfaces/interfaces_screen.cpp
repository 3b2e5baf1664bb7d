#include "app/ui/views/interfaces/interfaces_screen.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"
#include "app/core/views/interfaces/zone_rules.h"

namespace velmora {

namespace {

std::string interfacesStyle(const Palette& p) {
  return ".iface-card { background-color: " + p.surface.css() + "; border: 1px solid " +
         p.border.css() +
         "; border-radius: 10px; }\n"
         ".iface-title { font-size: 12pt; font-weight: bold; }\n"
         ".iface-chip { background-color: " +
         p.surfaceDeep.css() + "; border: 1px solid " + p.border.css() +
         "; border-radius: 6px; padding: 2px 8px; font-size: 10pt; }\n"
         ".iface-chip.info-text { color: " +
         p.info.css() +
         "; }\n"
         ".iface-chip.caution-text { color: " +
         p.caution.css() +
         "; }\n"
         ".iface-state { padding: 16px; }\n"
         ".iface-discovered-title { font-weight: bold; font-size: 12pt; }\n"
         "button.iface-outlined { border-color: " +
         p.accent.css() + "; color: " + p.accent.css() + "; }\n";
}

Gtk::Label* chip(const Glib::ustring& body, const char* styleClass = nullptr) {
  auto* label = Gtk::make_managed<Gtk::Label>(body);
  label->get_style_context()->add_class("iface-chip");
  label->set_selectable(false);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(48);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

Gtk::Switch* makeSwitch(bool active, const Glib::ustring& name) {
  auto* toggle = Gtk::make_managed<Gtk::Switch>();
  toggle->set_active(active);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toggle->get_accessible()->set_name(name);
  return toggle;
}

}  // namespace

InterfacesScreen::InterfacesScreen(ConfigProvider& provider, TimerSource& timers,
                                   DiscoverSource source)
    : provider_(provider),
      timers_(timers),
      source_(source ? std::move(source)
                     : DiscoverSource([&provider] { return provider.api.discoverInterfaces(); })),
      content_(Gtk::ORIENTATION_VERTICAL, 12),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      cards_(Gtk::ORIENTATION_VERTICAL, 10),
      discovered_(Gtk::ORIENTATION_VERTICAL, 8),
      binding_(provider, [this] { scheduleRebuild(); }) {
  installViewStyle(interfacesStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content_.property_margin() = 16;

  header_.pack_start(*iconLabel(Icon::router, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  manageZones_.signal_clicked().connect([this] { showManageZonesDialog(); });
  createVlan_.get_style_context()->add_class("iface-outlined");
  createVlan_.signal_clicked().connect([this] { showAddVlanDialog(); });
  header_.pack_end(createVlan_, Gtk::PACK_SHRINK);
  header_.pack_end(manageZones_, Gtk::PACK_SHRINK);
  content_.pack_start(header_, Gtk::PACK_SHRINK);

  state_.set_xalign(0);
  state_.set_line_wrap(true);
  state_.get_style_context()->add_class("iface-card");
  state_.get_style_context()->add_class("iface-state");
  state_.get_style_context()->add_class("muted");
  state_.set_no_show_all(true);  // shown by rebuild() only when it has something to say
  discovered_.set_no_show_all(true);
  content_.pack_start(state_, Gtk::PACK_SHRINK);
  content_.pack_start(cards_, Gtk::PACK_SHRINK);
  discovered_.set_margin_top(8);
  content_.pack_start(discovered_, Gtk::PACK_SHRINK);
  add(content_);
  show_all();
  rebuild();
}

InterfacesScreen::~InterfacesScreen() {
  rebuildIdle_.disconnect();
  moreCards_.disconnect();
}

void InterfacesScreen::scheduleRebuild() {
  if (rebuildIdle_.connected()) return;
  rebuildIdle_ = Glib::signal_idle().connect([this] {
    rebuild();
    return false;
  });
}

void InterfacesScreen::rebuild() {
  rebuildIdle_.disconnect();
  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin();
  title_.set_text(text("iface.natverksgranssnitt_vlan"));
  manageZones_.set_label(text("iface.hantera_zoner"));
  createVlan_.set_label(text("iface.skapa_vlan"));
  manageZones_.set_sensitive(document.has_value() && !isHostMode(document ? &*document : nullptr));
  createVlan_.set_sensitive(document.has_value());
  manageZones_.set_visible(admin);
  createVlan_.set_visible(admin);

  syncCards();
  const std::size_t count = document ? document->interfaces.size() : 0;
  cards_.set_visible(count > 0);
  state_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                "iface.inga_konfigurerade_granssnitt_annu"));
  state_.set_visible(count == 0);

  if (zonesDialog_ && zonesDialog_->get_visible()) zonesDialog_->refresh();

  // A fresh card list for every build; an answer to an earlier build is dropped.
  discoverScope_.cancelAll();
  buildDiscovered({});
  if (document) discoverScope_.spawn(fetchDiscovered());
}

void InterfacesScreen::syncCards() {
  // Cards built at once; the rest come in batches of the same size, a batch per turn.
  constexpr std::size_t kCardsPerTurn = 24;
  moreCards_.disconnect();
  const auto& document = provider_.workingConfig();
  const std::size_t count = document ? document->interfaces.size() : 0;
  const bool admin = provider_.isAdmin();
  while (shown_.size() > count) {
    cards_.remove(*shown_.back().widget);  // managed: deleted with removal
    shown_.pop_back();
  }
  std::size_t built = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const InterfaceModel& ifc = document->interfaces[i];
    const bool open = expanded_.count(ifc.id) != 0;
    if (i < shown_.size()) {
      ShownCard& card = shown_[i];
      if (!card.stale && card.admin == admin && card.open == open &&
          card.language == currentLanguage && card.source == ifc.toJson()) {
        continue;
      }
    }
    if (built == kCardsPerTurn) {
      moreCards_ = Glib::signal_idle().connect([this] {
        syncCards();
        return false;
      });
      return;
    }
    Gtk::Widget* widget = buildCard(ifc, i, admin);
    ++built;
    widget->show_all();
    cards_.pack_start(*widget, Gtk::PACK_SHRINK);
    ShownCard card{ifc.toJson(), admin, open, currentLanguage, false, widget};
    if (i < shown_.size()) {
      cards_.reorder_child(*widget, static_cast<int>(i));
      cards_.remove(*shown_[i].widget);
      shown_[i] = std::move(card);
    } else {
      shown_.push_back(std::move(card));
    }
  }
}

void InterfacesScreen::markStale(std::size_t index) {
  if (index < shown_.size()) shown_[index].stale = true;
}

Gtk::Widget* InterfacesScreen::buildCard(const InterfaceModel& ifc, std::size_t index, bool admin) {
  const std::string label = interfaceLabel(ifc);
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  card->get_style_context()->add_class("iface-card");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->property_margin() = 12;

  Gtk::Label* icon = iconLabel(isVlan(ifc) ? Icon::lan : Icon::router, 26);
  icon->get_style_context()->add_class(isWanCard(ifc) ? "danger-text" : "ok-text");
  icon->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(interfaceTitle(ifc));
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->get_style_context()->add_class("iface-title");
  if (!ifc.enabled) title->get_style_context()->add_class("muted");
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  texts->pack_start(*wrappedLabel(interfaceSubtitle(ifc), "muted"), Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  const std::string id = ifc.id;
  if (admin) {
    if (offersDhcpRenew(ifc)) {
      Gtk::Button* renew = iconButton(Icon::refresh, text("iface.fornya_dhcp_dhclient_renew"));
      renew->get_accessible()->set_name(
          itemActionName(text("iface.fornya_dhcp_dhclient_renew"), label));
      renew->signal_clicked().connect([this, index] { renewDhcp(index); });
      row->pack_start(*renew, Gtk::PACK_SHRINK);
    }
    Gtk::Button* edit = iconButton(Icon::edit, text("iface.redigera_granssnitt"));
    edit->get_accessible()->set_name(itemActionName(text("iface.redigera_granssnitt"), label));
    edit->signal_clicked().connect([this, index] { showEditInterfaceDialog(index); });
    Gtk::Button* remove = iconButton(Icon::trash, text("iface.ta_bort_granssnitt"));
    remove->get_accessible()->set_name(itemActionName(text("iface.ta_bort_granssnitt"), label));
    remove->get_style_context()->add_class("danger-text");
    remove->signal_clicked().connect([this, index] { deleteInterface(index); });
    row->pack_start(*edit, Gtk::PACK_SHRINK);
    row->pack_start(*remove, Gtk::PACK_SHRINK);
  }
  Gtk::Switch* toggle = makeSwitch(ifc.enabled, label);
  toggle->set_sensitive(admin);
  toggle->property_active().signal_changed().connect(
      [this, index, toggle] { toggleInterface(index, toggle->get_active()); });
  row->pack_start(*toggle, Gtk::PACK_SHRINK);

  const bool open = expanded_.count(id) != 0;
  const Glib::ustring detailsName = trp("iface.visa_detaljer", {{"name", label}});
  Gtk::Button* expand = iconButton(open ? Icon::expandLess : Icon::expandMore, detailsName);
  expand->signal_clicked().connect([this, id, open] { setExpanded(id, !open); });
  row->pack_start(*expand, Gtk::PACK_SHRINK);
  card->pack_start(*row, Gtk::PACK_SHRINK);
  card->get_accessible()->set_name(interfaceTitle(ifc));

  // The details are built only for an open card: a long list stays quick to draw.
  if (open) {
    card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    card->pack_start(*buildDetails(ifc, index, admin), Gtk::PACK_SHRINK);
  }
  return card;
}

Gtk::Widget* InterfacesScreen::buildDetails(const InterfaceModel& ifc, std::size_t index,
                                            bool admin) {
  auto* details = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  details->property_margin() = 12;
  const bool wan = isWanCard(ifc);

  auto* chips = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*chips, 20, 6, 6);
  const bool isStatic = ifc.addressType == "static";
  chips->add(*chip(Glib::ustring("Adressering: ") + (isStatic ? "STATISK IP" : "DHCP-KLIENT"),
                   isStatic ? "info-text" : "caution-text"));
  if (!ifc.ipv4.empty()) {
    chips->add(*chip(Glib::ustring(wan ? "Extern IP" : "IP") + ": " + cidrAddress(ifc.ipv4)));
  }
  if (ifc.ipv4.find('/') != std::string::npos) {
    chips->add(
        *chip(trp("iface.subnat_label", {{"ip", ifc.ipv4}, {"mask", cidrNetmask(ifc.ipv4)}})));
  }
  if (!ifc.gateway.empty()) chips->add(*chip("Gateway: " + ifc.gateway));
  if (!ifc.macAddress.empty()) {
    chips->add(*chip(trp("iface.mac_chip", {{"mac", ifc.macAddress}}), "caution-text"));
  }
  if (!ifc.dnsServers.empty()) chips->add(*chip("DNS: " + joinList(ifc.dnsServers)));
  for (Gtk::Widget* child : chips->get_children())
    child->set_can_focus(false);
  details->pack_start(*chips, Gtk::PACK_SHRINK);

  if (wan) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    Gtk::Label* shield = iconLabel(Icon::shield, 18);
    shield->get_style_context()->add_class("danger-text");
    line->pack_start(*shield, Gtk::PACK_SHRINK);
    line->pack_start(*wrappedLabel(text("iface.wan_granssnitt_kan_koras_som_dhcp"), "muted"),
                     Gtk::PACK_EXPAND_WIDGET);
    details->pack_start(*line, Gtk::PACK_SHRINK);
    return details;
  }

  const bool serving = ifc.dhcp && ifc.dhcp->enabled;
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* status = wrappedLabel(
      trp("iface.dhcp_server_status",
          {{"status", std::string(tr(serving ? "iface.aktiv_status" : "iface.avstangd_status"))}}));
  status->get_style_context()->add_class(serving ? "ok-text" : "muted");
  status->set_valign(Gtk::ALIGN_CENTER);
  line->pack_start(*status, Gtk::PACK_EXPAND_WIDGET);
  const std::string label = interfaceLabel(ifc);
  if (ifc.dhcp) {
    Gtk::Switch* toggle = makeSwitch(ifc.dhcp->enabled, Glib::ustring("DHCP ") + label);
    toggle->set_sensitive(admin);
    toggle->property_active().signal_changed().connect(
        [this, index, toggle] { setDhcpEnabled(index, toggle->get_active()); });
    line->pack_start(*toggle, Gtk::PACK_SHRINK);
  }
  if (admin) {
    auto* configure = Gtk::make_managed<Gtk::Button>(text("iface.konfigurera_dhcp_scope"));
    configure->get_accessible()->set_name(
        itemActionName(text("iface.konfigurera_dhcp_scope"), label));
    configure->signal_clicked().connect([this, index] { showDhcpDialog(index); });
    line->pack_start(*configure, Gtk::PACK_SHRINK);
  }
  details->pack_start(*line, Gtk::PACK_SHRINK);
  if (serving) {
    details->pack_start(
        *wrappedLabel("IP Pool: " + ifc.dhcp->rangeStart + " - " + ifc.dhcp->rangeEnd, "muted"),
        Gtk::PACK_SHRINK);
    details->pack_start(*wrappedLabel("Klient DNS: " + joinList(ifc.dhcp->dnsServers) +
                                     "  |  Gateway: " + ifc.dhcp->gateway,
                                 "muted"),
                        Gtk::PACK_SHRINK);
  }
  return details;
}

// --- The cards the appliance reports ------------------------------------------------------

Task<void> InterfacesScreen::fetchDiscovered() {
  Task<std::vector<nlohmann::json>> fetch = source_();
  std::vector<nlohmann::json> records = co_await fetch;
  buildDiscovered(records);
}

void InterfacesScreen::buildDiscovered(const std::vector<nlohmann::json>& records) {
  removeChildren(discovered_);
  const auto& document = provider_.workingConfig();
  offered_ = document ? offeredCards(records, *document) : std::vector<DiscoveredCard>{};
  discovered_.set_visible(!offered_.empty());
  if (offered_.empty()) return;
  auto* heading = wrappedLabel(text("iface.nya_natverkskort_ej_konfigurerade"), "caution-text");
  heading->get_style_context()->add_class("iface-discovered-title");
  discovered_.pack_start(*heading, Gtk::PACK_SHRINK);
  discovered_.pack_start(*wrappedLabel(text("iface.kort_som_hittats_pa_systemet_men"), "muted"),
                         Gtk::PACK_SHRINK);
  const bool admin = provider_.isAdmin();
  for (const DiscoveredCard& found : offered_) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    card->get_style_context()->add_class("iface-card");
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    inner->property_margin() = 12;
    Gtk::Label* icon = iconLabel(Icon::input, 24);
    icon->get_style_context()->add_class("caution-text");
    inner->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(found.name);
    name->set_xalign(0);
    name->get_style_context()->add_class("iface-title");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(
        *wrappedLabel(trp("iface.mac_link_unconfigured",
                     {{"mac", found.mac.empty() ? std::string("—") : found.mac},
                      {"link", std::string(tr(found.isUp ? "iface.uppe" : "iface.nere"))}}),
                 "muted"),
        Gtk::PACK_SHRINK);
    inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (admin) {
      Gtk::Button* add = iconTextButton(Icon::add, text("iface.lagg_till"));
      add->get_style_context()->add_class("iface-outlined");
      add->set_valign(Gtk::ALIGN_CENTER);
      add->get_accessible()->set_name(itemActionName(text("iface.lagg_till"), found.name));
      add->signal_clicked().connect([this, found] { addDiscoveredCard(found); });
      inner->pack_start(*add, Gtk::PACK_SHRINK);
    }
    card->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
    card->get_accessible()->set_name(found.name);
    discovered_.pack_start(*card, Gtk::PACK_SHRINK);
  }
  for (Gtk::Widget* child : discovered_.get_children())
    child->show_all();
}

void InterfacesScreen::addDiscoveredCard(const DiscoveredCard& card) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  store(document->copyWith(
      {.interfaces = document->interfaces.append(interfaceForCard(card, timers_.now()))}));
  showNotice(*this,
             card.name + " tillagt (inaktiverat) — öppna det för att aktivera och konfigurera.",
             NoticeColor::success);
}

// --- Operations ------------------------------------------------------------------------------

const InterfaceModel* InterfacesScreen::entryAt(std::size_t index, const std::string& id) const {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return nullptr;
  const InterfaceModel& ifc = document->interfaces[index];
  return ifc.id == id ? &ifc : nullptr;
}

void InterfacesScreen::setExpanded(const std::string& id, bool expanded) {
  if (expanded) {
    expanded_.insert(id);
  } else {
    expanded_.erase(id);
  }
  scheduleRebuild();
}

void InterfacesScreen::showEditInterfaceDialog(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return;
  const std::string id = document->interfaces[index].id;
  editDialog_ = std::make_unique<InterfaceEditDialog>(
      *this, document->interfaces[index], *document,
      [this, index, id](const InterfaceDraft& draft) {
        // The list may have changed while the dialog was open: save the same interface.
        if (!entryAt(index, id)) return;
        store(savedInterface(*provider_.workingConfig(), index, draft,
                             std::string(tr("iface.egen_skapad_zon"))));
      });
  presentDialog(*editDialog_, *this);
}

void InterfacesScreen::showAddVlanDialog() {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  vlanDialog_ = std::make_unique<VlanDialog>(*this, *document, [this](const VlanDraft& draft) {
    const auto& current = provider_.workingConfig();
    if (!current) return;
    store(createdVlan(*current, draft, std::string(tr("iface.egen_skapad_zon"))));
  });
  presentDialog(*vlanDialog_, *this);
}

void InterfacesScreen::showDhcpDialog(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return;
  const std::string id = document->interfaces[index].id;
  dhcpDialog_ = std::make_unique<DhcpScopeDialog>(
      *this, document->interfaces[index], [this, index, id](const DhcpScopeDraft& draft) {
        const InterfaceModel* ifc = entryAt(index, id);
        if (!ifc) return;
        const ConfigModel& current = *provider_.workingConfig();
        store(current.copyWith(
            {.interfaces = current.interfaces.with(index, withDhcpScope(*ifc, draft))}));
      });
  presentDialog(*dhcpDialog_, *this);
}

void InterfacesScreen::showManageZonesDialog() {
  const auto& document = provider_.workingConfig();
  if (!document || isHostMode(&*document)) return;
  zonesDialog_ = std::make_unique<ManageZonesDialog>(*this, provider_);
  presentDialog(*zonesDialog_, *this);
}

void InterfacesScreen::toggleInterface(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return;
  const InterfaceModel& ifc = document->interfaces[index];
  markStale(index);  // the switch shows what was asked; the next build shows what is
  if (ifc.enabled == enabled) return;
  store(document->copyWith(
      {.interfaces = document->interfaces.with(index, ifc.copyWith({.enabled = enabled}))}));
}

void InterfacesScreen::setDhcpEnabled(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return;
  const InterfaceModel& ifc = document->interfaces[index];
  markStale(index);
  if (!ifc.dhcp || ifc.dhcp->enabled == enabled) return;
  store(document->copyWith(
      {.interfaces = document->interfaces.with(index, withDhcpEnabled(ifc, enabled))}));
}

void InterfacesScreen::deleteInterface(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return;
  const InterfaceModel& ifc = document->interfaces[index];
  const std::string id = ifc.id;
  const Glib::ustring title =
      trp("iface.ta_bort_granssnitt_confirm", {{"label", interfaceLabel(ifc)}});
  const Glib::ustring body = isVlan(ifc) ? trp("iface.delete_vlan_body", {{"device", ifc.device}})
                                         : trp("iface.delete_iface_body", {{"device", ifc.device}});
  deleteDialog_ =
      confirmationDialog(*this, title, body, text("iface.avbryt"), text("iface.ta_bort"), true);
  // The question's own heading, with the warning sign.
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  heading->property_margin() = 16;
  heading->set_margin_bottom(0);
  Gtk::Label* warning = iconLabel(Icon::warningAmber, 22);
  warning->get_style_context()->add_class("caution-text");
  heading->pack_start(*warning, Gtk::PACK_SHRINK);
  auto* headingText = wrappedLabel(title, "dialog-title");
  heading->pack_start(*headingText, Gtk::PACK_EXPAND_WIDGET);
  Gtk::Box* content = deleteDialog_->get_content_area();
  content->pack_start(*heading, Gtk::PACK_SHRINK);
  content->reorder_child(*heading, 0);
  heading->show_all();
  presentDialog(*deleteDialog_, *this);
  deleteDialog_->signal_response().connect([this, index, id](int response) {
    deleteDialog_->hide();
    if (response != Gtk::RESPONSE_OK || !entryAt(index, id)) return;
    const ConfigModel& current = *provider_.workingConfig();
    store(current.copyWith({.interfaces = current.interfaces.removeAt(index)}));
  });
}

void InterfacesScreen::renewDhcp(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->interfaces.size()) return;
  const InterfaceModel& ifc = document->interfaces[index];
  scope_.spawn(runRenew(ifc.id, ifc.device));
}

Task<void> InterfacesScreen::runRenew(std::string id, std::string device) {
  showNotice(*this, trp("iface.fornyar_dhcp_for", {{"device", device}}), NoticeColor::progress,
             kRenewNoticeDuration);
  Task<std::optional<std::string>> renewal = provider_.api.renewDhcp(id);
  std::optional<std::string> error = co_await renewal;
  // Only while the view is shown: closing it destroys this coroutine with its scope.
  if (error) {
    showNotice(*this, trp("iface.failed_colon", {{"err", *error}}), NoticeColor::error);
  } else {
    showNotice(*this, trp("iface.dhcp_renewed", {{"device", device}}), NoticeColor::info);
  }
  Task<void> reload = provider_.refreshAll();
  co_await reload;
}

void InterfacesScreen::store(ConfigModel next) {
  // The provider finishes the store even if this view closes meanwhile; a refusal shows
  // the agent's reason while the view is open.
  scope_.spawn(storeCandidate(*this, provider_, std::move(next)));
}

}  // namespace velmora
