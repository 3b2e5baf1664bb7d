// The dashboard's rates: the first poll, deltas, counter resets, the sample lookup and an
// empty answer; the system-card texts and the disk colour.
#include "app/core/views/dashboard/dashboard_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

using nlohmann::json;

std::vector<json> answer(std::vector<json> entries) {
  return entries;
}

json sample(const char* device, json rx, json tx) {
  return {{"device", device}, {"rx_bytes", rx}, {"tx_bytes", tx}};
}

const std::vector<MonitoredInterface> kLan{{"if_1", "eth1", "if_1 (LAN)"}};

TEST(BandwidthHistories, FirstPollIsFlatThenDeltasInKilobytes) {
  BandwidthHistories histories;
  histories.applyPoll(kLan, answer({sample("eth1", 1000, 5000)}));
  const InterfaceMetricHistory& h = histories.at("if_1");
  EXPECT_EQ(h.rxHistory, std::vector<double>(20, 0.0));  // no rate on the first poll
  EXPECT_TRUE(h.hasData);
  EXPECT_EQ(h.lastRx, 1000);

  histories.applyPoll(kLan, answer({sample("eth1", 1512, 100)}));  // tx went backwards
  EXPECT_DOUBLE_EQ(h.rxRate, 0.5);
  EXPECT_DOUBLE_EQ(h.txRate, 0.0);
  EXPECT_EQ(h.rxHistory.size(), 20u);
  EXPECT_DOUBLE_EQ(h.rxHistory.back(), 0.5);
  EXPECT_EQ(h.lastTx, 100);  // the reset counter is the new base

  histories.applyPoll(kLan, answer({sample("eth1", 1512 + 2048, 100 + 1024.9)}));
  EXPECT_DOUBLE_EQ(h.rxRate, 2.0);
  EXPECT_DOUBLE_EQ(h.txRate, 1024.0 / 1024);  // counters are truncated
  EXPECT_DOUBLE_EQ(h.rxHistory[18], 0.5);     // oldest dropped, order kept
}

TEST(BandwidthHistories, StoredCounterBelowOneGivesNoRate) {
  BandwidthHistories histories;
  histories.applyPoll(kLan, answer({sample("other", 1, 1)}));  // no sample: counters 0
  histories.applyPoll(kLan, answer({sample("eth1", 999999, 999999)}));
  EXPECT_DOUBLE_EQ(histories.at("if_1").rxRate, 0.0);
  histories.applyPoll(kLan, answer({sample("eth1", 999999 + 1024, 999999)}));
  EXPECT_DOUBLE_EQ(histories.at("if_1").rxRate, 1.0);
}

TEST(BandwidthHistories, EmptyAnswerDrawsZeroAndMarksNoData) {
  BandwidthHistories histories;
  histories.applyPoll(kLan, answer({sample("eth1", 1000, 1000)}));
  histories.applyPoll(kLan, answer({sample("eth1", 3048, 2024)}));
  ASSERT_TRUE(histories.at("if_1").hasData);
  histories.applyPoll(kLan, {});  // agent unreachable
  const InterfaceMetricHistory& h = histories.at("if_1");
  EXPECT_FALSE(h.hasData);
  EXPECT_EQ(h.rxRate, 0.0);
  EXPECT_EQ(h.txRate, 0.0);
  EXPECT_EQ(h.rxHistory.back(), 0.0);  // no invented traffic
  EXPECT_EQ(h.lastRx, 3048);           // the counters wait for the next answer
  histories.applyPoll(kLan, answer({sample("eth1", 4072, 2024)}));
  EXPECT_TRUE(h.hasData);
  EXPECT_DOUBLE_EQ(h.rxRate, 1.0);
}

TEST(BandwidthHistories, KeepsInterfacesThatDisappearInFirstSeenOrder) {
  BandwidthHistories histories;
  const std::vector<MonitoredInterface> first{{"if_9", "eth9", "if_9 (DMZ)"},
                                              {"if_8", "eth8", "if_8 (LAN)"}};
  histories.applyPoll(first, {});
  EXPECT_EQ(histories.keys(), (std::vector<std::string>{"if_9", "if_8"}));
  histories.applyPoll(kLan, {});
  EXPECT_EQ(histories.size(), 3u);
  EXPECT_EQ(histories.keys().back(), "if_1");
}

// The rate is the counter delta over the time between the two answers that gave the
// counters: a slow agent's late answer does not multiply the rate.
TEST(BandwidthHistories, RatesDivideByTheTimeBetweenTheAnswers) {
  using std::chrono::milliseconds;
  const std::chrono::system_clock::time_point start{std::chrono::seconds(1'700'000'000)};
  const struct {
    const char* what;
    milliseconds gap;
    double expectedKBs;
  } cases[] = {
      {"a second apart", milliseconds(1000), 984.0},
      {"answer delayed by 4 s", milliseconds(5000), 984.0},
      {"half a second apart", milliseconds(500), 984.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BandwidthHistories histories;
    histories.applyPoll(kLan, answer({sample("eth1", 1000, 1000)}), start);
    const double bytes = 984.0 * 1024 * (static_cast<double>(c.gap.count()) / 1000);
    histories.applyPoll(kLan, answer({sample("eth1", 1000 + bytes, 1000)}), start + c.gap);
    EXPECT_NEAR(histories.at("if_1").rxRate, c.expectedKBs, 0.01);
  }
  // A poll without counters in between: the next rate spans both intervals.
  BandwidthHistories histories;
  histories.applyPoll(kLan, answer({sample("eth1", 1000, 1000)}), start);
  histories.applyPoll(kLan, {}, start + milliseconds(1000));
  histories.applyPoll(kLan, answer({sample("eth1", 1000 + 2048, 1000)}),
                      start + milliseconds(2000));
  EXPECT_DOUBLE_EQ(histories.at("if_1").rxRate, 1.0);
  // A clock that went back counts as a second.
  histories.applyPoll(kLan, answer({sample("eth1", 1000 + 3072, 1000)}), start);
  EXPECT_DOUBLE_EQ(histories.at("if_1").rxRate, 1.0);
}

TEST(FindSample, ExactMatchesBeforeTheVlanSuffix) {
  const auto samples = readBandwidthSamples(
      answer({sample("eth0.10", 1, 1), sample("eth0.20", 2, 2), sample("vlan_1714550400102", 3, 3),
              sample("br0", 4, 4), json("not an object")}));
  ASSERT_EQ(samples.size(), 4u);
  auto device = [&](MonitoredInterface ifc) {
    const BandwidthSample* s = findSample(samples, ifc);
    return s ? s->device : std::string("none");
  };
  // A key that merely contains 10 or 20 (a time stamp) is not a VLAN 10 or 20.
  EXPECT_EQ(device({"if_1714550400101", "br0", ""}), "br0");
  EXPECT_EQ(device({"if_1710200400555", "eth9", ""}), "none");
  // The exact key wins over a suffix match listed earlier.
  EXPECT_EQ(device({"vlan_1714550400102", "vlan_1714550400102", ""}), "vlan_1714550400102");
  EXPECT_EQ(device({"vlan10", "vlan10", ""}), "eth0.10");
  EXPECT_EQ(device({"vlan20", "vlan20", ""}), "eth0.20");
}

TEST(ReadBandwidthSamples, DeviceAsTextAndCountersTruncated) {
  const auto samples = readBandwidthSamples(
      answer({{{"device", 7}, {"rx_bytes", 12.9}}, {{"device", "x"}, {"tx_bytes", "12"}}}));
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].device, "7");
  EXPECT_EQ(samples[0].rxBytes, 12);
  EXPECT_EQ(samples[0].txBytes, 0);  // absent
  EXPECT_EQ(samples[1].txBytes, 0);  // not a number
}

TEST(MonitoredInterfaces, NoneWithoutADocumentOrWithoutInterfaces) {
  EXPECT_TRUE(monitoredInterfaces(std::nullopt).empty());
  EXPECT_TRUE(monitoredInterfaces(ConfigModel{}).empty());
}

TEST(MonitoredInterfaces, LabelsFromTheDocument) {
  currentLanguage = AppLanguage::en;
  ConfigModel document;
  document = document.copyWith(
      {.interfaces = ImmutableList<InterfaceModel>{{.id = "if_1", .device = "eth0", .zone = "WAN"},
                                                   {.id = "if_2", .device = "", .zone = ""}}});
  EXPECT_EQ(monitoredInterfaces(document),
            (std::vector<MonitoredInterface>{{"if_1", "eth0", "if_1 (WAN)"},
                                             {"if_2", "if_2", "if_2 (Unconfigured)"}}));
  currentLanguage = AppLanguage::sv;
}

TEST(SystemCards, TextsAndDiskColour) {
  const std::optional<json> status =
      json{{"hostname", "fw1"},       {"cpu", 12.345},
           {"cpu_cores", 4},          {"disk", 75.0},
           {"reboot_required", true}, {"reboot_required_pkgs", {"linux-image", "", 3}}};
  EXPECT_EQ(statusText(status, "hostname"), "fw1");
  EXPECT_EQ(statusText(status, "cpu_cores"), "4");
  EXPECT_EQ(statusText(status, "uptime"), "—");
  EXPECT_EQ(statusText(std::nullopt, "hostname"), "—");
  EXPECT_EQ(statusPercent(status, "cpu"), "12.3%");
  EXPECT_EQ(statusPercent(status, "memory"), "—");
  EXPECT_TRUE(rebootRequired(status));
  EXPECT_FALSE(rebootRequired(json{{"reboot_required", "true"}}));
  EXPECT_EQ(rebootPackages(status), (std::vector<std::string>{"linux-image", "3"}));
  for (AppThemeMode mode : {AppThemeMode::dark, AppThemeMode::light}) {
    const Palette& p = Palette::of(mode);
    EXPECT_EQ(diskColor(std::nullopt, p), p.info);
    EXPECT_EQ(diskColor(74.9, p), p.info);
    EXPECT_EQ(diskColor(75.0, p), p.warn);
    EXPECT_EQ(diskColor(90.0, p), p.danger);
  }
}

}  // namespace
}  // namespace velmora
