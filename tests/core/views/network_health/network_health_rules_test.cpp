// Network health: the number and uptime formats, increases and rates between two
// snapshots, the reboot rule, the cells' texts and colour roles, and every summary line.
#include "app/core/views/network_health/network_health_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

using nlohmann::json;

class NetworkHealthRules : public ::testing::Test {
 protected:
  NetworkHealthRules() { currentLanguage = AppLanguage::en; }
  ~NetworkHealthRules() override { currentLanguage = AppLanguage::sv; }
  const TimeZone utc = TimeZone::utc();
};

json iface(json counters) {
  json base = {{"device", "lan0"}, {"name", "LAN"}, {"zone", "LAN"}, {"oper_state", "up"}};
  base.update(counters);
  return base;
}

json snapshot(const char* at, json interfaces, json extra = json::object()) {
  json s = {{"uptime_seconds", 1000}, {"collected_at", at}, {"interfaces", interfaces}};
  s.update(extra);
  return s;
}

TEST_F(NetworkHealthRules, NumberAndUptimeFormats) {
  const struct {
    std::int64_t n;
    const char* text;
  } numbers[] = {{0, "0"},           {9999, "9999"},       {10000, "10.0 k"}, {999999, "1000.0 k"},
                 {1500000, "1.5 M"}, {2000000000, "2.0 G"}};
  for (const auto& c : numbers)
    EXPECT_EQ(formatHealthNumber(c.n), c.text) << c.n;
  EXPECT_EQ(formatUptime(3 * 86400 + 4 * 3600 + 59), "3d 4h");
  EXPECT_EQ(formatUptime(5 * 3600 + 12 * 60), "5h 12m");
  EXPECT_EQ(formatUptime(42 * 60 + 30), "42m");
  EXPECT_EQ(formatClock("2025-03-09T07:05:03Z", utc), "07:05:03");
  EXPECT_EQ(formatClock("not a time", utc), "");
}

TEST_F(NetworkHealthRules, CountersAreIntegersWhateverTheAgentSends) {
  const json o = {{"a", 12.9}, {"b", "7"}, {"c", nullptr}, {"d", -3}, {"e", 1e300}};
  EXPECT_EQ(counterOf(o, "a"), 12);
  EXPECT_EQ(counterOf(o, "b"), 0);
  EXPECT_EQ(counterOf(o, "c"), 0);
  EXPECT_EQ(counterOf(o, "d"), -3);
  EXPECT_EQ(counterOf(o, "e"), 0);
  EXPECT_EQ(counterOf(o, "missing"), 0);
  EXPECT_EQ(counterOf(json::array(), "a"), 0);
}

TEST_F(NetworkHealthRules, ARebootDropsThePreviousSnapshot) {
  HealthSnapshots s;
  s.accept({{"uptime_seconds", 100}});
  EXPECT_FALSE(s.previous);
  s.accept({{"uptime_seconds", 110}});
  ASSERT_TRUE(s.previous);
  EXPECT_EQ(counterOf(*s.previous, "uptime_seconds"), 100);
  s.accept({{"uptime_seconds", 5}});  // rebooted
  EXPECT_FALSE(s.previous);
  EXPECT_EQ(counterOf(*s.current, "uptime_seconds"), 5);
}

TEST_F(NetworkHealthRules, FirstSnapshotShowsDashesAndTheFirstOkText) {
  const json now = snapshot("2025-03-09T07:00:10Z", json::array({iface({{"rx_errors", 4}})}));
  const auto cells = interfaceCells(interfacesOf(now)[0][0], nullptr, std::nullopt);
  for (const HealthCell& cell : cells)
    EXPECT_EQ(cell.value, "–") << cell.label;
  EXPECT_EQ(cells[3].sub, "total 4");
  EXPECT_TRUE(healthProblems(now, nullptr, utc).empty());
  EXPECT_EQ(healthOkText(false), "No known problems. Increases are shown from the next refresh.");
}

TEST_F(NetworkHealthRules, InterfaceCellsAndBadges) {
  const json before = iface({{"rx_packets", 1000},
                             {"multicast", 0},
                             {"rx_errors", 10},
                             {"tx_errors", 3},
                             {"rx_dropped", 5}});
  json now = iface({{"rx_packets", 2004},
                    {"multicast", 0},
                    {"rx_errors", 15},
                    {"tx_errors", 3},
                    {"rx_dropped", 4},
                    {"virtual", true},
                    {"vlan_id", 20},
                    {"speed_mbps", 1000},
                    {"duplex", "half"}});
  const auto cells = interfaceCells(now, &before, 10.0);
  ASSERT_EQ(cells.size(), 6u);       // a virtual NIC has no physical error counters
  EXPECT_EQ(cells[0].value, "100");  // 1004 packets over 10 s, rounded
  EXPECT_EQ(cells[2].value, "–");    // no multicast total
  EXPECT_EQ(cells[3], (HealthCell{"Errors", "+5", Tone::danger, true, "total 18"}));
  EXPECT_EQ(cells[4].value, "–");  // rx_dropped went down
  EXPECT_EQ(cells[5], (HealthCell{"Queue overruns", "+0", Tone::text, false, "total 0"}));
  EXPECT_EQ(interfaceCells(iface(json::object()), nullptr, std::nullopt).size(), 9u);
  EXPECT_EQ(rateCell("x", now, &before, "rx_packets", 0.0).value, "–");

  EXPECT_EQ(interfaceLabel(now), "LAN (lan0)");
  EXPECT_EQ(interfaceLabel(json{{"device", "eth0"}, {"name", "eth0"}}), "eth0");
  EXPECT_EQ(interfaceLabel(json{{"device", "eth0"}}), "eth0");
  EXPECT_EQ(interfaceBadges(now),
            (std::vector<HealthBadge>{{"up", Tone::ok},
                                      {"LAN", Tone::accent},
                                      {"VLAN 20", Tone::info},
                                      {"virtual", Tone::muted},
                                      {"1000 Mbit half duplex", Tone::caution}}));
  EXPECT_EQ(interfaceBadges(json{{"device", "x"}}),
            (std::vector<HealthBadge>{{"?", Tone::danger}}));
}

TEST_F(NetworkHealthRules, RetransmissionAndConntrackThresholds) {
  auto tcp = [](int out, int retrans) {
    return json{{"tcp", {{"out_segs", out}, {"retrans_segs", retrans}}}};
  };
  const json base = tcp(1000, 10);
  EXPECT_FALSE(intervalRetransPercent(tcp(1049, 11), &base));  // 49 segments: unknown
  ASSERT_TRUE(intervalRetransPercent(tcp(1050, 11), &base));
  EXPECT_DOUBLE_EQ(*intervalRetransPercent(tcp(1050, 11), &base), 2.0);
  EXPECT_DOUBLE_EQ(*bootRetransPercent(base), 1.0);
  EXPECT_FALSE(bootRetransPercent(tcp(0, 0)));
  const auto cells = tcpCells(tcp(1050, 11), &base);
  EXPECT_EQ(cells[0].value, "2.00 %");
  EXPECT_EQ(cells[0].tone, Tone::caution);
  EXPECT_EQ(cells[1].value, "1.05 %");
  EXPECT_EQ(cells[1].sub, "11 / 1050");
  EXPECT_EQ(tcpCells(tcp(0, 0), nullptr)[1].value, "–");

  auto ct = [](int count, int max) {
    return json{{"conntrack", {{"count", count}, {"max", max}}}};
  };
  EXPECT_EQ(kernelCells(ct(800, 1000), nullptr)[2],
            (HealthCell{"Conntrack", "80.0 %", Tone::caution, false, "800 / 1000"}));
  EXPECT_EQ(kernelCells(ct(799, 1000), nullptr)[2].tone, Tone::text);
  EXPECT_EQ(conntrackPercent(ct(5, 0)), 0.0);
  EXPECT_TRUE(idsCells(json::object(), nullptr).empty());
  EXPECT_EQ(idsCells(json{{"suricata", {{"kernel_drops", 3}}}}, nullptr).size(), 4u);
}

TEST_F(NetworkHealthRules, SummaryLinesInTheirOrder) {
  json before = snapshot(
      "2025-03-09T07:00:00Z",
      json::array(
          {iface({{"rx_errors", 10}, {"tx_errors", 3}, {"rx_dropped", 1}, {"multicast", 100}}),
           iface({{"device", "wan0"}, {"name", ""}, {"multicast", 100}})}),
      {{"tcp", {{"out_segs", 1000}, {"retrans_segs", 10}}},
       {"softnet", {{"dropped", 1}}},
       {"suricata", {{"kernel_drops", 0}}}});
  json now = snapshot(
      "2025-03-09T07:00:10Z",
      json::array(
          {iface({{"rx_errors", 15},
                  {"tx_errors", 3},
                  {"rx_dropped", 3},
                  {"duplex", "half"},
                  {"multicast", 5100}}),
           iface({{"device", "wan0"}, {"name", ""}, {"oper_state", "down"}, {"multicast", 5090}}),
           iface({{"device", "spare"}, {"name", ""}, {"zone", ""}, {"oper_state", "down"}})}),
      {{"tcp", {{"out_segs", 1050}, {"retrans_segs", 11}}},
       {"softnet", {{"dropped", 4}}},
       {"conntrack", {{"count", 800}, {"max", 1000}}},
       {"suricata", {{"kernel_drops", 7}}},
       {"arp_conflicts", json::array({{{"ip", "10.0.0.5"}, {"alternating", true}},
                                      {{"ip", "10.0.0.6"}, {"alternating", false}}})}});
  const std::vector<ProblemLine> expected = {
      {"5 new errors on LAN (lan0)", Tone::danger},
      {"2 new dropped packets on LAN (lan0)", Tone::caution},
      {"LAN (lan0) is running half duplex, which causes collisions. Check autonegotiation with "
       "the switch.",
       Tone::caution},
      {"500 broadcast/multicast per second on LAN (lan0), possible loop or broadcast storm",
       Tone::danger},
      {"wan0 is down", Tone::danger},  // 499 per second: no storm; "spare" has no zone
      {"High TCP retransmission rate: 2.0 %", Tone::caution},
      {"The kernel dropped 3 packets (receive queue full)", Tone::danger},
      {"The conntrack table is over 80 % full", Tone::caution},
      {"The IDS could not keep up with 7 packets", Tone::caution},
      {"IP conflict: 10.0.0.5 is switching between several MAC addresses", Tone::danger},
  };
  EXPECT_EQ(healthProblems(now, &before, utc), expected);
  EXPECT_EQ(healthOkText(true),
            "No errors, drops, retransmission problems or IP conflicts right now.");
}

}  // namespace
}  // namespace velmora
