#pragma once

#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace velmora {

// Builds the library's root view with the program's arguments (everything after the
// program name). The caller places the returned (managed) widget in its window.
Gtk::Widget* createRootView(const std::vector<std::string>& arguments);

}  // namespace velmora
