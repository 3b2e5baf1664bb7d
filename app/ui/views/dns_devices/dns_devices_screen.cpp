#include "app/ui/views/dns_devices/dns_devices_screen.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/separator.h>

#include "app/core/base/match_text.h"
#include "app/core/base/timer_source.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/dns/dns_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr int kRecordDialogMaxWidth = 400;
constexpr int kSearchWidth = 200;

std::string devicesStyle(const Palette& p) {
  return "button.dnsdev-green { background-color: " + p.ok.css() + "; border-color: " + p.ok.css() +
         "; color: " + p.onStatus.css() +
         "; }\n"
         ".dnsdev-card-title { font-size: 13pt; font-weight: bold; color: " +
         p.text.css() +
         "; }\n"
         ".dnsdev-column { color: " +
         p.textMuted.css() +
         "; font-weight: bold; }\n.dnsdev-mono { font-family: monospace; font-size: 10pt; }\n"
         "button.icon-button.dnsdev-danger { color: " +
         p.danger.css() + "; }\nentry.dnsdev-search { padding: 6px 10px; }\n";
}

void setLabel(Gtk::Label& label, const char* styleClass) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD);
  if (styleClass) label.get_style_context()->add_class(styleClass);
}

Gtk::Label* cell(const std::string& value, const char* styleClass = nullptr) {
  auto* label = Gtk::make_managed<Gtk::Label>(value);
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_selectable(false);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

}  // namespace

// --- The add-record dialog ------------------------------------------------------------------

StaticRecordDialog::StaticRecordDialog(Gtk::Widget& owner,
                                       std::function<void(const DNSStaticRecordModel&)> onAdd)
    : EditorDialog(owner, text("dns_devices.lagg_till_dns_post"), kRecordDialogMaxWidth),
      onAdd_(std::move(onAdd)) {
  body().pack_start(
      *dialogField(hostname, text("dns_devices.namn_label"), text("dns_devices.namn_hint")),
      Gtk::PACK_SHRINK);
  body().pack_start(*dialogField(ip, text("dns_devices.ip_adress_label"), "192.168.1.50"),
                    Gtk::PACK_SHRINK);
  add_button(text("dns_devices.avbryt"), Gtk::RESPONSE_CANCEL);
  add_button(text("dns_devices.lagg_till"), Gtk::RESPONSE_OK)
      ->get_style_context()
      ->add_class("dnsdev-green");
  set_default_response(Gtk::RESPONSE_OK);
  runOnOkElseHide(*this, [this] { add(); });
  show_all();
}

bool StaticRecordDialog::add() {
  const auto record = staticRecordFrom(hostname->get_text().raw(), ip->get_text().raw());
  if (!record) return false;
  hide();
  onAdd_(*record);  // may destroy this dialog: nothing after it
  return true;
}

// --- The view ------------------------------------------------------------------------------

DnsDevicesScreen::DnsDevicesScreen(ConfigProvider& provider, TimerSource&)
    : provider_(provider),
      content_(Gtk::ORIENTATION_VERTICAL, 16),
      recordsCard_(Gtk::ORIENTATION_VERTICAL, 10),
      devicesCard_(Gtk::ORIENTATION_VERTICAL, 10),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(devicesStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content_.property_margin() = 16;

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  header->pack_start(*iconLabel(Icon::devices, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  refresh_.signal_clicked().connect([this] { loadLeases(); });
  header->pack_end(refresh_, Gtk::PACK_SHRINK);
  content_.pack_start(*header, Gtk::PACK_SHRINK);

  recordsCard_.get_style_context()->add_class("card");
  auto* recordsTop = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  setLabel(recordsHeading_, "dnsdev-card-title");
  recordsTop->pack_start(recordsHeading_, Gtk::PACK_EXPAND_WIDGET);
  addRecord_.get_style_context()->add_class("dnsdev-green");
  addRecord_.set_valign(Gtk::ALIGN_CENTER);
  addRecord_.signal_clicked().connect([this] { showAddStaticRecordDialog(); });
  addRecord_.set_no_show_all(true);
  recordsTop->pack_end(addRecord_, Gtk::PACK_SHRINK);
  recordsCard_.pack_start(*recordsTop, Gtk::PACK_SHRINK);
  records_.set_selection_mode(Gtk::SELECTION_NONE);
  records_.get_style_context()->add_class("surface-deep");
  records_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
  });
  recordsCard_.pack_start(records_, Gtk::PACK_SHRINK);
  setLabel(recordsEmpty_, "muted");
  recordsEmpty_.set_no_show_all(true);
  recordsCard_.pack_start(recordsEmpty_, Gtk::PACK_SHRINK);
  content_.pack_start(recordsCard_, Gtk::PACK_SHRINK);

  devicesCard_.get_style_context()->add_class("card");
  auto* devicesTop = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*devicesTop, 2, 10, 0);
  setLabel(devicesHeading_, "dnsdev-card-title");
  devicesHeading_.set_hexpand(true);
  devicesTop->add(devicesHeading_);
  search_.set_size_request(kSearchWidth, -1);
  search_.get_style_context()->add_class("dnsdev-search");
  search_.set_halign(Gtk::ALIGN_END);
  search_.signal_search_changed().connect([this] {
    searchText_ = std::string(trimText(search_.get_text().raw()));
    rebuildDevices();
  });
  devicesTop->add(search_);
  devicesCard_.pack_start(*devicesTop, Gtk::PACK_SHRINK);
  setLabel(registrationNote_, "caution-text");
  registrationNote_.set_no_show_all(true);
  devicesCard_.pack_start(registrationNote_, Gtk::PACK_SHRINK);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_size_request(28, 28);
  spinner_.set_no_show_all(true);
  devicesCard_.pack_start(spinner_, Gtk::PACK_SHRINK);
  devices_.set_column_homogeneous(true);
  devices_.set_column_spacing(6);
  devices_.set_row_spacing(6);
  devicesCard_.pack_start(devices_, Gtk::PACK_SHRINK);
  setLabel(devicesEmpty_, "muted");
  devicesEmpty_.set_no_show_all(true);
  devicesCard_.pack_start(devicesEmpty_, Gtk::PACK_SHRINK);
  content_.pack_start(devicesCard_, Gtk::PACK_SHRINK);

  add(content_);
  show_all();
  rebuild();
  loadLeases();
}

DnsDevicesScreen::~DnsDevicesScreen() = default;

void DnsDevicesScreen::loadLeases() {
  scope_.spawn(fetchLeases());
}

Task<void> DnsDevicesScreen::fetchLeases() {
  loading_ = true;
  rebuildDevices();
  Task<std::vector<DhcpLeaseModel>> asking = provider_.api.getDhcpLeases();
  std::vector<DhcpLeaseModel> leases = co_await asking;
  leases_ = std::move(leases);
  loading_ = false;
  rebuildDevices();
}

void DnsDevicesScreen::rebuild() {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  const bool editable = document.has_value() && provider_.isAdmin();
  title_.set_text(text("dns_devices.dns_enheter"));
  refresh_.set_label(text("dns_devices.uppdatera"));
  recordsHeading_.set_text("Manuella DNS-poster (" + std::to_string(dns.staticRecords.size()) +
                           ")");
  addRecord_.set_label(text("dns_devices.lagg_till_post"));
  addRecord_.set_visible(editable);
  removeChildren(records_);
  for (std::size_t i = 0; i < dns.staticRecords.size(); ++i) {
    const DNSStaticRecordModel& record = dns.staticRecords[i];
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->property_margin() = 8;
    Gtk::Label* icon = iconLabel(Icon::dns, 20);
    icon->get_style_context()->add_class("ok-text");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    Gtk::Label* name = cell(record.hostname);
    row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Label* address = cell(record.ip, "dnsdev-mono");
    address->set_selectable(true);
    row->pack_start(*address, Gtk::PACK_SHRINK);
    if (editable) {
      Gtk::Button* remove = rowActionButton(Icon::trash, text("dns.ta_bort"), record.hostname);
      remove->get_style_context()->add_class("dnsdev-danger");
      remove->signal_clicked().connect([this, i] { deleteStaticRecord(i); });
      row->pack_start(*remove, Gtk::PACK_SHRINK);
    }
    records_.append(*namedListRow(*row, record.hostname, record.ip));
  }
  records_.show_all();
  recordsEmpty_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                       "dns_devices.inga_manuella_poster_tillagda_annu"));
  recordsEmpty_.set_visible(dns.staticRecords.empty());

  search_.set_placeholder_text(text("dns_devices.sok_namn_ip_mac"));
  setAccessibleText(search_, text("dns_devices.sok_namn_ip_mac"));
  registrationNote_.set_text(
      text("dns_devices.automatisk_registrering_ar_avstangd_enheterna_nedan"));
  registrationNote_.set_visible(!dns.dhcpHostnameRegistration);
  rebuildDevices();
}

void DnsDevicesScreen::rebuildDevices() {
  const auto& document = provider_.workingConfig();
  const DNSConfigModel dns = currentDns(document ? &*document : nullptr);
  const std::vector<DhcpLeaseModel> devices = registeredDevices(leases_);
  const std::vector<DhcpLeaseModel> shown = devicesMatching(devices, searchText_);
  devicesHeading_.set_text("Automatiskt registrerade enheter (" + std::to_string(devices.size()) +
                           ")");
  removeChildren(devices_);
  shownNames_.clear();
  spinner_.set_visible(loading_);
  if (loading_) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
  devicesEmpty_.set_text(text("dns_devices.inga_dhcp_enheter_med_vardnamn_hittades"));
  devicesEmpty_.set_visible(!loading_ && shown.empty());
  if (loading_ || shown.empty()) return;
  // Widths 3 : 2 : 2 : 2 over nine equal columns.
  const struct {
    const char* key;
    int left, width;
  } columns[] = {{"dns_devices.dns_namn", 0, 3},
                 {"dns_devices.ip", 3, 2},
                 {"dns_devices.granssnitt", 5, 2},
                 {"dns_devices.zon", 7, 2}};
  for (const auto& c : columns)
    devices_.attach(*cell(text(c.key), "dnsdev-column"), c.left, 0, c.width, 1);
  int top = 1;
  for (const DhcpLeaseModel& device : shown) {
    const std::string name = fqdn(device.hostname, dns.localDomain);
    shownNames_.push_back(name);
    Gtk::Label* nameCell = cell(name);
    nameCell->set_tooltip_text(name);
    devices_.attach(*nameCell, 0, top, 3, 1);
    // The address is never cut: its column holds it even in a narrow window.
    Gtk::Label* address = cell(device.ip, "dnsdev-mono");
    address->set_ellipsize(Pango::ELLIPSIZE_NONE);
    devices_.attach(*address, 3, top, 2, 1);
    devices_.attach(*cell(device.interface, "muted"), 5, top, 2, 1);
    devices_.attach(*cell(device.zone, "accent-text"), 7, top, 2, 1);
    ++top;
  }
  devices_.show_all();
}

void DnsDevicesScreen::showAddStaticRecordDialog() {
  if (!provider_.workingConfig()) return;
  recordDialog_ =
      std::make_unique<StaticRecordDialog>(*this, [this](const DNSStaticRecordModel& record) {
        const auto& document = provider_.workingConfig();
        if (!document) return;
        const DNSConfigModel dns = currentDns(&*document);
        scope_.spawn(storeCandidate(
            *this, provider_,
            withDns(*document, dns.copyWith({.staticRecords = dns.staticRecords.append(record)}))));
      });
  presentDialog(*recordDialog_, *this);
}

void DnsDevicesScreen::deleteStaticRecord(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const DNSConfigModel dns = currentDns(&*document);
  if (index >= dns.staticRecords.size()) return;
  scope_.spawn(storeCandidate(
      *this, provider_,
      withDns(*document, dns.copyWith({.staticRecords = dns.staticRecords.removeAt(index)}))));
}

}  // namespace velmora
