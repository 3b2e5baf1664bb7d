// The route dialog's checks and save rules.
#include "app/core/views/static_routes/routes_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RouteDraftError, NetworkFirstThenGateway) {
  using enum RouteField;
  const struct {
    const char* network;
    const char* gateway;
    std::optional<RouteDraftError> error;  // none: saved
  } cases[] = {
      {"10.0.0.0", "", RouteDraftError{network, "routes.error_cidr"}},  // the network first
      {"10.0.0.0", "10.0.0.1", RouteDraftError{network, "routes.error_cidr"}},
      {"   ", "10.0.0.1", RouteDraftError{network, "routes.error_cidr"}},
      {"10.0.0.0/8", "", RouteDraftError{gateway, "routes.error_gateway"}},
      {"10.0.0.0/8", "  \t", RouteDraftError{gateway, "routes.error_gateway"}},
      {" 10.0.0.0/8 ", "10.0.0.1", std::nullopt},
      {"2001:db8::/32", "fe80::1", std::nullopt},
      {"0.0.0.0/0", "192.168.1.1", std::nullopt},
      // What the agent would refuse is refused here, before anything is stored.
      {"10.99.0.0/33", "10.0.0.1", RouteDraftError{network, "routes.error_cidr"}},
      {"2001:db8::/129", "fe80::1", RouteDraftError{network, "routes.error_cidr"}},
      {"/", "x", RouteDraftError{network, "routes.error_cidr"}},
      {"10.0.0.0/", "10.0.0.1", RouteDraftError{network, "routes.error_cidr"}},
      {"10.0.0.256/24", "10.0.0.1", RouteDraftError{network, "routes.error_cidr"}},
      {"10.0.0.0/8", "gateway.lan", RouteDraftError{gateway, "routes.error_gateway_address"}},
      {"10.0.0.0/8", "10.0.0.1/32", RouteDraftError{gateway, "routes.error_gateway_address"}},
  };
  for (const auto& c : cases) {
    RouteDraft draft;
    draft.network = c.network;
    draft.gateway = c.gateway;
    EXPECT_EQ(routeDraftError(draft), c.error) << c.network << " / " << c.gateway;
  }
}

TEST(RouteFromDraft, TrimsAndKeepsOrMakesTheId) {
  const RouteDraft draft{" Office ", " 10.1.0.0/16 ", " 10.0.0.1 ", "", " note ", false};
  const WallTime now{std::chrono::milliseconds(1714550400123)};
  const StaticRouteModel fresh = routeFromDraft(draft, std::nullopt, now);
  EXPECT_EQ(fresh.id, "route_1714550400123");
  EXPECT_EQ(fresh.name, "Office");
  EXPECT_EQ(fresh.network, "10.1.0.0/16");
  EXPECT_EQ(fresh.gateway, "10.0.0.1");
  EXPECT_EQ(fresh.interface, "");  // the kernel chooses
  EXPECT_EQ(fresh.description, "note");
  EXPECT_FALSE(fresh.enabled);
  EXPECT_EQ(routeFromDraft(draft, std::string("route_1"), now).id, "route_1");
}

TEST(WithRoute, EditKeepsItsPlaceNewIsAppended) {
  const ImmutableList<StaticRouteModel> routes{{.id = "a"}, {.id = "b"}, {.id = "c"}};
  const auto edited = withRoute(routes, 1, {.id = "b", .name = "edited"});
  ASSERT_EQ(edited.size(), 3u);
  EXPECT_EQ(edited[1].name, "edited");
  EXPECT_EQ(edited[2].id, "c");
  const auto added = withRoute(routes, std::nullopt, {.id = "d"});
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(added[3].id, "d");
  EXPECT_EQ(routes.size(), 3u);  // the source list is unchanged
}

TEST(RouteHelpers, DevicesAndDisplayName) {
  ConfigModel document;
  document = document.copyWith(
      {.interfaces = ImmutableList<InterfaceModel>{{.id = "1", .device = "eth1"},
                                                   {.id = "2", .device = ""},
                                                   {.id = "3", .device = "Eth0"},
                                                   {.id = "4", .device = "eth1"},
                                                   {.id = "5", .device = "eth0.10"}}});
  EXPECT_EQ(interfaceDevices(document), (std::vector<std::string>{"Eth0", "eth0.10", "eth1"}));
  EXPECT_EQ(routeDisplayName({.name = "", .network = "10.9.0.0/16"}), "10.9.0.0/16");
  EXPECT_EQ(routeDisplayName({.name = "Lab", .network = "10.9.0.0/16"}), "Lab");
  EXPECT_EQ(draftOf(nullptr).enabled, true);  // a new route starts enabled
}

}  // namespace
}  // namespace velmora
