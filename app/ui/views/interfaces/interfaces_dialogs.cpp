#include "app/ui/views/interfaces/interfaces_dialogs.h"

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/i18n/localization.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/views/interfaces/zone_menu.h"
#include "app/core/views/interfaces/zone_rules.h"

namespace velmora {

namespace {

Gtk::Label* note(const Glib::ustring& body, const char* styleClass = "muted") {
  auto* label = Gtk::make_managed<Gtk::Label>(body);
  label->set_line_wrap(true);
  label->set_xalign(0);
  label->set_max_width_chars(50);
  label->get_style_context()->add_class(styleClass);
  return label;
}

constexpr int kEditorMaxWidth = 480;
constexpr int kDhcpMaxWidth = 440;

}  // namespace

// --- Edit ----------------------------------------------------------------------------------

InterfaceEditDialog::InterfaceEditDialog(Gtk::Widget& owner, const InterfaceModel& ifc,
                                         const ConfigModel& document,
                                         std::function<void(const InterfaceDraft&)> onSave)
    : EditorDialog(owner, trp("iface.redigera_x", {{"name", interfaceLabel(ifc)}}),
                   kEditorMaxWidth),
      vlanId_(ifc.vlanId),
      onSave_(std::move(onSave)) {
  const InterfaceDraft start = draftOf(ifc, document);
  name->set_text(start.name);
  ipv4->set_text(start.ipv4);
  gateway->set_text(start.gateway);
  dns->set_text(start.dnsServers);
  mac->set_text(start.macAddress);

  body().pack_start(*dialogSection({dialogField(name, text("iface.namn_valfritt"),
                                                trp("iface.namn_hint", {{"device", ifc.device}}))},
                                   text("iface.section_visningsnamn")),
                    Gtk::PACK_SHRINK);

  if (isVlan(ifc)) {
    for (const std::string& device : parentChoices(document, ifc))
      parentChoice.append(device, device);
    parentChoice.set_active_id(start.parent);
    parentChoice.get_accessible()->set_name(text("iface.foraldrakort"));
    auto* caption = Gtk::make_managed<Gtk::Label>(text("iface.foraldrakort"));
    caption->get_style_context()->add_class("field-label");
    caption->set_mnemonic_widget(parentChoice);
    parentNote.set_line_wrap(true);
    parentNote.set_max_width_chars(50);
    parentNote.get_style_context()->add_class("caution-text");
    parentChoice.signal_changed().connect([this] { update(); });
    body().pack_start(
        *dialogSection({caption, &parentChoice, &parentNote},
                       trp("iface.section_fysiskt_kort", {{"vlan", std::to_string(ifc.vlanId)}})),
        Gtk::PACK_SHRINK);
  }

  // The two-segment address type selector.
  auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  segments->get_style_context()->add_class("linked");
  staticChoice.set_label(text("iface.statisk_ip"));
  dhcpChoice.set_label(text("iface.dhcp_klient"));
  dhcpChoice.join_group(staticChoice);
  for (Gtk::RadioButton* segment : {&staticChoice, &dhcpChoice}) {
    segment->set_mode(false);  // drawn as a toggle button
    segment->set_hexpand(true);
    segments->pack_start(*segment, Gtk::PACK_EXPAND_WIDGET);
  }
  (start.addressType == "static" ? staticChoice : dhcpChoice).set_active(true);
  staticChoice.signal_toggled().connect([this] { update(); });
  body().pack_start(*dialogSection({segments}, text("iface.section_adresseringstyp")),
                    Gtk::PACK_SHRINK);

  addressField = dialogField(ipv4, text("iface.ipv4_cidr"), Glib::ustring("t.ex. 192.168.1.1/24"));
  addressField->set_no_show_all(true);
  body().pack_start(
      *dialogSection(
          {addressField, dialogField(gateway, text("iface.default_gateway_valfri")),
           dialogField(dns, text("iface.dns_servrar"), Glib::ustring("t.ex. 1.1.1.1, 8.8.8.8")),
           dialogField(mac, text("iface.mac_address"), Glib::ustring("t.ex. aa:bb:cc:dd:ee:ff")),
           note(text("iface.mac_address_hint"))},
          text("iface.section_natverk")),
      Gtk::PACK_SHRINK);

  zone = Gtk::make_managed<ZoneMenu>(text("iface.tilldelad_zon"), text("iface.ange_nytt_zonnamn"),
                                     "t.ex. DMZ, MANAGEMENT, CAMERAS");
  zone->fill(document, start.zoneChoice);
  zone->customText->set_text(start.customZone);
  body().pack_start(*dialogSection({zone}, text("iface.section_zon")), Gtk::PACK_SHRINK);

  addButtons(text("iface.avbryt"), text("iface.spara_andringar"));
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
  update();
}

void InterfaceEditDialog::update() {
  addressField->set_visible(staticChoice.get_active());
  if (staticChoice.get_active()) addressField->show_all();
  if (vlanId_ > 0) {
    parentNote.set_text(
        trp("iface.byter_kort_note",
            {{"vlan", std::to_string(vlanId_)}, {"parent", parentChoice.get_active_id().raw()}}));
  }
}

InterfaceDraft InterfaceEditDialog::draft() const {
  InterfaceDraft d;
  d.name = name->get_text();
  d.parent = parentChoice.get_active_id();
  d.addressType = staticChoice.get_active() ? "static" : "dhcp";
  d.ipv4 = ipv4->get_text();
  d.gateway = gateway->get_text();
  d.dnsServers = dns->get_text();
  d.macAddress = mac->get_text();
  d.zoneChoice = zone->choice();
  d.customZone = zone->customText->get_text();
  return d;
}

void InterfaceEditDialog::save() {
  const InterfaceDraft current = draft();
  hide();
  onSave_(current);  // may destroy this dialog: nothing after it
}

// --- VLAN --------------------------------------------------------------------------------------

VlanDialog::VlanDialog(Gtk::Widget& owner, const ConfigModel& document,
                       std::function<void(const VlanDraft&)> onSave)
    : EditorDialog(owner, text("iface.skapa_nytt_linux_vlan"), kEditorMaxWidth),
      onSave_(std::move(onSave)) {
  const VlanDraft start;
  parent->set_text(start.parent);
  vlanId->set_text(start.vlanId);
  ipv4->set_text(start.ipv4);
  dns->set_text(start.dnsServers);
  body().pack_start(*dialogSection({dialogField(parent, text("iface.foraldra_interface")),
                                    dialogField(vlanId, text("iface.vlan_id_label"))},
                                   text("iface.section_grunduppgifter")),
                    Gtk::PACK_SHRINK);
  zone = Gtk::make_managed<ZoneMenu>(text("iface.tilldelad_zon_2"), text("iface.ange_nytt_zonnamn"),
                                     "t.ex. DMZ, MANAGEMENT, CAMERAS");
  zone->fill(document, defaultZone(isHostMode(&document)));
  body().pack_start(*dialogSection({zone}, text("iface.section_zon")), Gtk::PACK_SHRINK);
  body().pack_start(*dialogSection({dialogField(ipv4, text("iface.statisk_ipv4_cidr"),
                                                Glib::ustring("t.ex. 192.168.10.1/24")),
                                    dialogField(dns, text("iface.dns_servrar"),
                                                Glib::ustring("t.ex. 1.1.1.1, 8.8.8.8"))},
                                   text("iface.section_natverk")),
                    Gtk::PACK_SHRINK);
  addButtons(text("iface.avbryt"), text("iface.skapa_vlan_2"));
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
}

VlanDraft VlanDialog::draft() const {
  VlanDraft d;
  d.parent = parent->get_text();
  d.vlanId = vlanId->get_text();
  d.zoneChoice = zone->choice();
  d.customZone = zone->customText->get_text();
  d.ipv4 = ipv4->get_text();
  d.dnsServers = dns->get_text();
  return d;
}

void VlanDialog::save() {
  const VlanDraft current = draft();
  hide();
  onSave_(current);  // may destroy this dialog: nothing after it
}

// --- DHCP scope
// ------------------------------------------------------------------------------------

DhcpScopeDialog::DhcpScopeDialog(Gtk::Widget& owner, const InterfaceModel& ifc,
                                 std::function<void(const DhcpScopeDraft&)> onSave)
    : EditorDialog(owner, trp("iface.dhcp_installningar_for", {{"id", ifc.id}}), kDhcpMaxWidth),
      onSave_(std::move(onSave)) {
  const DhcpScopeDraft start = dhcpDraftOf(ifc);
  rangeStart->set_text(start.rangeStart);
  rangeEnd->set_text(start.rangeEnd);
  gateway->set_text(start.gateway);
  dns->set_text(start.dnsServers);
  body().pack_start(*dialogSection({dialogField(rangeStart, text("iface.start_ip_pool")),
                                    dialogField(rangeEnd, text("iface.slut_ip_pool"))},
                                   text("iface.section_ip_pool")),
                    Gtk::PACK_SHRINK);
  body().pack_start(*dialogSection({dialogField(gateway, text("iface.standard_gateway")),
                                    dialogField(dns, text("iface.dns_servrar"),
                                                text("objects.komma_separerade"))},
                                   text("iface.section_natverk")),
                    Gtk::PACK_SHRINK);
  addButtons(text("iface.avbryt"), text("iface.spara_dhcp_scope"));
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
}

DhcpScopeDraft DhcpScopeDialog::draft() const {
  return {rangeStart->get_text(), rangeEnd->get_text(), gateway->get_text(), dns->get_text()};
}

void DhcpScopeDialog::save() {
  const DhcpScopeDraft current = draft();
  hide();
  onSave_(current);  // may destroy this dialog: nothing after it
}

}  // namespace velmora
