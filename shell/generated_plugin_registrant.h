#pragma once
// Registers the desktop facilities the program offers the application library: the file
// dialogs, then the URL opener.

namespace Gtk {
class Window;
}

namespace velmora::shell {

// The dialogs open over `window`, which must outlive the registration.
void registerPlugins(Gtk::Window& window);

}  // namespace velmora::shell
