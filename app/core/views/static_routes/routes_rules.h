#pragma once
// The static-route editor's rules, without any display: the checks of the route dialog,
// the route it saves, and the lists it stores.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/base/match_text.h"
#include "app/core/models/config_model.h"
#include "app/core/base/timer_source.h"

namespace velmora {

// What the route dialog holds while it is open.
struct RouteDraft {
  std::string name;
  std::string network;
  std::string gateway;
  std::string interface;  // empty: the kernel chooses
  std::string description;
  bool enabled = true;
};

// The draft of an existing route (or of a new one, when `route` is null).
RouteDraft draftOf(const StaticRouteModel* route);

// Why a draft cannot be saved: the field at fault and the translation key of the reason.
enum class RouteField { network, gateway };
struct RouteDraftError {
  RouteField field;
  std::string_view key;
  bool operator==(const RouteDraftError&) const = default;
};

// The reason the draft cannot be saved, the network judged first; none when it can. The
// network (trimmed) must be an IPv4 or IPv6 network in CIDR form with a prefix in its
// range, and the gateway (trimmed) given and an address.
std::optional<RouteDraftError> routeDraftError(const RouteDraft& draft);

// The route a valid draft saves: the existing id, or "route_" and the time in
// milliseconds; texts trimmed.
StaticRouteModel routeFromDraft(const RouteDraft& draft, const std::optional<std::string>& id,
                                WallTime now);

// The list with the route at `index` replaced, or appended when there is no index.
ImmutableList<StaticRouteModel> withRoute(const ImmutableList<StaticRouteModel>& routes,
                                          std::optional<std::size_t> index, StaticRouteModel route);

// The distinct non-empty device names of the document's interfaces, sorted by code.
std::vector<std::string> interfaceDevices(const ConfigModel& document);

// The name a route is called by in the delete question: its name, else its network.
std::string routeDisplayName(const StaticRouteModel& route);


}  // namespace velmora
