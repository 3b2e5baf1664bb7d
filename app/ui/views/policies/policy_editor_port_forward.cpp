#include "app/ui/views/policies/policy_editor_port_forward.h"

#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

PortForwardDialog::PortForwardDialog(Gtk::Widget& owner, TimerSource& timers,
                                     std::function<void(PolicyModel)> onSave)
    : timers_(timers), onSave_(std::move(onSave)) {
  const Glib::ustring title = text("pol.skapa_port_forwarding");
  set_title(title);
  set_modal(true);
  get_style_context()->add_class("dialog-surface");
  set_default_size(dialogWidthFor(owner, 460), -1);
  const PortForwardDraft start;
  name->set_text(start.name);
  wanPort->set_text(start.wanPort);
  internalIp->set_text(start.internalIp);
  internalPort->set_text(start.internalPort);
  protocol->set_text(start.protocol);

  Gtk::Box* content = get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  content->pack_start(*dialogTitleRow(title, [this] { hide(); }), Gtk::PACK_SHRINK);
  // The hints are the same in both languages.
  content->pack_start(
      *dialogSection({dialogField(name, text("pol.regelnamn"))}, text("pol.section_regel")),
      Gtk::PACK_SHRINK);
  content->pack_start(*dialogSection({dialogField(wanPort, text("pol.extern_port_wan"),
                                                  Glib::ustring("t.ex. 443"))},
                                     text("pol.section_extern")),
                      Gtk::PACK_SHRINK);
  content->pack_start(
      *dialogSection(
          {dialogField(internalIp, text("pol.intern_mal_ip"), Glib::ustring("t.ex. 192.168.10.10")),
           dialogField(internalPort, text("pol.intern_malport"), Glib::ustring("t.ex. 443")),
           dialogField(protocol, text("pol.protokoll_tcp_udp"))},
          text("pol.section_intern")),
      Gtk::PACK_SHRINK);
  addCancelAndOk(*this, text("pol.avbryt"), text("pol.spara_dnat"));
  runOnOkElseHide(*this, [this] { save(); });
  set_default_response(Gtk::RESPONSE_OK);
  show_all();
  presentDialog(*this, owner);
}

PortForwardDraft PortForwardDialog::draft() const {
  return {name->get_text(), wanPort->get_text(), internalIp->get_text(), internalPort->get_text(),
          protocol->get_text()};
}

void PortForwardDialog::save() {
  PolicyModel rule = portForwardRule(draft(), timers_.now());
  hide();
  onSave_(std::move(rule));  // may destroy this dialog: nothing after it
}

}  // namespace velmora
