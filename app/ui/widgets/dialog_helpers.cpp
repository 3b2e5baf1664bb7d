#include "app/ui/widgets/dialog_helpers.h"

#include <gtkmm/button.h>

#include "app/core/i18n/localization.h"
#include "app/ui/widgets/icons.h"

namespace velmora {

namespace {

// The name of the close button. The table has no such key, so the two texts are fixed.
Glib::ustring closeText() {
  return currentLanguage == AppLanguage::en ? "Close" : "Stäng";
}

}  // namespace

OutlinedField::OutlinedField(const Glib::RefPtr<Gtk::EntryBuffer>& buffer,
                             const Glib::ustring& label, const std::optional<Glib::ustring>& hint)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1), label_(label), entry_(buffer) {
  get_style_context()->add_class("field");
  label_.get_style_context()->add_class("field-label");
  label_.set_xalign(0);
  label_.set_mnemonic_widget(entry_);
  if (hint) entry_.set_placeholder_text(*hint);
  entry_.set_hexpand(true);
  entry_.set_activates_default(true);
  entry_.get_accessible()->set_name(label);
  error_.get_style_context()->add_class("danger-text");
  error_.get_style_context()->add_class("field-error");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_no_show_all(true);
  pack_start(label_, Gtk::PACK_SHRINK);
  pack_start(entry_, Gtk::PACK_SHRINK);
  pack_start(error_, Gtk::PACK_SHRINK);
  entry_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    get_style_context()->add_class("focused");
    return false;
  });
  entry_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    get_style_context()->remove_class("focused");
    return false;
  });
  show_all();
}

void OutlinedField::setError(const Glib::ustring& text) {
  error_.set_text(text);
  error_.set_visible(!text.empty());
  entry_.get_accessible()->set_description(text);
  if (text.empty()) {
    get_style_context()->remove_class("invalid");
  } else {
    get_style_context()->add_class("invalid");
  }
}

Gtk::Box* dialogSection(const std::vector<Gtk::Widget*>& children, const Glib::ustring& title) {
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  section->get_style_context()->add_class("dialog-section");

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  header->get_style_context()->add_class("dialog-section-header");
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->get_style_context()->add_class("dialog-section-title");
  heading->set_xalign(0);
  header->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
  section->pack_start(*header, Gtk::PACK_SHRINK);

  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  body->get_style_context()->add_class("dialog-section-body");
  for (Gtk::Widget* child : children) {
    if (child == nullptr) continue;
    if (auto* text = dynamic_cast<Gtk::Label*>(child)) text->set_xalign(0);
    body->pack_start(*child, Gtk::PACK_SHRINK);
  }
  section->pack_start(*body, Gtk::PACK_SHRINK);
  section->show_all();
  return section;
}

OutlinedField* dialogField(const Glib::RefPtr<Gtk::EntryBuffer>& controller,
                           const Glib::ustring& label, const std::optional<Glib::ustring>& hint) {
  auto* field = Gtk::make_managed<OutlinedField>(controller, label, hint);
  field->get_style_context()->add_class("dense");
  field->set_size_request(-1, kDialogFieldHeight);
  return field;
}

Gtk::Box* dialogTitleRow(const Glib::ustring& title, std::function<void()> onClose) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->get_style_context()->add_class("dialog-title");
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  row->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
  auto* close = iconButton(Icon::close, closeText(), 16);
  close->get_style_context()->add_class("muted");
  close->get_style_context()->add_class("dialog-close");
  close->signal_clicked().connect([onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  row->pack_end(*close, Gtk::PACK_SHRINK);
  row->show_all();
  return row;
}

Gtk::Button* addCancelAndOk(Gtk::Dialog& dialog, const Glib::ustring& cancel,
                            const Glib::ustring& ok) {
  dialog.add_button(cancel, Gtk::RESPONSE_CANCEL);
  Gtk::Button* button = dialog.add_button(ok, Gtk::RESPONSE_OK);
  button->get_style_context()->add_class("accent");
  return button;
}

void runOnOkElseHide(Gtk::Dialog& dialog, std::function<void()> onOk) {
  dialog.signal_response().connect([&dialog, onOk = std::move(onOk)](int response) {
    if (response == Gtk::RESPONSE_OK) {
      onOk();  // may destroy the dialog: nothing after it
    } else {
      dialog.hide();
    }
  });
}

}  // namespace velmora
