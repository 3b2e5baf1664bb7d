#include "app/core/views/static_routes/routes_rules.h"

#include <algorithm>
#include <chrono>

#include "app/core/document/addresses.h"

namespace velmora {

RouteDraft draftOf(const StaticRouteModel* route) {
  if (route == nullptr) return {};
  return {route->name,      route->network,     route->gateway,
          route->interface, route->description, route->enabled};
}

std::optional<RouteDraftError> routeDraftError(const RouteDraft& draft) {
  if (!parseCidr(trimmed(draft.network))) {
    return RouteDraftError{RouteField::network, "routes.error_cidr"};
  }
  const std::string gateway = trimmed(draft.gateway);
  if (gateway.empty()) return RouteDraftError{RouteField::gateway, "routes.error_gateway"};
  if (!parseIpAddress(gateway)) {
    return RouteDraftError{RouteField::gateway, "routes.error_gateway_address"};
  }
  return std::nullopt;
}

StaticRouteModel routeFromDraft(const RouteDraft& draft, const std::optional<std::string>& id,
                                WallTime now) {
  StaticRouteModel route;
  route.id = id ? *id : idMadeAt("route_", now);
  route.name = trimmed(draft.name);
  route.enabled = draft.enabled;
  route.network = trimmed(draft.network);
  route.gateway = trimmed(draft.gateway);
  route.interface = draft.interface;
  route.description = trimmed(draft.description);
  return route;
}

ImmutableList<StaticRouteModel> withRoute(const ImmutableList<StaticRouteModel>& routes,
                                          std::optional<std::size_t> index,
                                          StaticRouteModel route) {
  if (index && *index < routes.size()) return routes.with(*index, std::move(route));
  return routes.append(std::move(route));
}

std::vector<std::string> interfaceDevices(const ConfigModel& document) {
  std::vector<std::string> devices;
  for (const InterfaceModel& ifc : document.interfaces) {
    if (!ifc.device.empty()) devices.push_back(ifc.device);
  }
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return devices;
}

std::string routeDisplayName(const StaticRouteModel& route) {
  return route.name.empty() ? route.network : route.name;
}

}  // namespace velmora
