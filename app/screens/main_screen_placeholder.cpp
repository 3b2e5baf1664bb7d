#include "app/screens/main_screen_placeholder.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/localization.h"
#include "app/providers/config_provider.h"

namespace velmora {

MainScreenPlaceholder::MainScreenPlaceholder(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), provider_(provider) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  auto* who = Gtk::make_managed<Gtk::Label>(provider_.api.user.value_or("") + " @ " +
                                            provider_.api.baseUrl);
  pack_start(*who, Gtk::PACK_SHRINK);
  auto* logout = Gtk::make_managed<Gtk::Button>(tr("main.logout_tooltip").data());
  logout->set_halign(Gtk::ALIGN_CENTER);
  logout->signal_clicked().connect([this] { scope_.spawn(provider_.logout()); });
  pack_start(*logout, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace velmora
