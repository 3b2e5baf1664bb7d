#pragma once
// The firewall log's filter help: what a filter is, six examples, the operators, the
// fields and a tip about the cell menus.

#include <memory>

#include <gtkmm/dialog.h>

namespace velmora {

// A modal dialog over `owner`'s window, closed by its "OK" button.
std::unique_ptr<Gtk::Dialog> filterHelpDialog(Gtk::Widget& owner);

}  // namespace velmora
