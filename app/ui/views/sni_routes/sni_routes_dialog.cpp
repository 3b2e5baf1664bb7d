#include "app/ui/views/sni_routes/sni_routes_dialog.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>

#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

std::shared_ptr<SniRouteDialog::Target> targetOf(const BackendEdit& edit) {
  auto target = std::make_shared<SniRouteDialog::Target>();
  target->hostnames->set_text(edit.hostnames);
  target->ip->set_text(edit.ip);
  target->port->set_text(edit.port);
  target->type = edit.type;
  return target;
}

}  // namespace

BackendEdit SniRouteDialog::Target::edit() const {
  return {hostnames->get_text(), ip->get_text(), port->get_text(), type};
}

SniRouteDialog::SniRouteDialog(Gtk::Widget& owner, const SNIRouteModel* route, bool openVpnNote,
                               std::function<void(const SniRouteDraft&)> onSave)
    : onSave_(std::move(onSave)),
      openVpnNote_(openVpnNote),
      targetsBox_(Gtk::ORIENTATION_VERTICAL, 10),
      fallbackBox_(Gtk::ORIENTATION_VERTICAL, 10) {
  const Glib::ustring title = route ? text("sni.redigera_sni_regel") : text("sni.ny_sni_regel");
  set_title(title);
  set_modal(true);
  get_style_context()->add_class("dialog-surface");
  const int width = dialogWidthFor(owner, 560);
  set_default_size(width, -1);
  const SniRouteDraft start = sniDraftOf(route);
  name->set_text(start.name);
  listenPort->set_text(start.listenPort);
  externalIp->set_text(start.externalIp);
  for (const BackendEdit& edit : start.backends)
    targets_.push_back(targetOf(edit));
  fallback_ = targetOf(start.fallback);

  Gtk::Box* content = get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  content->pack_start(*dialogTitleRow(title, [this] { hide(); }), Gtk::PACK_SHRINK);

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  // The listen port and the address side by side, one under the other where narrow.
  auto* ports = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  ports->set_homogeneous(true);
  OutlinedField* port = dialogField(listenPort, text("sni.lyssnarport"), Glib::ustring("443"));
  port->entry().set_width_chars(6);
  OutlinedField* address =
      dialogField(externalIp, text("sni.extern_ip_valfri"), text("sni.bind_alla_om_tom"));
  address->entry().set_width_chars(8);
  ports->pack_start(*port);
  ports->pack_start(*address);
  body->pack_start(
      *dialogSection({dialogField(name, text("sni.namn"), text("sni.namn_hint")), ports},
                     text("sni.section_regel")),
      Gtk::PACK_SHRINK);

  auto* add = iconTextButton(Icon::add, text("sni.lagg_till_mal"));
  add->set_halign(Gtk::ALIGN_START);
  add->signal_clicked().connect([this] { addTarget(); });
  body->pack_start(*dialogSection({&targetsBox_, add}, text("sni.section_namn_till_server")),
                   Gtk::PACK_SHRINK);

  auto* switchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  fallbackSwitch.set_active(start.fallbackOn);
  fallbackSwitch.set_valign(Gtk::ALIGN_START);
  auto* note = Gtk::make_managed<Gtk::Label>(text("sni.trafik_utan_matchande_namn_t_ex"));
  note->set_xalign(0);
  note->set_line_wrap(true);
  note->set_max_width_chars(50);
  note->get_style_context()->add_class("muted");
  setAccessibleText(fallbackSwitch, text("sni.section_fallback"), note->get_text());
  fallbackSwitch.property_active().signal_changed().connect([this] { redraw(); });
  switchRow->pack_start(fallbackSwitch, Gtk::PACK_SHRINK);
  switchRow->pack_start(*note, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*dialogSection({switchRow, &fallbackBox_}, text("sni.section_fallback")),
                   Gtk::PACK_SHRINK);

  // At most 680 high: the fields scroll.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(540);
  scroller->add(*body);
  content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

  addCancelAndOk(*this, text("sni.avbryt"), text("sni.spara"));
  runOnOkElseHide(*this, [this] { save(); });
  // The editors first, so that the dialog opens as high as they need.
  fallbackBox_.set_no_show_all(true);
  redraw();
  show_all();
  presentDialog(*this, owner);
}

void SniRouteDialog::redraw() {
  removeChildren(targetsBox_);
  removeChildren(fallbackBox_);
  removeButtons_ = 0;
  notesShown_ = 0;
  const bool removable = targets_.size() >= 2;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    targetsBox_.pack_start(*buildTargetEditor(*targets_[i], i, removable, false), Gtk::PACK_SHRINK);
  }
  if (fallbackSwitch.get_active()) {
    fallbackBox_.pack_start(*buildTargetEditor(*fallback_, targets_.size(), false, true),
                            Gtk::PACK_SHRINK);
  }
  targetsBox_.show_all();
  for (Gtk::Widget* editor : fallbackBox_.get_children())
    editor->show_all();
  fallbackBox_.set_visible(fallbackSwitch.get_active());
}

Gtk::Widget* SniRouteDialog::buildTargetEditor(Target& target, std::size_t index, bool removable,
                                               bool isFallback) {
  auto* editor = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  const Glib::ustring item = isFallback ? text("sni.section_fallback")
                                        : text("sni.maltyp") + " " + std::to_string(index + 1);
  auto* typeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* typeLabel = Gtk::make_managed<Gtk::Label>(text("sni.maltyp"));
  typeLabel->get_style_context()->add_class("field-label");
  auto* type = Gtk::make_managed<Gtk::ComboBoxText>();
  type->append("internal", text("sni.intern_server"));
  type->append("openvpn", text("sni.lokal_openvpn"));
  type->set_active_id(target.type);
  type->get_accessible()->set_name(isFallback ? item : itemActionName(text("sni.maltyp"), item));
  typeLabel->set_mnemonic_widget(*type);
  type->signal_changed().connect([this, type, index] {
    const std::string chosen = type->get_active_id();
    if (!chosen.empty()) setTargetType(index, chosen);
  });
  typeRow->pack_start(*typeLabel, Gtk::PACK_SHRINK);
  typeRow->pack_start(*type, Gtk::PACK_EXPAND_WIDGET);
  if (removable) {
    Gtk::Button* remove = rowActionButton(Icon::removeCircleOutline, text("sni.ta_bort_mal"), item);
    remove->get_style_context()->add_class("danger-text");
    remove->signal_clicked().connect([this, index] { removeTarget(index); });
    typeRow->pack_start(*remove, Gtk::PACK_SHRINK);
    ++removeButtons_;
  }
  editor->pack_start(*typeRow, Gtk::PACK_SHRINK);

  if (target.type == "openvpn") {
    if (openVpnNote_) {
      auto* note = Gtk::make_managed<Gtk::Label>(text("sni.obs_kraver_att_openvpn_ar_aktiverat"));
      note->set_xalign(0);
      note->set_line_wrap(true);
      note->set_max_width_chars(50);
      note->get_style_context()->add_class("caution-text");
      editor->pack_start(*note, Gtk::PACK_SHRINK);
      ++notesShown_;
    }
  } else {
    auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    OutlinedField* ip =
        dialogField(target.ip, text("sni.intern_ip"), Glib::ustring("192.168.1.10"));
    ip->entry().set_width_chars(8);
    OutlinedField* port = dialogField(target.port, text("sni.port"), Glib::ustring("8006"));
    port->entry().set_width_chars(5);
    fields->pack_start(*ip, Gtk::PACK_EXPAND_WIDGET);
    fields->pack_start(*port, Gtk::PACK_SHRINK);
    editor->pack_start(*fields, Gtk::PACK_SHRINK);
  }
  if (!isFallback) {
    OutlinedField* names =
        dialogField(target.hostnames, text("sni.vardnamn_label"), text("sni.vardnamn_hint"));
    names->label().set_line_wrap(true);
    names->set_size_request(-1, -1);
    editor->pack_start(*names, Gtk::PACK_SHRINK);
  }
  return editor;
}

void SniRouteDialog::addTarget() {
  targets_.push_back(targetOf(BackendEdit{}));
  redraw();
}

void SniRouteDialog::removeTarget(std::size_t index) {
  if (index >= targets_.size() || targets_.size() < 2) return;
  targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(index));
  redraw();
}

void SniRouteDialog::setTargetType(std::size_t index, const std::string& type) {
  Target* target = index < targets_.size()    ? targets_[index].get()
                   : index == targets_.size() ? fallback_.get()
                                              : nullptr;
  if (!target || target->type == type) return;
  target->type = type;
  redraw();
}

SniRouteDraft SniRouteDialog::draft() const {
  SniRouteDraft d;
  d.name = name->get_text();
  d.listenPort = listenPort->get_text();
  d.externalIp = externalIp->get_text();
  d.backends.clear();
  for (const auto& target : targets_)
    d.backends.push_back(target->edit());
  d.fallbackOn = fallbackSwitch.get_active();
  d.fallback = fallback_->edit();
  return d;
}

void SniRouteDialog::save() {
  const SniRouteDraft current = draft();
  hide();
  onSave_(current);  // may destroy this dialog: nothing after it
}

}  // namespace velmora
