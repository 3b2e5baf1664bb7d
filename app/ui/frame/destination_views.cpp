#include "app/ui/frame/destination_views.h"

#include <gtkmm/label.h>

#include "app/core/i18n/localization.h"
#include "app/ui/views/firewall_log/connections_screen.h"
#include "app/ui/views/dashboard/dashboard_screen.h"
#include "app/ui/views/device_dashboard/device_dashboard_screen.h"
#include "app/ui/views/dhcp/dhcp_screen.h"
#include "app/ui/views/dns_devices/dns_devices_screen.h"
#include "app/ui/views/dns/dns_screen.h"
#include "app/ui/views/ids_rules/ids_rules_screen.h"
#include "app/ui/views/interfaces/interfaces_screen.h"
#include "app/ui/views/network_health/network_health_screen.h"
#include "app/ui/views/objects/objects_screen.h"
#include "app/ui/views/policies/policies_screen.h"
#include "app/ui/views/static_routes/routes_screen.h"
#include "app/ui/views/security_events/security_events_screen.h"
#include "app/ui/views/services/services_screen.h"
#include "app/ui/views/settings/settings_screen.h"
#include "app/ui/views/sni_routes/sni_routes_screen.h"
#include "app/ui/views/tactical_hud/tactical_hud_screen.h"
#include "app/ui/views/tools/tools_screen.h"
#include "app/ui/views/vpn/vpn_screen.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/frame/main_screen_style.h"
#include "app/ui/frame/nav_rail.h"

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
