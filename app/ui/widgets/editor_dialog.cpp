#include "app/ui/widgets/editor_dialog.h"

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

EditorDialog::EditorDialog(Gtk::Widget& owner, const Glib::ustring& title, int maxWidth)
    : heading_(title), body_(Gtk::ORIENTATION_VERTICAL, 12) {
  set_title(title);
  set_modal(true);
  set_decorated(false);
  get_style_context()->add_class("dialog-surface");
  get_style_context()->add_class("editor-dialog");
  int windowHeight = 700;
  if (Gtk::Window* window = windowOf(owner)) {
    set_transient_for(*window);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    windowHeight = window->get_height();
  }
  set_default_size(dialogWidthFor(owner, maxWidth), -1);
  Gtk::Box* content = get_content_area();
  content->set_spacing(12);
  content->property_margin() = 16;
  content->pack_start(*dialogTitleRow(title, [this] { response(Gtk::RESPONSE_CANCEL); }),
                      Gtk::PACK_SHRINK);
  // The sections scroll when the window is too low for all of them.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(std::max(240, windowHeight - 160));
  scroller->add(body_);
  content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
}

Gtk::Button* EditorDialog::addButtons(const Glib::ustring& cancel, const Glib::ustring& save) {
  Gtk::Button* ok = addCancelAndOk(*this, cancel, save);
  set_default_response(Gtk::RESPONSE_OK);
  return ok;
}

}  // namespace velmora
