#include "app/screens/destination_views.h"

#include <gtkmm/label.h>

#include "app/localization.h"
#include "app/screens/connections_screen.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/device_dashboard_screen.h"
#include "app/screens/dhcp_screen.h"
#include "app/screens/dns_devices_screen.h"
#include "app/screens/dns_screen.h"
#include "app/screens/ids_rules_screen.h"
#include "app/screens/interfaces_screen.h"
#include "app/screens/network_health_screen.h"
#include "app/screens/objects_screen.h"
#include "app/screens/policies_screen.h"
#include "app/screens/routes_screen.h"
#include "app/screens/security_events_screen.h"
#include "app/screens/services_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/sni_routes_screen.h"
#include "app/screens/tactical_hud_screen.h"
#include "app/screens/tools_screen.h"
#include "app/screens/vpn_screen.h"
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
    case DestinationView::interfaces:
      return std::make_unique<InterfacesScreen>(provider, timers);
    case DestinationView::policies:
      return std::make_unique<PoliciesScreen>(provider, timers);
    case DestinationView::objects:
      return std::make_unique<ObjectsScreen>(provider, timers);
    case DestinationView::staticRoutes:
      return std::make_unique<RoutesScreen>(provider, timers);
    case DestinationView::dns:
      return std::make_unique<DnsScreen>(provider, timers);
    case DestinationView::dnsDevices:
      return std::make_unique<DnsDevicesScreen>(provider, timers);
    case DestinationView::dhcp:
      return std::make_unique<DhcpScreen>(provider, timers);
    case DestinationView::sniRoutes:
      return std::make_unique<SniRoutesScreen>(provider, timers);
    case DestinationView::firewallLog:
      return std::make_unique<ConnectionsScreen>(provider, timers);
    case DestinationView::deviceDashboard:
      return std::make_unique<DeviceDashboardScreen>(provider, timers);
    case DestinationView::networkHealth:
      return std::make_unique<NetworkHealthScreen>(provider, timers);
    case DestinationView::services:
      return std::make_unique<ServicesScreen>(provider, timers);
    case DestinationView::vpn:
      return std::make_unique<VpnScreen>(provider, timers);
    case DestinationView::securityEvents:
      return std::make_unique<SecurityEventsScreen>(provider, timers);
    case DestinationView::idsRules:
      return std::make_unique<IdsRulesScreen>(provider, timers);
    case DestinationView::settings:
      return std::make_unique<SettingsScreen>(provider, timers);
    case DestinationView::tacticalHud:
      return std::make_unique<TacticalHudScreen>(provider, timers);
    case DestinationView::tools:
      return std::make_unique<ToolsScreen>(provider, timers);
    default:
      return std::make_unique<UnavailableView>(view);
  }
}

}  // namespace velmora
