// velmora-gui: the native window program. It opens the window and hosts the
// application library's root view.
#include <gtkmm.h>

#include "app/main.h"

int main(int argc, char* argv[]) {
  auto application = Gtk::Application::create("se.velmora.gui", Gio::APPLICATION_NON_UNIQUE);
  std::vector<std::string> args(argv + 1, argv + argc);
  application->signal_activate().connect([&]() {
    auto* window = new Gtk::Window();
    window->set_title("Velmora GUI");
    window->set_default_size(1280, 940);
    window->add(*velmora::createRootView(args));
    application->add_window(*window);
    window->show();
  });
  int status = application->run(1, argv);
  return status;
}
