#include "tests/support/gui_helpers.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/switch.h>

#include "tests/support/run_loop.h"

namespace velmora::testing {

namespace {

void collect(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    std::vector<GtkWidget*> children;
    gtk_container_forall(
        container->gobj(),
        [](GtkWidget* child, gpointer list) {
          static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
        },
        &children);
    for (GtkWidget* child : children)
      collect(*Glib::wrap(child), out);
  }
}

}  // namespace

std::vector<Gtk::Widget*> widgetsBelow(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> out;
  collect(root, out);
  return out;
}

std::vector<Gtk::Window*> shownWindows() {
  std::vector<Gtk::Window*> shown;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible()) shown.push_back(window);
  }
  // list_toplevels gives the newest first.
  std::reverse(shown.begin(), shown.end());
  return shown;
}

bool isShown(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w != nullptr; w = w->get_parent()) {
    if (!w->get_visible() || !w->get_child_visible()) return false;
  }
  return true;
}

Glib::ustring accessibleName(Gtk::Widget& widget) {
  auto accessible = widget.get_accessible();
  return accessible ? accessible->get_name() : Glib::ustring();
}

Gtk::Widget* findWidgetByName(const Glib::ustring& name, Gtk::Widget* root,
                              const std::function<bool(Gtk::Widget&)>& isWanted) {
  std::vector<Gtk::Widget*> roots;
  if (root != nullptr) {
    roots.push_back(root);
  } else {
    auto windows = shownWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      roots.push_back(*it);
  }
  for (Gtk::Widget* top : roots) {
    for (Gtk::Widget* widget : widgetsBelow(*top)) {
      if (isWanted(*widget) && isShown(*widget) && accessibleName(*widget) == name) {
        return widget;
      }
    }
  }
  return nullptr;
}

std::vector<std::string> badlyNamedControls(Gtk::Widget& root) {
  std::vector<std::string> bad;
  for (Gtk::Widget* widget : widgetsBelow(root)) {
    const bool control = dynamic_cast<Gtk::Button*>(widget) != nullptr ||
                         dynamic_cast<Gtk::Switch*>(widget) != nullptr ||
                         dynamic_cast<Gtk::Entry*>(widget) != nullptr ||
                         dynamic_cast<Gtk::ComboBox*>(widget) != nullptr;
    if (!control || !isShown(*widget)) continue;
    // A combo box's own entry and its toggle are parts of the combo box, named with it.
    bool part = false;
    for (Gtk::Widget* up = widget->get_parent(); up != nullptr && !part; up = up->get_parent())
      part = dynamic_cast<Gtk::ComboBox*>(up) != nullptr;
    if (part) continue;
    const Glib::ustring name = accessibleName(*widget);
    const gunichar first = name.empty() ? 0 : name[0];
    bool valueNamed = false;
    if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(widget)) {
      valueNamed = !name.empty() && name == combo->get_active_text();
    }
    if (name.empty() || (first >= 0xE000 && first <= 0xF8FF) || valueNamed) {
      bad.push_back(std::string(G_OBJECT_TYPE_NAME(widget->gobj())) + " '" + name.raw() + "'");
    }
  }
  return bad;
}

Gtk::Window* findWindow(const Glib::ustring& title) {
  for (Gtk::Window* window : shownWindows()) {
    if (window->get_title() == title) return window;
  }
  return nullptr;
}

std::vector<Glib::ustring> shownTexts(Gtk::Widget& root) {
  std::vector<Glib::ustring> texts;
  for (Gtk::Widget* widget : widgetsBelow(root)) {
    if (auto* label = dynamic_cast<Gtk::Label*>(widget); label != nullptr && isShown(*label)) {
      texts.push_back(label->get_text());
    }
  }
  return texts;
}

bool click(Gtk::Button& button) {
  if (!button.is_sensitive() || !isShown(button)) return false;
  button.clicked();
  return true;
}

void typeInto(Gtk::Entry& entry, const Glib::ustring& text) {
  entry.grab_focus();
  entry.set_text(text);
}

void pressEnter(Gtk::Entry& entry) {
  entry.activate();
}

bool runUntilTrue(const std::function<bool()>& done) {
  return runUntil(done);
}

Gtk::Window* waitForWindow(const Glib::ustring& title) {
  Gtk::Window* found = nullptr;
  runUntil([&] {
    found = findWindow(title);
    return found != nullptr;
  });
  return found;
}

}  // namespace velmora::testing
