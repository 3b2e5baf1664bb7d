#include "app/screens/destination_views.h"

#include <gtkmm/label.h>

#include "app/localization.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/routes_screen.h"
#include "app/screens/settings_screen.h"
#include "app/widgets/icons.h"
#include "app/widgets/main_screen_style.h"
#include "app/widgets/nav_rail.h"

namespace velmora {

const char* destinationNameKey(DestinationView view) {
  for (const Destination& d : allDestinations()) {
    if (d.view == view) return d.labelKey.data();
  }
  return "devdash.rubrik";
}

UnavailableView::UnavailableView(DestinationView view)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), view_(view) {
  installMainScreenStyle();
  get_style_context()->add_class("unavailable-view");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  Gtk::Label* icon = iconLabel(
      view == DestinationView::deviceDashboard ? Icon::devices : destinationIcon(view), 48);
  icon->get_style_context()->add_class("faint");
  pack_start(*icon, Gtk::PACK_SHRINK);
  auto* name = Gtk::make_managed<Gtk::Label>(tr(destinationNameKey(view)).data());
  name->get_style_context()->add_class("heading");
  pack_start(*name, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(tr("views.not_available").data());
  text->get_style_context()->add_class("muted");
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  pack_start(*text, Gtk::PACK_SHRINK);
  show_all();
}

std::unique_ptr<Gtk::Widget> makeDestinationView(DestinationView view, ConfigProvider& provider,
                                                 TimerSource& timers) {
  switch (view) {
    case DestinationView::dashboard:
      return std::make_unique<DashboardScreen>(provider, timers);
    case DestinationView::staticRoutes:
      return std::make_unique<RoutesScreen>(provider, timers);
    case DestinationView::settings:
      return std::make_unique<SettingsScreen>(provider, timers);
    default:
      return std::make_unique<UnavailableView>(view);
  }
}

}  // namespace velmora
