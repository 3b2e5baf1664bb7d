#pragma once
// The frame of the editors' dialogs (interfaces, DHCP, DNS, DNS devices): an undecorated
// modal dialog over the owner's window with a title row and its close button; the fields
// go into body(), which scrolls when the window is too low for all of them.

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>

namespace velmora {

class EditorDialog : public Gtk::Dialog {
 public:
  // At most `maxWidth` wide (the window less 32 pixels, at least 280).
  EditorDialog(Gtk::Widget& owner, const Glib::ustring& title, int maxWidth);
  Gtk::Box& body() { return body_; }
  Glib::ustring heading() const { return heading_; }
  // Adds "Cancel" and the accent save button.
  Gtk::Button* addButtons(const Glib::ustring& cancel, const Glib::ustring& save);

 private:
  Glib::ustring heading_;
  Gtk::Box body_;
};

}  // namespace velmora
