// The application library's entry: the native program calls velmora_app_main().
#include "app/main.h"

#include <gtkmm.h>

namespace velmora {

Gtk::Widget* createRootView(const std::vector<std::string>& /*arguments*/) {
  auto* label = Gtk::make_managed<Gtk::Label>("Velmora GUI");
  label->show();
  return label;
}

}  // namespace velmora
