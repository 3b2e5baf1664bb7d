#pragma once
// Driving GTK views in GUI tests the way a user (or a screen reader) does: widgets are
// found by their accessible name among everything shown on the screen, buttons are
// pressed, text is typed, and the main loop runs until the view reached the awaited
// state (bounded by iterations, never by sleeping).
//
//   typeInto(*findByName<Gtk::Entry>("Username"), "master");
//   ASSERT_TRUE(click(*findByName<Gtk::Button>("Log in")));
//   Gtk::Window* dialog = waitForWindow("New certificate");

#include <functional>
#include <string>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace velmora::testing {

// Every widget below `root`, `root` included, depth first in child order; internal
// children (a dialog's buttons, a window's title bar) included.
std::vector<Gtk::Widget*> widgetsBelow(Gtk::Widget& root);

// The toplevel windows (dialogs included) that are shown, oldest first.
std::vector<Gtk::Window*> shownWindows();

// The widget and all its ancestors are visible (a page of a stack that is not the
// visible one does not count).
bool isShown(Gtk::Widget& widget);

// The name a screen reader announces for the widget.
Glib::ustring accessibleName(Gtk::Widget& widget);

// The first shown widget of type T named `name`, below `root` or, without a root, in any
// shown window (the newest window first); null when there is none.
Gtk::Widget* findWidgetByName(const Glib::ustring& name, Gtk::Widget* root,
                              const std::function<bool(Gtk::Widget&)>& isWanted);
template <class T = Gtk::Widget>
T* findByName(const Glib::ustring& name, Gtk::Widget* root = nullptr) {
  return dynamic_cast<T*>(findWidgetByName(
      name, root, [](Gtk::Widget& widget) { return dynamic_cast<T*>(&widget) != nullptr; }));
}

// The shown controls below `root` (buttons, toggles, switches, entries, combo boxes) whose
// name says nothing of what they do: none at all, a name that starts with an icon glyph
// (a character of the private use area), or a combo box named by its current value. Each
// is described as "<type> '<name>'", for a test's message.
std::vector<std::string> badlyNamedControls(Gtk::Widget& root);

// The shown window or dialog with this title; null when there is none.
Gtk::Window* findWindow(const Glib::ustring& title);

// The texts of the shown labels below `root`, in order.
std::vector<Glib::ustring> shownTexts(Gtk::Widget& root);

// Presses the button as a user would: false (and nothing happens) when it is insensitive.
bool click(Gtk::Button& button);
// Replaces the entry's text, as typing it into the emptied field would.
void typeInto(Gtk::Entry& entry, const Glib::ustring& text);
// Enter in the entry.
void pressEnter(Gtk::Entry& entry);

// Runs the main loop until `done()` holds; false (and a test failure) when it never does.
bool runUntilTrue(const std::function<bool()>& done);
// Runs the main loop until a window with this title is shown; null (and a test failure)
// when none appears.
Gtk::Window* waitForWindow(const Glib::ustring& title);

}  // namespace velmora::testing
