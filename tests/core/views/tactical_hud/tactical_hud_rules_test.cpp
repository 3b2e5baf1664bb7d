// The HUD's rules: the integrity score and its colours, subsystem states, bar labels and
// segments, the warp factor and star speed, the star field's motion, the total volume,
// the log ticker, the device ranking and the radar's blips.
#include "app/core/views/tactical_hud/tactical_hud_rules.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"

namespace velmora {
namespace {

class HudRules : public ::testing::Test {
 protected:
  HudRules() { currentLanguage = AppLanguage::en; }
  ~HudRules() override { currentLanguage = AppLanguage::sv; }
};

TEST_F(HudRules, IntegrityScoreFromFaultsCpuAndMemory) {
  const struct {
    const char* status;
    int score;
  } cases[] = {
      {"null", 100},                                                // no status at all
      {"{}", 100},                                                  // nothing known
      {R"({"cpu": 85, "memory": 90})", 100},                        // at the limits
      {R"({"cpu": 95, "degraded_backends": ["ids", "dns"]})", 35},  // 100 - 50 - 15
      {R"({"cpu_percent": 95})", 85},                               // the other key
      {R"({"cpu": 10, "cpu_percent": 95})", 100},                   // "cpu" first
      {R"({"mem_percent": 100})", 85},                              // memory above 90
      {R"({"memory": 90.3})", 100},                                 // 99.55 rounds up
      {R"({"memory": 91})", 99},                                    // 98.5 rounds up
      {R"({"degraded_backends": ["a", "b", "c", "d", "e"]})", 0},   // clamped
      {R"({"cpu": "95", "degraded_backends": "ids"})", 100},        // wrong types
  };
  for (const auto& c : cases) {
    const nlohmann::json status = nlohmann::json::parse(c.status);
    EXPECT_EQ(integrityScore(IntegrityInputs::of(status.is_null() ? nullptr : &status)), c.score)
        << c.status;
  }
}

TEST_F(HudRules, GaugeAndScoreColours) {
  const Palette& dark = Palette::of(AppThemeMode::dark);
  const Palette& light = Palette::of(AppThemeMode::light);
  EXPECT_EQ(gaugeColor(100, dark), dark.accent);
  EXPECT_EQ(gaugeColor(91, dark), dark.accent);
  EXPECT_EQ(gaugeColor(90, dark), dark.warn);
  EXPECT_EQ(gaugeColor(71, dark), dark.warn);
  EXPECT_EQ(gaugeColor(70, dark), dark.danger);
  EXPECT_EQ(gaugeColor(35, light), Color{0xffb3261e});
  EXPECT_EQ(scoreTone(91), Tone::ok);
  EXPECT_EQ(scoreTone(90), Tone::warn);
  EXPECT_EQ(operationalStatusText(0), "OPERATIONAL STATUS");
  EXPECT_EQ(operationalStatusText(2), "OPERATIONAL STATUS (2 FAULTS)");
}

TEST_F(HudRules, SubsystemStatesFollowTheRunningDocument) {
  EXPECT_EQ(idsState(nullptr), SubsystemState::unknown);
  ConfigModel none;
  EXPECT_EQ(idsState(&none), SubsystemState::disabled);
  EXPECT_EQ(dnsState(&none), SubsystemState::disabled);
  ConfigModel on = none.copyWith({.dns = share(DNSConfigModel{}.copyWith({.enabled = true})),
                                  .ids = share(IDSConfigModel{}.copyWith({.enabled = true}))});
  EXPECT_EQ(idsState(&on), SubsystemState::active);
  EXPECT_EQ(dnsState(&on), SubsystemState::active);
  ConfigModel off = none.copyWith({.ids = share(IDSConfigModel{})});
  EXPECT_EQ(idsState(&off), SubsystemState::disabled);
  EXPECT_EQ(subsystemStateText(SubsystemState::active), "ACTIVE");
  EXPECT_EQ(subsystemStateTone(SubsystemState::active), Tone::accent);
  EXPECT_EQ(subsystemStateText(SubsystemState::unknown), "UNKNOWN");
  EXPECT_EQ(subsystemStateTone(SubsystemState::disabled), Tone::faint);
}

TEST_F(HudRules, BarLabelsValuesAndSegments) {
  const nlohmann::json status = {{"cpu_cores", 4}, {"memory_total_gb", 7.5}};
  EXPECT_EQ(cpuBarLabel(&status), "CPU REACTOR CORE (4 CORES)");
  EXPECT_EQ(memoryBarLabel(&status), "PLASMA MEMORY (7.5 GB)");
  const nlohmann::json whole = {{"memory_total_gb", 16}};
  EXPECT_EQ(memoryBarLabel(&whole), "PLASMA MEMORY (16 GB)");
  EXPECT_EQ(cpuBarLabel(nullptr), "CPU REACTOR CORE");
  EXPECT_EQ(memoryBarLabel(nullptr), "PLASMA MEMORY LOAD");
  EXPECT_EQ(percentText(0), "0.0%");
  EXPECT_EQ(percentText(12.34), "12.3%");
  const struct {
    double fraction;
    int lit;
  } cases[] = {{0, 0},  {0.03, 0}, {0.032, 1}, {0.5, 8}, {0.97, 16},
               {1, 16}, {1.5, 16}, {-0.2, 0},  {NAN, 0}, {0.9375, 15}};
  for (const auto& c : cases)
    EXPECT_EQ(litSegments(c.fraction), c.lit) << c.fraction;
}

TEST_F(HudRules, WarpFactorAndStarSpeedFollowTheReceiveRate) {
  const struct {
    double bps;
    const char* text;
    double speed;
  } cases[] = {
      {0, "STELLAR DRIFT (IDLE)", 0.0025},
      {999, "STELLAR DRIFT (IDLE)", 0.0025 + 0.999 / 50 * 0.0025},
      {1e3, "SUB-LIGHT CRUISE (0.2c)", 0.0025 + 1.0 / 50 * 0.0025},
      {50e3, "IMPULSE DRIVE (0.7c)", 0.005},
      {1e6, "WARP VECTOR (WARP 1.8)", 0.012},
      {10e6, "WARP FLIGHT (WARP 4.5)", 0.012 + 9.0 / 19 * 0.028},
      {20e6, "WARP FLIGHT (WARP 4.5)", 0.04},
      {50e6, "WARP SPEED (WARP 8.2)", 0.04 + 30.0 / 80 * 0.04},
      {100e6, "WARP SPEED (WARP 8.2)", 0.08},
      {300e6, "HYPERSPACE (WARP 9.9)", 0.088},
      {10e9, "HYPERSPACE (WARP 9.9)", 0.14},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warpFactorText(c.bps), c.text) << c.bps;
    EXPECT_NEAR(starSpeed(c.bps), c.speed, 1e-12) << c.bps;
  }
}

TEST_F(HudRules, StarsStayInTheirRangesAndAreRebornFarAway) {
  StarField field;
  ASSERT_EQ(field.stars().size(), kStarCount);
  for (const WarpStar& s : field.stars()) {
    EXPECT_GE(s.x, -1);
    EXPECT_LT(s.x, 1);
    EXPECT_GT(s.z, 0.0499);
    EXPECT_LE(s.z, 1);
    EXPECT_GE(s.size, 0.6);
    EXPECT_LE(s.size, 2.1);
  }
  // Seeded: a second field starts the same.
  EXPECT_EQ(StarField().stars().front().x, field.stars().front().x);
  const WarpStar* first = &field.stars().front();
  for (int frame = 0; frame < 600; ++frame) {
    field.step(0.14);
    for (const WarpStar& s : field.stars()) {
      ASSERT_GT(s.z, 0.015);
      ASSERT_LE(s.z, 1);
    }
  }
  EXPECT_EQ(field.stars().size(), kStarCount);
  EXPECT_EQ(&field.stars().front(), first);  // updated in place
  const ScreenPoint centre = projectStar(0, 0, 0.5, 200, 100);
  EXPECT_DOUBLE_EQ(centre.x, 100);
  EXPECT_DOUBLE_EQ(centre.y, 50);
  const ScreenPoint edge = projectStar(0.5, -0.5, 0.5, 200, 100);
  EXPECT_DOUBLE_EQ(edge.x, 0.55 * 200 + 100);
  EXPECT_DOUBLE_EQ(edge.y, -0.55 * 100 + 50);
}

TEST_F(HudRules, TotalVolume) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1.0 kB"},
               {1536, "1.5 kB"},
               {1048576, "1.0 MB"},
               {1073741824, "1.0 GB"},
               {5LL * 1073741824 / 2, "2.5 GB"}};
  for (const auto& c : cases)
    EXPECT_EQ(totalVolumeText(c.bytes), c.text) << c.bytes;
}

FirewallLogModel entry(std::string action, std::string src, std::int64_t srcPort = 0) {
  FirewallLogModel e;
  e.action = std::move(action);
  e.srcIp = std::move(src);
  e.srcPort = srcPort;
  e.dstIp = "10.0.0.1";
  return e;
}

TEST_F(HudRules, TickerShowsNewestDenialsFirst) {
  auto quiet = tickerLines({}, true);
  ASSERT_EQ(quiet.size(), 1u);
  EXPECT_EQ(quiet[0].tag, "[QUIET]");
  EXPECT_EQ(quiet[0].text, "Reading the firewall log…");
  EXPECT_EQ(tickerLines({}, false)[0].text, "No logged decisions in the last 15 minutes");

  FirewallLogModel full = entry("deny", "203.0.113.9", 51515);
  full.dstPort = 22;
  full.protocol = "tcp";
  full.inIface = "eth0";
  full.policyName = "Block SSH";
  auto lines = tickerLines({entry("accept", "1.1.1.1"), full, entry("deny", "2.2.2.2")}, false);
  ASSERT_EQ(lines.size(), 2u);  // the accepted one is left out
  EXPECT_EQ(lines[0].tag, "[BLOCKED]");
  EXPECT_EQ(lines[0].tagTone, Tone::danger);
  EXPECT_EQ(lines[0].text, "2.2.2.2 → 10.0.0.1");
  EXPECT_EQ(lines[1].text, "203.0.113.9:51515 → 10.0.0.1:22  TCP · eth0 · Block SSH");

  // Only accepted (and "drop", which is not "deny"): all of them, as allowed.
  lines = tickerLines({entry("accept", "1.1.1.1"), entry("drop", "3.3.3.3")}, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "3.3.3.3 → 10.0.0.1");
  EXPECT_EQ(lines[0].tag, "[ALLOWED]");
  EXPECT_EQ(lines[0].tagTone, Tone::ok);
  EXPECT_EQ(lines[1].tag, "[ALLOWED]");

  std::vector<FirewallLogModel> many;
  for (int i = 0; i < 20; ++i)
    many.push_back(entry("deny", "10.1.1." + std::to_string(i)));
  lines = tickerLines(many, false);
  ASSERT_EQ(lines.size(), kTickerLines);
  EXPECT_EQ(lines[0].text, "10.1.1.19 → 10.0.0.1");
}

DeviceStatModel device(std::string ip, std::int64_t rx, std::int64_t tx, bool online) {
  DeviceStatModel d;
  d.ip = std::move(ip);
  d.rxBps = rx;
  d.txBps = tx;
  d.online = online;
  return d;
}

TEST_F(HudRules, RankingRadarAndTargetLine) {
  DashboardDataModel data;
  data.devices = {device("10.0.0.1", 10, 0, true), device("10.0.0.2", 5, 50, false),
                  device("10.0.0.3", 0, 10, true)};
  const auto ranked = deviceRanking(data);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].ip, "10.0.0.2");
  EXPECT_EQ(ranked[1].ip, "10.0.0.1");  // equal rates keep the agent's order
  EXPECT_EQ(ranked[2].ip, "10.0.0.3");
  EXPECT_EQ(onlineCount(data), 2u);

  const RadarBlip one = radarBlip(0, 1);
  EXPECT_DOUBLE_EQ(one.angle, 0.3);
  EXPECT_DOUBLE_EQ(one.distance, 0.35);
  const RadarBlip fifth = radarBlip(4, 12);
  EXPECT_DOUBLE_EQ(fifth.angle, 2 * std::numbers::pi * 4 / 12 + 0.3);
  EXPECT_DOUBLE_EQ(fifth.distance, 0.6);
  EXPECT_DOUBLE_EQ(radarBlip(2, 3).distance, 0.85);
  EXPECT_DOUBLE_EQ(radarBlip(0, 0).angle, 0.3);

  EXPECT_EQ(radarTargetText(nullptr, 3), "RADAR TARGET: SECTOR AUTO-SCAN (3 NODES)");
  DeviceStatModel named = device("10.0.0.9", 0, 0, true);
  EXPECT_EQ(radarTargetText(&named, 3), "TARGET: 10.0.0.9 (10.0.0.9)");
  named.hostname = "nas";
  EXPECT_EQ(radarTargetText(&named, 3), "TARGET: nas (10.0.0.9)");

  EXPECT_FALSE(panelsSideBySide(899));
  EXPECT_TRUE(panelsSideBySide(900));
}

// A read that failed shows as "no data", never as zeros or as a quiet log.
TEST_F(HudRules, MissingDataIsSaidNotZeroed) {
  const struct {
    HudGaps gaps;
    const char* line;
  } cases[] = {
      {{}, ""},
      {{.devices = true}, "NO DATA FROM THE FIREWALL: DEVICES"},
      {{.devices = true, .log = true}, "NO DATA FROM THE FIREWALL: DEVICES · FIREWALL LOG"},
      {{.devices = true, .status = true, .log = true},
       "NO DATA FROM THE FIREWALL: DEVICES · SYSTEM STATUS · FIREWALL LOG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hudGapsText(c.gaps), c.line);
    EXPECT_EQ(c.gaps.any(), *c.line != '\0');
  }
  EXPECT_EQ(scoreText(87), "87%");
  EXPECT_EQ(scoreText(std::nullopt), "NO DATA");
  EXPECT_EQ(radarTargetText(nullptr, std::nullopt), "RADAR TARGET: NO DEVICE DATA");
  EXPECT_EQ(radarTargetText(nullptr, 0), "RADAR TARGET: SECTOR AUTO-SCAN (0 NODES)");

  const auto failed = tickerLines({}, false, true);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].tag, "[NO DATA]");
  EXPECT_EQ(failed[0].tagTone, Tone::warn);
  EXPECT_EQ(failed[0].text, "The firewall log could not be read");
  // Still reading: no failure is told yet; entries kept from before are shown.
  EXPECT_EQ(tickerLines({}, true, true)[0].tag, "[QUIET]");
  EXPECT_EQ(tickerLines({entry("deny", "2.2.2.2")}, false, true)[0].tag, "[BLOCKED]");
}

}  // namespace
}  // namespace velmora
