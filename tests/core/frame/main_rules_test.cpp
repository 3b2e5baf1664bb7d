// What the main screen shows, worked out from the session state: destinations and the
// selection, the WAN address, the banner texts and the version chip.
#include "app/core/frame/main_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

ConfigModel document(const Json& json) {
  return *ConfigModel::fromJson(json);
}

std::vector<std::string> labels(const std::vector<Destination>& list) {
  std::vector<std::string> out;
  for (const Destination& d : list)
    out.emplace_back(d.labelKey);
  return out;
}

class InEnglish : public ::testing::Test {
 protected:
  void SetUp() override { currentLanguage = AppLanguage::en; }
  void TearDown() override { currentLanguage = AppLanguage::sv; }
};

TEST(Destinations, NormalModeOffersAllEighteenAndHostModeLeavesOutSeven) {
  EXPECT_EQ(destinationsFor(nullptr).size(), 18u);  // no document counts as normal mode
  const ConfigModel normal = document({{"settings", {{"mode", "router"}}}});
  EXPECT_EQ(labels(destinationsFor(&normal)),
            labels({allDestinations().begin(), allDestinations().end()}));
  // "Host" in another case is not host mode.
  const ConfigModel capital = document({{"settings", {{"mode", "Host"}}}});
  EXPECT_EQ(destinationsFor(&capital).size(), 18u);

  const ConfigModel host = document({{"settings", {{"mode", "host"}}}});
  EXPECT_EQ(labels(destinationsFor(&host)),
            (std::vector<std::string>{"nav.dashboard", "nav.tactical_hud", "nav.interfaces",
                                      "nav.policies", "nav.objects", "nav.routing", "nav.logging",
                                      "nav.services", "nav.network_health", "nav.tools",
                                      "nav.settings"}));
}

TEST(Destinations, SelectionOutsideTheRebuiltListFallsBackToTheDashboard) {
  struct Case {
    int selected;
    std::size_t count;
    int expected;
  };
  for (const Case& c : std::vector<Case>{
           {16, 11, 0},   // Tools selected when host mode sets in
           {7, 11, 7},    // VPN's position stays (and now shows Services)
           {11, 11, 0},   // one past the end
           {10, 11, 10},  // the last one
           {-1, 11, -1},  // the device dashboard stays
           {0, 0, 0},
       }) {
    EXPECT_EQ(clampSelection(c.selected, c.count), c.expected) << c.selected << " of " << c.count;
  }
}

TEST(Destinations, ServicesAreFoundWhereverTheListPutsThem) {
  const ConfigModel host = document({{"settings", {{"mode", "host"}}}});
  EXPECT_EQ(positionOf(destinationsFor(nullptr), DestinationView::services), 14);
  EXPECT_EQ(positionOf(destinationsFor(&host), DestinationView::services), 7);
  EXPECT_EQ(positionOf(destinationsFor(&host), DestinationView::vpn), std::nullopt);
  EXPECT_EQ(positionOf({}, DestinationView::services), std::nullopt);
}

TEST(WanAddress, FirstEnabledInterfaceOfZoneWanWithAnAddress) {
  const Json lan = {{"zone", "LAN"}, {"ipv4", "192.168.1.1/24"}};
  struct Case {
    const char* what;
    Json interfaces;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"zone in lower case, blanks trimmed, prefix cut; the second WAN is not used",
       Json::array({lan,
                    {{"zone", "wan"}, {"enabled", true}, {"ipv4", "  203.0.113.5/24 "}},
                    {{"zone", "WAN"}, {"enabled", true}, {"ipv4", "198.51.100.7/29"}}}),
       "203.0.113.5"},
      {"a disabled WAN interface is skipped",
       Json::array({{{"zone", "WAN"}, {"enabled", false}, {"ipv4", "203.0.113.5/24"}},
                    {{"zone", "WAN"}, {"ipv4", "198.51.100.7/29"}}}),
       "198.51.100.7"},
      {"a blank address is skipped",
       Json::array({{{"zone", "WAN"}, {"ipv4", "   "}}, {{"zone", "Wan"}, {"ipv4", "10.0.0.2"}}}),
       "10.0.0.2"},
      {"no WAN interface", Json::array({lan}), std::nullopt},
      {"no interfaces", Json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    const ConfigModel running = document({{"interfaces", c.interfaces}});
    EXPECT_EQ(wanAddress(&running, nullptr), c.expected) << c.what;
  }
}

TEST(WanAddress, ReadsTheCandidateOnlyWithoutARunningDocument) {
  const ConfigModel running =
      document({{"interfaces", {{{"zone", "WAN"}, {"ipv4", "203.0.113.5/24"}}}}});
  const ConfigModel candidate =
      document({{"interfaces", {{{"zone", "WAN"}, {"ipv4", "198.51.100.7/29"}}}}});
  const ConfigModel empty = document(Json::object());
  EXPECT_EQ(wanAddress(&running, &candidate), "203.0.113.5");
  EXPECT_EQ(wanAddress(nullptr, &candidate), "198.51.100.7");
  EXPECT_EQ(wanAddress(&empty, &candidate), std::nullopt);  // running wins even without one
  EXPECT_EQ(wanAddress(nullptr, nullptr), std::nullopt);
}

TEST(DegradedComponents, OneLinePerMessageEmptyOnesDropped) {
  EXPECT_EQ(degradedComponentsText(std::nullopt), std::nullopt);
  EXPECT_EQ(degradedComponentsText(Json{{"version", "1"}}), std::nullopt);
  EXPECT_EQ(degradedComponentsText(Json{{"degraded_backends", Json::array()}}), std::nullopt);
  EXPECT_EQ(degradedComponentsText(Json{{"degraded_backends", "suricata"}}), std::nullopt);
  const Json status = {{"degraded_backends",
                        {{{"component", "ids"}, {"message", "IDS engine is not running"}},
                         {{"component", "dns"}},
                         "not an object",
                         {{"message", ""}},
                         {{"message", nullptr}},
                         {{"message", 42}},
                         {{"message", "nftables reload failed"}}}}};
  EXPECT_EQ(degradedComponentsText(status),
            "IDS engine is not running\n42\nnftables reload failed");
  // A list whose elements all give empty lines still shows the banner.
  EXPECT_EQ(degradedComponentsText(Json{{"degraded_backends", Json::array({Json::object()})}}), "");
}

TEST_F(InEnglish, FailedServicesNameOneOrCountSeveralInTheirOrder) {
  EXPECT_EQ(failedServicesText({}), "");
  EXPECT_EQ(failedServicesText({"unbound"}), "The service \"unbound\" is stuck in a failed state.");
  EXPECT_EQ(failedServicesText({"a", "b", "c"}),
            "3 services are stuck in a failed state: a, b, c.");
}

TEST_F(InEnglish, TransferProgressSaysWhatArrivedAndOfWhatWhenKnown) {
  const struct {
    TransferProgress progress;
    const char* text;
  } cases[] = {
      {{0, std::nullopt}, "0 B received"},
      {{3594, std::nullopt}, "3.5 kB received"},
      {{3594, 3966}, "3.5 kB of 3.9 kB received"},
      {{3966, 3966}, "3.9 kB of 3.9 kB received"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(transferProgressText(c.progress), c.text) << c.progress.received;
}

TEST(VersionChip, NamesTheAgentVersionOrADash) {
  EXPECT_EQ(firewallVersionText(std::nullopt), "FIREWALL OS —");
  EXPECT_EQ(firewallVersionText(Json::object()), "FIREWALL OS —");
  EXPECT_EQ(firewallVersionText(Json{{"version", "2.4.1"}}), "FIREWALL OS 2.4.1");
  EXPECT_EQ(firewallVersionText(Json{{"version", 3}}), "FIREWALL OS 3");
}

}  // namespace
}  // namespace velmora
