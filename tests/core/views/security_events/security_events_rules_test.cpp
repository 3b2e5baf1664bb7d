// The security events view's rules: what a poll asks for, the display order, the time
// windows for both time stamp forms, the filter, the count line, and what each save of the
// IDS settings card stores.
#include "app/core/views/security_events/security_events_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

SecurityEventModel alert(const nlohmann::json& j) {
  auto a = SecurityEventModel::fromJson(j);
  EXPECT_TRUE(a) << j;
  return a ? *a : SecurityEventModel{};
}

ConfigModel document(const nlohmann::json& j) {
  std::string why;
  auto d = ConfigModel::fromJson(j, &why);
  EXPECT_TRUE(d) << why;
  return d ? *d : ConfigModel{};
}

const TimeZone kZone = TimeZone::fixedOffset(std::chrono::hours(1));

ServerTime at(int year, int month, int day, int hour, int minute, int second = 0) {
  return *kZone.fromFields(year, month, day, hour, minute, second, 0);
}

TEST(SecurityPolls, AskForTheSourcesLimitAndTheSeverityTheFilterSends) {
  EXPECT_EQ(alertLimit(kLiveSource), 1000);
  EXPECT_EQ(alertLimit(kHistorySource), 2000);
  AlertFilter f;
  EXPECT_EQ(requestedSeverity(f), "");
  f.severity = "2";
  EXPECT_EQ(requestedSeverity(f), "2");
  f.blockingOnly = true;
  EXPECT_EQ(requestedSeverity(f), "blocking");
}

TEST(SecurityPolls, LiveShowsTheNewestFirstAndHistoryKeepsTheAgentsOrder) {
  std::vector<SecurityEventModel> answer = {alert({{"sid", 1}}), alert({{"sid", 2}}),
                                            alert({{"sid", 3}})};
  auto live = displayOrder(answer, kLiveSource);
  auto history = displayOrder(answer, kHistorySource);
  EXPECT_EQ((std::vector<std::int64_t>{live[0].sid, live[1].sid, live[2].sid}),
            (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ((std::vector<std::int64_t>{history[0].sid, history[1].sid, history[2].sid}),
            (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(SecurityTimeWindow, ReadsBothTimeStampForms) {
  // The history's form is local time; the stream's carries its offset, written without a
  // colon.
  EXPECT_EQ(alertTime("01/15/2026-10:00:00.123456", kZone), at(2026, 1, 15, 10, 0));
  EXPECT_EQ(alertTime("2026-01-15T10:00:00.000000+0100", kZone), at(2026, 1, 15, 10, 0));
  EXPECT_EQ(alertTime("2026-01-15T09:00:00Z", kZone), at(2026, 1, 15, 10, 0));
  // Unreadable parts of the history form take their stand-ins.
  EXPECT_EQ(alertTime("xx/yy/zzzz-aa:bb:cc.dddd", kZone), at(2026, 1, 1, 0, 0));
  EXPECT_EQ(alertTime("03/09/2025-08:05:07", kZone), at(2025, 3, 9, 8, 5, 7));
  for (const char* unreadable :
       {"", "01/15/26-10:00", "not a time stamp at all", "01/15-2026:10:00:00.1",
        "2026-01-15T99:00:00", "13/40/2026-10:00:00.123"}) {
    EXPECT_FALSE(alertTime(unreadable, kZone)) << unreadable;
  }
}

TEST(SecurityTimeWindow, WindowsMeasureBackFromNow) {
  const auto a = alert({{"timestamp", "01/15/2026-10:00:00.123456"}});
  const struct {
    ServerTime now;
    const char* window;
    bool passes;
  } cases[] = {
      {at(2026, 1, 15, 10, 10), "15m", true}, {at(2026, 1, 15, 10, 10), "1h", true},
      {at(2026, 1, 15, 10, 10), "7d", true},  {at(2026, 1, 15, 10, 20), "15m", false},
      {at(2026, 1, 15, 10, 20), "1h", true},  {at(2026, 1, 15, 16, 0), "6h", true},
      {at(2026, 1, 15, 16, 1), "6h", false},  {at(2026, 1, 16, 10, 1), "24h", false},
      {at(2026, 1, 22, 10, 0), "7d", true},   {at(2026, 1, 22, 10, 1), "7d", false},
      {at(2030, 1, 1, 0, 0), "ALL", true},    {at(2026, 1, 15, 9, 0), "15m", true},  // future
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inTimeWindow(a, c.window, c.now, kZone), c.passes) << c.window;
  }
  // An alert whose time cannot be read is never hidden by a window.
  EXPECT_TRUE(inTimeWindow(alert({{"timestamp", "garbled"}}), "15m", at(2030, 1, 1, 0, 0), kZone));
  EXPECT_TRUE(inTimeWindow(alert(nlohmann::json::object()), "15m", at(2030, 1, 1, 0, 0), kZone));
}

class SecurityFilterTest : public ::testing::Test {
 protected:
  std::vector<std::int64_t> sids(const AlertFilter& f) {
    std::vector<std::int64_t> out;
    for (std::size_t i : shownAlerts(alerts, f, now, kZone))
      out.push_back(alerts[i].sid);
    return out;
  }
  ServerTime now = at(2026, 1, 15, 12, 0);
  std::vector<SecurityEventModel> alerts = {
      alert({{"sid", 1},
             {"severity", 1},
             {"timestamp", "2026-01-15T11:55:00+0100"},
             {"signature", "ET EXPLOIT Log4j"},
             {"category", "Attempted Administrator Privilege Gain"},
             {"src_ip", "203.0.113.7"},
             {"src_port", 443},
             {"dst_ip", "192.168.1.10"},
             {"dst_port", 8080},
             {"protocol", "TCP"}}),
      alert({{"sid", 2},
             {"severity", 2},
             {"timestamp", "01/15/2026-11:00:00.5"},
             {"signature", "ET SCAN Potential SSH Scan"},
             {"category", "Attempted Information Leak"},
             {"src_ip", "198.51.100.4"},
             {"src_port", 51000},
             {"dst_ip", "192.168.1.1"},
             {"dst_port", 22},
             {"protocol", "TCP"}}),
      alert({{"sid", 3},
             {"timestamp", "01/10/2026-11:00:00.5"},
             {"signature", "SURICATA Ethertype unknown"},
             {"category", "Generic Protocol Command Decode"}}),
  };
};

TEST_F(SecurityFilterTest, EachFilterKeepsItsAlertsInOrder) {
  auto with = [](auto set) {
    AlertFilter f;
    set(f);
    return f;
  };
  const struct {
    const char* what;
    AlertFilter filter;
    std::vector<std::int64_t> shown;
  } cases[] = {
      {"nothing", {}, {1, 2, 3}},
      {"blocking only", with([](AlertFilter& f) { f.blockingOnly = true; }), {1, 2}},
      {"severity 2", with([](AlertFilter& f) { f.severity = "2"; }), {2}},
      {"severity 3", with([](AlertFilter& f) { f.severity = "3"; }), {3}},
      {"severity 3 and blocking",
       with([](AlertFilter& f) {
         f.severity = "3";
         f.blockingOnly = true;
       }),
       {}},
      {"15 minutes", with([](AlertFilter& f) { f.window = "15m"; }), {1}},
      {"1 hour", with([](AlertFilter& f) { f.window = "1h"; }), {1, 2}},
      {"signature, any case, trimmed",
       with([](AlertFilter& f) { f.signature = "  ssh SCAN "; }),
       {2}},
      {"source port", with([](AlertFilter& f) { f.source = ":443"; }), {1}},
      {"destination port", with([](AlertFilter& f) { f.destination = ":22"; }), {2}},
      {"an alert without addresses shows ':0'", with([](AlertFilter& f) { f.source = ":0"; }), {3}},
      {"category", with([](AlertFilter& f) { f.category = "decode"; }), {3}},
      {"protocol", with([](AlertFilter& f) { f.protocol = "tcp"; }), {1, 2}},
      {"time text", with([](AlertFilter& f) { f.time = "01/10"; }), {3}},
      {"blank texts", with([](AlertFilter& f) { f.signature = "   "; }), {1, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sids(c.filter), c.shown) << c.what;
  }
}

TEST_F(SecurityFilterTest, AFilterIsActiveForAnyNonDefaultSetting) {
  AlertFilter f;
  EXPECT_FALSE(filterActive(f));
  f.protocol = " \t";
  EXPECT_FALSE(filterActive(f));
  for (auto set : std::vector<void (*)(AlertFilter&)>{
           [](AlertFilter& f) { f.blockingOnly = true; }, [](AlertFilter& f) { f.window = "7d"; },
           [](AlertFilter& f) { f.severity = "1"; }, [](AlertFilter& f) { f.time = "x"; },
           [](AlertFilter& f) { f.signature = "x"; }, [](AlertFilter& f) { f.category = "x"; },
           [](AlertFilter& f) { f.source = "x"; }, [](AlertFilter& f) { f.destination = "x"; },
           [](AlertFilter& f) { f.protocol = "x"; }}) {
    AlertFilter g;
    set(g);
    EXPECT_TRUE(filterActive(g));
  }
}

TEST(SecurityTexts, CountsAddressesAndSeverities) {
  EXPECT_EQ(alertCountText(3, 40, true, kLiveSource), "3 av 40 larm (filtrerat)");
  EXPECT_EQ(alertCountText(40, 40, false, kLiveSource), "40 larm (realtidsström eve.json)");
  EXPECT_EQ(alertCountText(0, 0, false, kHistorySource), "0 larm (larmhistorik fast.log)");
  EXPECT_EQ(endpointText("10.0.0.1", 0), "10.0.0.1:0");
  EXPECT_EQ(endpointDetail("10.0.0.1", 0), "10.0.0.1");
  EXPECT_EQ(endpointDetail("10.0.0.1", 53), "10.0.0.1:53");
  EXPECT_STREQ(severityWordKey(1), "sec.hog");
  EXPECT_STREQ(severityWordKey(2), "sec.medel");
  EXPECT_STREQ(severityWordKey(3), "sec.lag");
  EXPECT_STREQ(severityWordKey(7), "sec.lag");
  // Without a "severity" key an alert is a 3, without the blocking shield.
  const auto plain = alert({{"signature", "x"}});
  EXPECT_EQ(plain.severity, 3);
  EXPECT_FALSE(blockingSeverity(plain.severity));
  EXPECT_TRUE(blockingSeverity(2));
  EXPECT_TRUE(decoderAlert(alert({{"category", "GENERIC Protocol Command Decode"}})));
  EXPECT_FALSE(decoderAlert(alert({{"category", "Misc Attack"}})));
}

// --- The IDS settings card ---------------------------------------------------------------

const nlohmann::json kInterfaces =
    nlohmann::json::array({{{"id", "if_1"}, {"device", "eth0"}, {"zone", "WAN"}},
                           {{"id", "if_2"}, {"device", "eth1"}, {"zone", "LAN"}}});
const nlohmann::json kObjects = nlohmann::json::array(
    {{{"id", "obj_a"}, {"name", "Servers"}}, {{"id", "obj_ips"}, {"name", "IPS - Auto block"}}});

TEST(IdsSettings, ChoicesStartFromTheSectionAndKeepWhatWasChosen) {
  // Without an "ids" section: no interface, the auto-block object by its name, severity 2.
  const ConfigModel bare = document({{"interfaces", kInterfaces}, {"objects", kObjects}});
  EXPECT_EQ(settledChoices(bare, {}), (IdsChoices{"", "obj_ips", 2}));
  const ConfigModel set = document(
      {{"interfaces", kInterfaces},
       {"objects", kObjects},
       {"ids",
        {{"interface", "eth1"}, {"auto_block_object_id", "obj_a"}, {"auto_block_severity", 0}}}});
  EXPECT_EQ(settledChoices(set, {}), (IdsChoices{"eth1", "obj_a", 2}));
  EXPECT_EQ(settledChoices(set, {"eth0", "obj_ips", 3}), (IdsChoices{"eth0", "obj_ips", 3}));
  EXPECT_EQ(interfaceOptions(set), (std::vector<std::pair<std::string, std::string>>{
                                       {"eth0", "eth0 (WAN)"}, {"eth1", "eth1 (LAN)"}}));
  EXPECT_EQ(objectOptions(set).back(),
            (std::pair<std::string, std::string>{"obj_ips", "IPS - Auto block"}));
}

TEST(IdsSettings, TheEnableSwitchNeedsAnInterfaceUnlessItIsOn) {
  const ConfigModel off = document({{"interfaces", kInterfaces}});
  EXPECT_FALSE(enableSwitchUsable(off, {}));
  EXPECT_FALSE(enableSwitchUsable(off, {"eth9", "", 2}));
  EXPECT_TRUE(enableSwitchUsable(off, {"eth1", "", 2}));
  const ConfigModel on = document({{"interfaces", kInterfaces}, {"ids", {{"enabled", true}}}});
  EXPECT_TRUE(enableSwitchUsable(on, {}));
}

TEST(IdsSettings, EachSaveWritesItsFields) {
  const ConfigModel doc = document({{"interfaces", kInterfaces},
                                    {"ids",
                                     {{"enabled", false},
                                      {"interface", "eth0"},
                                      {"auto_block", false},
                                      {"auto_block_object_id", "old"},
                                      {"auto_block_severity", 1}}}});
  const IDSConfigModel section = idsSectionOf(doc);
  const IdsChoices choices{"eth1", "obj_ips", 3};

  const IDSConfigModel enabled = withEnabled(section, true, choices);
  EXPECT_TRUE(enabled.enabled);
  EXPECT_EQ(enabled.interfaceDevice, "eth1");
  EXPECT_EQ(enabled.autoBlockObjectId, "old");  // the other choices wait for their save
  EXPECT_EQ(enabled.autoBlockSeverity, 1);

  const IDSConfigModel autoBlock = withAutoBlock(section, true, choices);
  EXPECT_TRUE(autoBlock.autoBlock);
  EXPECT_FALSE(autoBlock.enabled);
  EXPECT_EQ(autoBlock.interfaceDevice, "eth0");
  EXPECT_EQ(autoBlock.autoBlockObjectId, "obj_ips");
  EXPECT_EQ(autoBlock.autoBlockSeverity, 3);

  const IDSConfigModel saved = withChoices(section, choices);
  EXPECT_FALSE(saved.enabled);
  EXPECT_FALSE(saved.autoBlock);
  EXPECT_EQ(saved.interfaceDevice, "eth1");
  EXPECT_EQ(saved.autoBlockObjectId, "obj_ips");
  EXPECT_EQ(saved.autoBlockSeverity, 3);
}

TEST(IdsSettings, EmptyListsKeepTheRunningDocumentsLists) {
  const nlohmann::json runningIds = {
      {"enabled", true},
      {"disabled_signatures", {{{"sid", 2001219}, {"signature", "ET SCAN"}}}},
      {"disabled_categories", {"games"}}};
  const ConfigModel running = document({{"ids", runningIds}});
  // The working document's section has lost its lists (an older copy, or none at all).
  const ConfigModel working = document({{"interfaces", kInterfaces}, {"ids", {{"enabled", true}}}});
  const ConfigModel stored =
      documentWithIds(working, running, withChoices(idsSectionOf(working), {"eth1", "", 2}));
  ASSERT_TRUE(stored.ids);
  ASSERT_EQ(stored.ids->disabledSignatures.size(), 1u);
  EXPECT_EQ(stored.ids->disabledSignatures[0].sid, 2001219);
  EXPECT_EQ(stored.ids->disabledCategories, ImmutableList<std::string>({"games"}));
  EXPECT_EQ(stored.ids->interfaceDevice, "eth1");
  EXPECT_EQ(stored.interfaces.size(), 2u);

  // Lists of its own are kept as they are.
  const ConfigModel own = document(
      {{"ids", {{"disabled_signatures", {{{"sid", 5}}}}, {"disabled_categories", {"dns"}}}}});
  const ConfigModel kept = documentWithIds(own, running, idsSectionOf(own));
  EXPECT_EQ(kept.ids->disabledSignatures[0].sid, 5);
  EXPECT_EQ(kept.ids->disabledCategories, ImmutableList<std::string>({"dns"}));

  // No running document, or one without lists: the lists stay empty.
  for (const std::optional<ConfigModel>& other :
       {std::optional<ConfigModel>(),
        std::optional<ConfigModel>(document(nlohmann::json::object()))}) {
    const ConfigModel none = documentWithIds(working, other, idsSectionOf(working));
    ASSERT_TRUE(none.ids);
    EXPECT_TRUE(none.ids->disabledSignatures.empty());
    EXPECT_TRUE(none.ids->disabledCategories.empty());
    EXPECT_FALSE(none.toJson()["ids"].contains("disabled_signatures"));
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(ShownRowOf, FollowsTheAlertNotTheRow) {
  SecurityEventModel a;
  a.signature = "a";
  SecurityEventModel b;
  b.signature = "b";
  SecurityEventModel top;
  top.signature = "top";
  const std::vector<SecurityEventModel> alerts = {top, a, b};
  const struct {
    const char* name;
    SecurityEventModel selected;
    std::vector<std::size_t> shown;
    std::optional<std::size_t> row;
  } cases[] = {
      {"moved down by a new one on top", a, {0, 1, 2}, 1},
      {"hidden by the filter", a, {0, 2}, std::nullopt},
      {"the only one shown", b, {2}, 0},
      {"gone", SecurityEventModel{}, {0, 1, 2}, std::nullopt},
      {"an index past the list is skipped", b, {7, 2}, 1},
  };
  for (const auto& row : cases)
    EXPECT_EQ(shownRowOf(row.selected, alerts, row.shown), row.row) << row.name;
}

}  // namespace
}  // namespace velmora
