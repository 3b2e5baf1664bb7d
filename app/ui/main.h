#pragma once
// The application library's entry, called by the native window program.

#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace velmora {

// Prepares the library (preferences store, saved theme and application style) and builds
// its root view with the program's arguments (everything after the program name). The
// caller places the returned (managed) widget in its window; the toolkit must be
// initialised.
Gtk::Widget* createRootView(const std::vector<std::string>& arguments);

}  // namespace velmora
