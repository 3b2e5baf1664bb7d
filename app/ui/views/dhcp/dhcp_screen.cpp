#include "app/ui/views/dhcp/dhcp_screen.h"

#include <algorithm>

#include "app/core/base/timer_source.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr int kReservationDialogMaxWidth = 420;
constexpr int kSearchWidth = 280;

std::string dhcpStyle(const Palette& p) {
  return "button.dhcp-amber { background-color: " + p.caution.css() +
         "; border-color: " + p.caution.css() + "; color: " + p.onStatus.css() +
         "; }\n"
         "button.dhcp-view:disabled { background-color: alpha(" +
         p.accent.css() + ", 0.16); color: " + p.accent.css() +
         "; border-color: " + p.accent.css() +
         "; }\n"
         "button.dhcp-column { border-color: transparent; padding: 2px 4px; color: " +
         p.textMuted.css() +
         "; font-weight: bold; }\n"
         ".dhcp-column-plain { color: " +
         p.textMuted.css() +
         "; font-weight: bold; }\n"
         ".dhcp-table { padding: 8px; }\n.dhcp-mono { font-family: monospace; }\n"
         "button.icon-button.dhcp-pin { color: " +
         p.caution.css() + "; }\nbutton.icon-button.dhcp-danger { color: " + p.danger.css() +
         "; }\nentry.dhcp-search { padding: 6px 10px; }\n";
}

Gtk::Label* cell(const std::string& value, const char* styleClass = nullptr) {
  auto* label = Gtk::make_managed<Gtk::Label>(value);
  label->set_xalign(0);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

Gtk::Label* selectableCell(const std::string& value, const char* styleClass = nullptr) {
  Gtk::Label* label = cell(value, styleClass);
  label->set_selectable(true);
  label->set_can_focus(false);
  return label;
}

}  // namespace

// --- The reservation dialog ------------------------------------------------------------------

ReservationDialog::ReservationDialog(Gtk::Widget& owner, const ReservationDraft& start,
                                     const std::vector<InterfaceModel>& scopes,
                                     std::function<void(const ReservationDraft&)> onSave)
    : EditorDialog(
          owner,
          text(start.mac.empty() ? "dhcp.ny_dhcp_reservation" : "dhcp.reservera_ip_till_mac"),
          kReservationDialogMaxWidth),
      onSave_(std::move(onSave)),
      scopes_(scopes) {
  // An amber pin before the title.
  const std::vector<Gtk::Widget*> rows = get_content_area()->get_children();
  if (auto* titleRow = rows.empty() ? nullptr : dynamic_cast<Gtk::Box*>(rows.front())) {
    Gtk::Label* pin = iconLabel(Icon::pushPin, 20);
    pin->get_style_context()->add_class("caution-text");
    titleRow->pack_start(*pin, Gtk::PACK_SHRINK);
    titleRow->reorder_child(*pin, 0);
  }
  hostname->set_text(start.hostname);
  mac->set_text(start.mac);
  ip->set_text(start.ip);
  body().pack_start(
      *dialogField(hostname, text("dhcp.namn_hostnamn_label"), text("dhcp.namn_hostnamn_hint")),
      Gtk::PACK_SHRINK);
  body().pack_start(*dialogField(mac, text("dhcp.mac_adress"), "aa:bb:cc:dd:ee:ff"),
                    Gtk::PACK_SHRINK);
  ipField_ = dialogField(ip, text("dhcp.reserverad_ip_label"), text("dhcp.reserverad_ip_hint"));
  body().pack_start(*ipField_, Gtk::PACK_SHRINK);
  auto* caption = Gtk::make_managed<Gtk::Label>(text("dhcp.granssnitt_dhcp_scope"));
  caption->get_style_context()->add_class("field-label");
  caption->set_xalign(0);
  caption->set_mnemonic_widget(scopeChoice);
  body().pack_start(*caption, Gtk::PACK_SHRINK);
  bool listed = false;
  for (const InterfaceModel& ifc : scopes) {
    scopeChoice.append(ifc.device, dhcpInterfaceLabel(ifc));
    listed = listed || ifc.device == start.device;
  }
  if (listed) {
    scopeChoice.set_active_id(start.device);
  } else {
    scopeChoice.set_active(0);
  }
  scopeChoice.get_accessible()->set_name(text("dhcp.granssnitt_dhcp_scope"));
  body().pack_start(scopeChoice, Gtk::PACK_SHRINK);
  add_button(text("dhcp.avbryt"), Gtk::RESPONSE_CANCEL);
  saveButton = add_button(text("dhcp.spara_reservation"), Gtk::RESPONSE_OK);
  saveButton->get_style_context()->add_class("dhcp-amber");
  saving_ = std::make_unique<DialogSaving>(*this, body(), *saveButton);
  set_default_response(Gtk::RESPONSE_OK);
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
}

Glib::ustring ReservationDialog::errorText() const {
  return ipField_->error().empty() ? saving_->errorText() : ipField_->error();
}

ReservationDraft ReservationDialog::draft() const {
  return {hostname->get_text(), mac->get_text(), ip->get_text(), scopeChoice.get_active_id()};
}

bool ReservationDialog::save() {
  if (saving_->busy()) return false;  // one store at a time
  const ReservationDraft current = draft();
  if (auto error = reservationDraftError(current)) {
    ipField_->setError("");
    saving_->showError(text(*error));
    return false;
  }
  const InterfaceModel* scope = nullptr;
  for (const InterfaceModel& ifc : scopes_) {
    if (ifc.device == current.device) scope = &ifc;
  }
  const std::optional<std::string> addressError = reservationAddressError(current, scope);
  ipField_->setError(addressError.value_or(""));
  saving_->showError("");
  if (addressError) {
    ipField_->entry().grab_focus();
    return false;
  }
  onSave_(current);
  return true;
}

// --- The view --------------------------------------------------------------------------------

DhcpScreen::DhcpScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      timers_(timers),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      toggle_(Gtk::ORIENTATION_HORIZONTAL, 8),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  installViewStyle(dhcpStyle);
  property_margin() = 16;
  header_.pack_start(*iconLabel(Icon::lan, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  auto* refreshContent = Gtk::make_managed<Gtk::Box>();
  refreshIcon_ = iconLabel(Icon::refresh, 20);
  refreshIcon_->set_no_show_all(true);
  refreshContent->pack_start(*refreshIcon_, Gtk::PACK_SHRINK);
  refreshContent->pack_start(refreshSpinner_, Gtk::PACK_SHRINK);
  refresh_.add(*refreshContent);
  refresh_.get_style_context()->add_class("icon-button");
  refresh_.signal_clicked().connect([this] { refresh(); });
  header_.pack_end(refresh_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);
  intro_.set_xalign(0);
  intro_.set_line_wrap(true);
  intro_.get_style_context()->add_class("muted");
  pack_start(intro_, Gtk::PACK_SHRINK);

  for (Gtk::Button* view : {&leasesButton_, &reservationsButton_})
    view->get_style_context()->add_class("dhcp-view");
  leasesButton_.signal_clicked().connect([this] { showTable(Table::leases); });
  reservationsButton_.signal_clicked().connect([this] { showTable(Table::reservations); });
  addReservation_.get_style_context()->add_class("dhcp-amber");
  addReservation_.signal_clicked().connect([this] { showReservationDialog({}); });
  toggle_.pack_start(leasesButton_, Gtk::PACK_SHRINK);
  toggle_.pack_start(reservationsButton_, Gtk::PACK_SHRINK);
  toggle_.pack_end(addReservation_, Gtk::PACK_SHRINK);
  addReservation_.set_no_show_all(true);
  pack_start(toggle_, Gtk::PACK_SHRINK);

  auto* filters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  search_.set_size_request(kSearchWidth, -1);
  search_.get_style_context()->add_class("dhcp-search");
  search_.signal_search_changed().connect([this] {
    filter_.search = search_.get_text();
    rebuildTable();
  });
  filters->pack_start(search_, Gtk::PACK_SHRINK);
  interfaceChoice_.signal_changed().connect([this] {
    if (updating_) return;
    const std::string id = interfaceChoice_.get_active_id();
    if (!id.empty()) setInterfaceFilter(id);
  });
  filters->pack_start(interfaceChoice_, Gtk::PACK_SHRINK);
  count_.get_style_context()->add_class("muted");
  filters->pack_start(count_, Gtk::PACK_SHRINK);
  clear_.get_style_context()->add_class("flat");
  clear_.signal_clicked().connect([this] { clearFilter(); });
  clear_.set_no_show_all(true);
  filters->pack_start(clear_, Gtk::PACK_SHRINK);
  pack_start(*filters, Gtk::PACK_SHRINK);

  grid_.get_style_context()->add_class("dhcp-table");
  grid_.set_column_spacing(14);
  grid_.set_row_spacing(4);
  auto* tableBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  tableBox->pack_start(grid_, Gtk::PACK_SHRINK);
  empty_.set_xalign(0);
  empty_.set_line_wrap(true);
  empty_.get_style_context()->add_class("muted");
  empty_.property_margin() = 8;
  empty_.set_no_show_all(true);
  tableBox->pack_start(empty_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller_.add(*tableBox);
  scroller_.get_style_context()->add_class("card");
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  refreshSpinner_.set_no_show_all(true);
  show_all();
  rebuild();
  poller_.start(kPollPeriod, [this] { return startPoll(); });
}

DhcpScreen::~DhcpScreen() = default;

void DhcpScreen::refresh() {
  scope_.spawn(poll());
}

Task<void> DhcpScreen::startPoll() {
  // A poll does not wait for one still running: the answer that arrives last wins.
  scope_.spawn(poll());
  co_return;
}

Task<void> DhcpScreen::poll() {
  if (!provider_.isLoggedIn()) co_return;
  loading_ = true;
  rebuild();
  Task<Fetched<std::vector<DhcpLeaseModel>>> asking = provider_.api.fetchDhcpLeases();
  Fetched<std::vector<DhcpLeaseModel>> answer = co_await asking;
  // A failed read shows as such, never as an empty list (nor as the last one's leases).
  if (answer.ok()) {
    leases_ = std::move(*answer.value);
    leaseFailure_.reset();
  } else {
    leases_.clear();
    leaseFailure_ = std::move(answer.failure);
  }
  loading_ = false;
  ++pollsAnswered_;
  rebuild();
}

void DhcpScreen::rebuild() {
  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin();
  title_.set_text(text("dhcp.dhcp_klienter"));
  intro_.set_text(text("dhcp.enheter_som_fatt_en_adress_av"));
  refresh_.set_sensitive(!loading_);
  refresh_.set_tooltip_text(text("dns_devices.uppdatera"));
  setAccessibleText(refresh_, text("dns_devices.uppdatera"));
  refreshSpinner_.set_visible(loading_);
  refreshIcon_->set_visible(!loading_);
  if (loading_) {
    refreshSpinner_.start();
  } else {
    refreshSpinner_.stop();
  }
  const std::size_t reservations = document ? allReservations(*document).size() : 0;
  // No count before the first answer or after a failed one: "(0)" would be a claim.
  const bool leasesKnown = !leaseFailure_ && !(loading_ && pollsAnswered_ == 0);
  leasesButton_.set_label(text("dhcp.leasade_adresser") +
                          (leasesKnown ? " (" + std::to_string(leases_.size()) + ")" : ""));
  reservationsButton_.set_label(text("dhcp.statiska_reservationer") + " (" +
                                std::to_string(reservations) + ")");
  leasesButton_.set_sensitive(table_ != Table::leases);
  reservationsButton_.set_sensitive(table_ != Table::reservations);
  addReservation_.set_label(text("dhcp.lagg_till_reservation"));
  addReservation_.set_visible(table_ == Table::reservations && admin && document.has_value());
  search_.set_placeholder_text(text("dhcp.sok_namn_ip_eller_mac"));
  setAccessibleText(search_, text("dhcp.sok_namn_ip_eller_mac"));
  clear_.set_label(text("dhcp.rensa"));

  // The interface dropdown: "ALL" and each interface of the leases; a chosen interface
  // whose leases are gone stays choosable.
  updating_ = true;
  interfaceChoice_.remove_all();
  interfaceChoice_.append(std::string(kAllInterfaces), text("dhcp.granssnitt_alla"));
  std::vector<std::string> names = leaseInterfaces(leases_);
  if (filter_.interface != kAllInterfaces &&
      std::find(names.begin(), names.end(), filter_.interface) == names.end()) {
    names.push_back(filter_.interface);
  }
  for (const std::string& name : names)
    interfaceChoice_.append(name, trp("dhcp.granssnitt_colon", {{"name", name}}));
  interfaceChoice_.set_active_id(filter_.interface);
  setAccessibleText(interfaceChoice_, text("dhcp.granssnitt"));
  updating_ = false;
  rebuildTable();
}

std::vector<DhcpLeaseModel> DhcpScreen::visible() const {
  return visibleLeases(leases_, filter_, leaseSort_, leaseAscending_);
}

std::vector<ReservationEntry> DhcpScreen::visibleReservationEntries() const {
  const auto& document = provider_.workingConfig();
  if (!document) return {};
  return visibleReservations(*document, filter_.search, reservationSort_, reservationAscending_,
                             leases_);
}

void DhcpScreen::rebuildTable() {
  const bool active = filter_.active();
  // No count without the leases: "0 klienter" would be a claim.
  const bool leasesKnown = !leaseFailure_ && !(loading_ && pollsAnswered_ == 0);
  count_.set_text(leasesKnown ? leaseCountText(visible().size(), leases_.size(), active) : "");
  clear_.set_visible(active);
  removeChildren(grid_);
  if (table_ == Table::leases) {
    buildLeaseTable();
  } else {
    buildReservationTable();
  }
  grid_.show_all();
}

Gtk::Widget* DhcpScreen::sortHeader(const Glib::ustring& title, int index, int sorted,
                                    bool ascending, std::function<void()> onClick) {
  Glib::ustring label = title;
  if (index == sorted) label += ascending ? " ▲" : " ▼";
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->get_style_context()->add_class("dhcp-column");
  button->set_halign(Gtk::ALIGN_START);
  button->signal_clicked().connect(std::move(onClick));
  return button;
}

void DhcpScreen::buildLeaseTable() {
  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin() && document.has_value();
  const Palette& colors = AppColors::current();
  const char* headers[] = {"dhcp.namn", "dhcp.ip_adress",  "dhcp.mac_adress", "dhcp.granssnitt",
                           "dhcp.zon",  "dhcp.fick_lease", "dhcp.utgar"};
  for (int i = 0; i < 7; ++i) {
    grid_.attach(*sortHeader(text(headers[i]), i, static_cast<int>(leaseSort_), leaseAscending_,
                             [this, i] { sortLeases(static_cast<LeaseColumn>(i)); }),
                 i, 0);
  }
  if (admin) {
    grid_.attach(*cell(text("dhcp.reservera"), "dhcp-column-plain"), 7, 0);
    grid_.attach(*cell("Ta bort", "dhcp-column-plain"), 8, 0);
  }
  const std::vector<DhcpLeaseModel> rows = visible();
  int top = 1;
  for (const DhcpLeaseModel& lease : rows) {
    Gtk::Label* name = cell(lease.hostname.empty() ? "(okänt)" : lease.hostname,
                            lease.hostname.empty() ? "faint" : nullptr);
    grid_.attach(*name, 0, top);
    Gtk::Label* ip = selectableCell(lease.ip, "dhcp-mono");
    ip->set_markup(coloredMarkup(lease.ip, colors.accent));
    grid_.attach(*ip, 1, top);
    grid_.attach(*selectableCell(lease.mac, "dhcp-mono"), 2, top);
    grid_.attach(*cell(lease.interface), 3, top);
    grid_.attach(*cell(lease.zone, "caution-text"), 4, top);
    grid_.attach(*cell(leaseTimeText(lease.startTs)), 5, top);
    grid_.attach(*cell(expiryText(lease.expireTs, timers_.now())), 6, top);
    if (admin) {
      const std::string label = leaseLabel(lease);
      if (isReserved(lease.mac, *document)) {
        Gtk::Label* check = iconLabel(Icon::checkCircle, 20);
        check->get_style_context()->add_class("ok-text");
        check->set_tooltip_text("Redan reserverad");
        check->set_halign(Gtk::ALIGN_START);
        grid_.attach(*check, 7, top);
      } else {
        Gtk::Button* pin = rowActionButton(
            Icon::pushPin, text("dhcp.reservera_denna_ip_till_mac_adressen"), label);
        pin->get_style_context()->add_class("dhcp-pin");
        pin->set_halign(Gtk::ALIGN_START);
        pin->signal_clicked().connect([this, lease] {
          showReservationDialog({lease.hostname, lease.mac, lease.ip, lease.interface});
        });
        grid_.attach(*pin, 7, top);
      }
      Gtk::Button* remove = rowActionButton(Icon::trash, "Frigör (ta bort) denna lease", label);
      remove->get_style_context()->add_class("dhcp-danger");
      remove->set_halign(Gtk::ALIGN_START);
      remove->signal_clicked().connect([this, lease] { confirmDeleteLease(lease); });
      grid_.attach(*remove, 8, top);
    }
    ++top;
  }
  if (leaseFailure_) {
    empty_.set_text(emptyListText(ListState::loadFailed, "", &*leaseFailure_));
  } else if (leases_.empty()) {
    empty_.set_text(
        emptyListText(loading_ && pollsAnswered_ == 0 ? ListState::loading : ListState::loaded,
                      "dhcp.inga_aktiva_dhcp_utlaningar_enheter_dyker"));
  } else if (rows.empty()) {
    empty_.set_text(text("dhcp.inga_klienter_matchar_filtret"));
  }
  empty_.set_visible(rows.empty());
}

void DhcpScreen::buildReservationTable() {
  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin() && document.has_value();
  const Palette& colors = AppColors::current();
  const char* headers[] = {"dhcp.namn", "dhcp.ip_adress", "dhcp.mac_adress", "dhcp.granssnitt",
                           "dhcp.status"};
  for (int i = 0; i < 5; ++i) {
    grid_.attach(
        *sortHeader(text(headers[i]), i, static_cast<int>(reservationSort_), reservationAscending_,
                    [this, i] { sortReservations(static_cast<ReservationColumn>(i)); }),
        i, 0);
  }
  if (admin) grid_.attach(*cell(text("dhcp.atgarder"), "dhcp-column-plain"), 5, 0);
  const std::vector<ReservationEntry> rows = visibleReservationEntries();
  int top = 1;
  for (const ReservationEntry& entry : rows) {
    const DHCPReservationModel& r = entry.reservation;
    grid_.attach(*cell(r.hostname.empty() ? std::string(text("dhcp.namnlos")) : r.hostname,
                       r.hostname.empty() ? "faint" : nullptr),
                 0, top);
    Gtk::Label* ip = selectableCell(r.ip, "dhcp-mono");
    ip->set_markup(coloredMarkup(r.ip, colors.accent));
    grid_.attach(*ip, 1, top);
    grid_.attach(*selectableCell(r.mac, "dhcp-mono"), 2, top);
    grid_.attach(*cell(entry.device), 3, top);
    // Without the leases it is not known whether a reservation has one.
    const bool known = !leaseFailure_ && !(loading_ && pollsAnswered_ == 0);
    const bool leased = known && reservationHasLease(r, leases_);
    Gtk::Label* status = iconLabel(
        !known ? Icon::helpOutline : leased ? Icon::checkCircle : Icon::removeCircleOutline, 20);
    status->get_style_context()->add_class(leased ? "ok-text" : "faint");
    status->set_tooltip_text(text(!known   ? "dhcp.lease_unknown"
                                  : leased ? "dhcp.aktiv_lease_finns"
                                           : "dhcp.ingen_aktiv_lease"));
    status->set_halign(Gtk::ALIGN_START);
    grid_.attach(*status, 4, top);
    if (admin) {
      const std::string label = r.hostname.empty() ? r.ip : r.hostname + " (" + r.ip + ")";
      auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
      Gtk::Button* edit = rowActionButton(Icon::edit, text("dhcp.redigera"), label);
      edit->signal_clicked().connect([this, entry] {
        const DHCPReservationModel& res = entry.reservation;
        showReservationDialog({res.hostname, res.mac, res.ip, entry.device}, entry);
      });
      Gtk::Button* remove = rowActionButton(Icon::trash, text("dhcp.ta_bort"), label);
      remove->get_style_context()->add_class("dhcp-danger");
      remove->signal_clicked().connect([this, entry] { deleteReservation(entry); });
      actions->pack_start(*edit, Gtk::PACK_SHRINK);
      actions->pack_start(*remove, Gtk::PACK_SHRINK);
      grid_.attach(*actions, 5, top);
    }
    ++top;
  }
  if (!document) {
    empty_.set_text(
        emptyListText(ListState::noDocument, "dhcp.inga_reservationer_lagg_till_manuellt_eller"));
  } else if (allReservations(*document).empty()) {
    empty_.set_text(text("dhcp.inga_reservationer_lagg_till_manuellt_eller"));
  } else if (rows.empty()) {
    empty_.set_text(text("dhcp.inga_reservationer_matchar_filtret"));
  }
  empty_.set_visible(rows.empty());
}

void DhcpScreen::showTable(Table table) {
  table_ = table;
  rebuild();
}

void DhcpScreen::setInterfaceFilter(const std::string& device) {
  filter_.interface = device;
  rebuild();
}

void DhcpScreen::clearFilter() {
  filter_ = {};
  search_.set_text("");  // its signal redraws the table
  rebuild();
}

void DhcpScreen::sortLeases(LeaseColumn column) {
  clickSort(column, leaseSort_, leaseAscending_);
  rebuildTable();
}

void DhcpScreen::sortReservations(ReservationColumn column) {
  clickSort(column, reservationSort_, reservationAscending_);
  rebuildTable();
}

void DhcpScreen::showReservationDialog(const ReservationDraft& start,
                                       std::optional<ReservationEntry> original) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const std::vector<InterfaceModel> scopes = dhcpInterfaces(*document);
  if (scopes.empty()) {
    showNotice(*this, text("dhcp.inget_granssnitt_har_dhcp_aktiverat_aktivera"),
               NoticeColor::error);
    return;
  }
  reservationDialog_ = std::make_unique<ReservationDialog>(
      *this, start, scopes, [this, original](const ReservationDraft& draft) {
        scope_.spawn(saveReservation(draft, original));
      });
  presentDialog(*reservationDialog_, *this);
}

Task<void> DhcpScreen::saveReservation(ReservationDraft draft,
                                       std::optional<ReservationEntry> original) {
  const auto& document = provider_.workingConfig();
  ReservationDialog* dialog = reservationDialog_.get();
  if (!document || !dialog) co_return;
  // The dialog stays open until the agent took the reservation; a refusal is shown in it.
  Task<void> storing = dialog->saving().store(
      provider_, withReservationSaved(*document, draft, original ? &*original : nullptr), [this] {
        showNotice(*this, text("dhcp.reservation_tillagd_kom_ihag_att_applicera"),
                   NoticeColor::success);
      });
  co_await storing;
}

void DhcpScreen::deleteReservation(const ReservationEntry& entry) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  std::optional<ConfigModel> next = withoutReservation(*document, entry.device, entry.reservation);
  if (!next) return;
  scope_.spawn(storeCandidate(*this, provider_, std::move(*next)));
}

void DhcpScreen::confirmDeleteLease(const DhcpLeaseModel& lease) {
  const std::string ip = lease.ip;
  releaseDialog_ = confirmationDialog(
      *this, "Ta bort DHCP-lease?",
      "Frigör leasen för " + leaseLabel(lease) +
          "?\n\nAdressen går tillbaka till poolen. Enheten kan begära en ny lease direkt — sätt "
          "en reservation om du vill att den aldrig ska få adressen igen.",
      "Avbryt", "Ta bort", true);
  releaseDialog_->signal_response().connect([this, ip](int response) {
    releaseDialog_->hide();
    if (response == Gtk::RESPONSE_OK) scope_.spawn(release(ip));
  });
}

Task<void> DhcpScreen::release(std::string ip) {
  Task<std::optional<std::string>> asking = provider_.api.deleteDhcpLease(ip);
  const std::optional<std::string> error = co_await asking;
  if (error) {
    showNotice(*this, "Kunde inte ta bort: " + *error, NoticeColor::error);
  } else {
    showNotice(*this, "Lease " + ip + " borttagen", NoticeColor::success);
  }
  co_await poll();
}

}  // namespace velmora
