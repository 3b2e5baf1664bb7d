// The rule editor's rules: typed addresses, the picker's selection, service presets,
// port-forward fields, and what a save writes.
#include "app/core/views/policies/policy_editor_rules.h"

#include <gtest/gtest.h>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

ZoneModel zone(std::string name) {
  ZoneModel z;
  z.name = std::move(name);
  return z;
}

class EditorRules : public ::testing::Test {
 protected:
  EditorRules() { currentLanguage = AppLanguage::en; }
  ~EditorRules() override { currentLanguage = AppLanguage::sv; }
  const WallTime now{std::chrono::microseconds(1714550400123456)};
};

TEST_F(EditorRules, TypedAddresses) {
  const struct {
    const char* text;
    bool good;
    bool v6;
  } cases[] = {
      {"10.0.0.1", true, false},
      {"10.0.0.0/24", true, false},
      {"0.0.0.0/0", true, false},
      {"255.255.255.255/32", true, false},
      {"2001:db8::1", true, true},
      {"2001:db8::/32", true, true},
      {"::1", true, true},
      {"::/0", true, true},
      {"fe80::1/128", true, true},
      {"::ffff:192.0.2.1", true, true},
      {"cafe", false, false},
      {"bad", false, false},
      {"dead:beef", false, false},
      {"256.0.0.1", false, false},
      {"10.0.0", false, false},
      {"10.0.0.1.2", false, false},
      {"10.0.0.1/33", false, false},
      {"2001:db8::/129", false, false},
      {"10.0.0.1/", false, false},
      {"10.0.0.1/a", false, false},
      {"10..0.1", false, false},
      {"", false, false},
      {"1.2.3.4/0032", false, false},
      {"LAN", false, false},
      {"2001:db8:::1", false, false},
      {"10.0.0.1 ", false, false},
  };
  // Text after a NUL byte (pasted text may hold one) is not dropped unread.
  EXPECT_FALSE(parseTypedAddress(std::string("08::\0\x0b", 6)));
  EXPECT_FALSE(parseTypedAddress(std::string("10.0.0.1\0", 9)));
  for (const auto& c : cases) {
    const auto parsed = parseTypedAddress(c.text);
    EXPECT_EQ(parsed.has_value(), c.good) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->v6, c.v6) << c.text;
    }
  }
}

TEST_F(EditorRules, PickerSelectionAndChoices) {
  std::vector<std::string> selection{"LAN"};
  selection = withEntry(selection, " 10.13.13.14 ");
  selection = withEntry(selection, "10.13.13.14");  // asked twice: once
  selection = withEntry(selection, "   ");
  EXPECT_EQ(selection, (std::vector<std::string>{"LAN", "10.13.13.14"}));

  ConfigModel document;
  document.zones = ImmutableList<ZoneModel>{zone("lan"), zone("ANY")};
  ObjectModel nas;
  nas.id = "o1";
  nas.name = "NAS";
  document.objects = ImmutableList<ObjectModel>{nas};
  const auto choices = pickerChoices(document);
  EXPECT_EQ(choices, (std::vector<std::string>{"ANY", "Any-External (WAN)", "Any-Trusted (LAN)",
                                               "lan", "NAS"}));
  EXPECT_EQ(filteredChoices(choices, " AN "),
            (std::vector<std::string>{"ANY", "Any-External (WAN)", "Any-Trusted (LAN)", "lan"}));
}

// The fixed choices come first whatever the names sort like; the names after them are
// sorted case-insensitively, and a search keeps that order.
TEST_F(EditorRules, PickerKeepsTheFixedChoicesFirst) {
  ConfigModel document;
  document.zones = ImmutableList<ZoneModel>{zone("Zulu"), zone("alpha-zone")};
  ObjectModel alpha, anyThing, aaa;
  alpha.id = "o1";
  alpha.name = "Alpha";
  anyThing.id = "o2";
  anyThing.name = "ANY-thing";
  aaa.id = "o3";
  aaa.name = "0-first";
  document.objects = ImmutableList<ObjectModel>{alpha, anyThing, aaa};
  const std::vector<std::string> choices = pickerChoices(document);
  const struct {
    const char* search;
    std::vector<std::string> shown;
  } cases[] = {
      {"", {"ANY", "Any-External (WAN)", "Any-Trusted (LAN)", "0-first", "Alpha", "alpha-zone",
            "ANY-thing", "Zulu"}},
      {" A ", {"ANY", "Any-External (WAN)", "Any-Trusted (LAN)", "Alpha", "alpha-zone",
               "ANY-thing"}},
      {"any", {"ANY", "Any-External (WAN)", "Any-Trusted (LAN)", "ANY-thing"}},
      {"zu", {"Zulu"}},
      {"al", {"Any-External (WAN)", "Alpha", "alpha-zone"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filteredChoices(choices, c.search), c.shown) << "search \"" << c.search << "\"";
}

TEST_F(EditorRules, PresetsPortsAndServices) {
  EXPECT_EQ(presetOfService("HTTPS"), "HTTPS");
  EXPECT_EQ(presetOfService("https"), "CUSTOM");
  EXPECT_EQ(presetOfService("udp:5000"), "CUSTOM");
  EXPECT_EQ(serviceOf("HTTP", " udp:5000 "), "udp:5000");
  EXPECT_EQ(serviceOf("CUSTOM", "  "), "ANY");
  EXPECT_EQ(serviceOf("SSH", ""), "SSH");
  EXPECT_EQ(servicePresetKey("DNS"), "pol.dns_udp_53");
  const struct {
    const char* text;
    std::int64_t port;
  } ports[] = {{"8443", 8443}, {" 22 ", 22}, {"abc", 443}, {"", 443},
               {"80x", 443},   {"-1", -1},   {"1e3", 443}};
  for (const auto& c : ports)
    EXPECT_EQ(portOrDefault(c.text), c.port) << c.text;
}

ConfigModel sampleDocument() {
  ConfigModel document;
  document.zones = ImmutableList<ZoneModel>{zone("LAN"), zone("WAN")};
  ObjectModel nas, web;
  nas.id = "o_nas";
  nas.name = "NAS";
  nas.values = ImmutableList<std::string>{"192.168.10.20"};
  web.id = "o_web";
  web.name = "Web";
  web.values = ImmutableList<std::string>{"10.0.0.5"};
  document.objects = ImmutableList<ObjectModel>{nas, web};
  PolicyModel rule;
  rule.id = "p1";
  rule.name = "Old";
  rule.logging = true;
  rule.description = "kept";
  PolicyScheduleModel schedule;
  schedule.enabled = true;
  rule.schedule = share(schedule);
  document.policies = ImmutableList<PolicyModel>{rule};
  return document;
}

TEST_F(EditorRules, ANewRuleSavedUnchanged) {
  const ConfigModel document = sampleDocument();
  const auto result = saveDraft(editorDraftOf(nullptr, document), nullptr, document, now);
  const auto& save = std::get<EditorSave>(result);
  EXPECT_EQ(save.policy.name, "New Firewall Rule");
  EXPECT_EQ(save.policy.sourceZone, "LAN");
  EXPECT_EQ(save.policy.destZone, "ANY");
  EXPECT_EQ(save.policy.sourceObj, "ANY");
  EXPECT_EQ(save.policy.destObj, "ANY");
  EXPECT_EQ(save.policy.service, "ANY");
  EXPECT_EQ(save.policy.action, "accept");
  EXPECT_FALSE(save.policy.schedule);
  EXPECT_FALSE(save.policy.nat);
  EXPECT_EQ(save.policy.priority, 2);
  EXPECT_EQ(save.policy.id, "pol_1714550400123");
  EXPECT_TRUE(save.newObjects.empty());
}

TEST_F(EditorRules, TypedAddressesBecomeObjectsOnceAndWordsStayZones) {
  ConfigModel document = sampleDocument();
  EditorDraft draft = editorDraftOf(nullptr, document);
  draft.source = {"LAN", "10.0.0.0/24"};
  draft.destination = {"cafe"};  // a word, not an address: a zone
  auto first = std::get<EditorSave>(saveDraft(draft, nullptr, document, now));
  ASSERT_EQ(first.newObjects.size(), 1u);
  const ObjectModel& made = first.newObjects[0];
  EXPECT_EQ(made.id, "obj_auto_1714550400123456_0");
  EXPECT_EQ(made.type, "network");
  EXPECT_EQ(made.name, "10.0.0.0/24");
  EXPECT_EQ(first.policy.sourceZone, "LAN");
  EXPECT_EQ(first.policy.sourceObj, made.id);
  EXPECT_EQ(first.policy.destZone, "cafe");
  EXPECT_EQ(first.policy.destObj, "ANY");

  // Saving again with the same typed address reuses the object; an address an object
  // already holds alone uses that object.
  document = withSavedRule(document, std::nullopt, first);
  draft.destination = {"10.0.0.5"};
  auto second = std::get<EditorSave>(saveDraft(draft, nullptr, document, now));
  EXPECT_TRUE(second.newObjects.empty());
  EXPECT_EQ(second.policy.sourceObj, made.id);
  EXPECT_EQ(second.policy.destObj, "o_web");
}

TEST_F(EditorRules, TwoObjectsOnOneSideAreRefused) {
  const ConfigModel document = sampleDocument();
  EditorDraft draft = editorDraftOf(nullptr, document);
  draft.source = {"NAS", "Web"};
  const auto refused = std::get<MultipleObjects>(saveDraft(draft, nullptr, document, now));
  EXPECT_TRUE(refused.source);
  EXPECT_EQ(refused.names, (std::vector<std::string>{"NAS", "Web"}));
  draft.source = {"LAN"};
  draft.destination = {"NAS", "2001:db8::1"};
  EXPECT_FALSE(std::get<MultipleObjects>(saveDraft(draft, nullptr, document, now)).source);
}

TEST_F(EditorRules, EditKeepsWhatTheEditorDoesNotShow) {
  const ConfigModel document = sampleDocument();
  const PolicyModel& old = document.policies[0];
  EditorDraft draft = editorDraftOf(&old, document);
  EXPECT_TRUE(draft.scheduleOn);
  draft.scheduleOn = false;
  draft.local = true;
  draft.destination = {"NAS"};
  draft.servicePreset = "HTTP";
  draft.customService = "udp:5000";
  auto save = std::get<EditorSave>(saveDraft(draft, &old, document, now));
  EXPECT_EQ(save.policy.id, "p1");
  EXPECT_TRUE(save.policy.logging);
  EXPECT_EQ(save.policy.description, "kept");
  EXPECT_FALSE(save.policy.schedule);
  EXPECT_EQ(save.policy.destZone, "SELF");
  EXPECT_EQ(save.policy.destObj, "ANY");
  EXPECT_EQ(save.policy.service, "udp:5000");
  const ConfigModel next = withSavedRule(document, 0, save);
  ASSERT_EQ(next.policies.size(), 1u);
  EXPECT_EQ(next.policies[0].service, "udp:5000");
}

TEST_F(EditorRules, PortForwardFields) {
  const ConfigModel document = sampleDocument();
  EditorDraft draft = editorDraftOf(nullptr, document);
  draft.action = "dnat";
  draft.wanPort = "abc";
  draft.internalPort = " 8080 ";
  auto save = std::get<EditorSave>(saveDraft(draft, nullptr, document, now));
  ASSERT_TRUE(save.policy.nat);
  EXPECT_EQ(save.policy.nat->externalPort, 443);
  EXPECT_EQ(save.policy.nat->internalPort, 8080);
  EXPECT_EQ(save.policy.nat->internalIp, "192.168.10.10");
  EXPECT_EQ(save.policy.nat->protocol, "tcp");
}

TEST_F(EditorRules, PortForwardDialogRule) {
  const struct {
    PortForwardDraft draft;
    std::int64_t wan;
    std::int64_t internal;
    const char* service;
  } cases[] = {
      {PortForwardDraft{}, 443, 443, "TCP"},
      {{"Mail", "abc", "10.0.0.25", " 25 ", "udp"}, 443, 25, "UDP"},
      {{"Odd", "8443", "10.0.0.1", "", "Tcp"}, 8443, 443, "TCP"},
  };
  for (const auto& c : cases) {
    const PolicyModel rule = portForwardRule(c.draft, now);
    EXPECT_EQ(rule.id, "dnat_1714550400123");
    EXPECT_EQ(rule.name, c.draft.name);
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(rule.priority, 100);
    EXPECT_EQ(rule.sourceZone, "WAN");
    EXPECT_EQ(rule.destZone, "LAN");
    EXPECT_EQ(rule.sourceObj, "ANY");
    EXPECT_EQ(rule.destObj, "ANY");
    EXPECT_EQ(rule.service, c.service);
    EXPECT_EQ(rule.action, "dnat");
    ASSERT_TRUE(rule.nat);
    EXPECT_EQ(rule.nat->externalPort, c.wan) << c.draft.wanPort;
    EXPECT_EQ(rule.nat->internalPort, c.internal) << c.draft.internalPort;
    EXPECT_EQ(rule.nat->internalIp, c.draft.internalIp);
    EXPECT_EQ(rule.nat->protocol, c.draft.protocol);  // as typed
    EXPECT_EQ(rule.nat->externalIp, "");
    EXPECT_FALSE(rule.logging || rule.local || rule.critical || rule.isProtected);
    EXPECT_FALSE(rule.schedule);
  }
}

TEST_F(EditorRules, ScheduleDaysAndTimes) {
  std::vector<std::string> days{"Monday", "Friday"};
  days = toggledDay(days, "Sunday");
  days = toggledDay(days, "Monday");
  EXPECT_EQ(days, (std::vector<std::string>{"Friday", "Sunday"}));

  const ConfigModel document = sampleDocument();
  EditorDraft draft = editorDraftOf(nullptr, document);
  draft.scheduleOn = true;
  draft.days = days;
  draft.startTime = " 7:00 ";  // not checked, only trimmed
  draft.endTime = "25:99";
  const auto save = std::get<EditorSave>(saveDraft(draft, nullptr, document, now));
  ASSERT_TRUE(save.policy.schedule);
  EXPECT_TRUE(save.policy.schedule->enabled);
  EXPECT_EQ(std::vector<std::string>(save.policy.schedule->days.begin(),
                                     save.policy.schedule->days.end()),
            days);
  EXPECT_EQ(save.policy.schedule->startTime, "7:00");
  EXPECT_EQ(save.policy.schedule->endTime, "25:99");
}

TEST_F(EditorRules, ADraftReadsTheStoredRule) {
  ConfigModel document = sampleDocument();
  PolicyModel rule;
  rule.id = "p2";
  rule.sourceZone = "LAN, ,DMZ";
  rule.sourceObj = "o_nas";
  rule.destZone = "WAN";
  rule.destObj = "gone";  // no object has it: nothing
  rule.service = "tcp:8000-8100";
  NATConfigModel nat;
  nat.externalPort = 8443;
  nat.internalIp = "10.0.0.7";
  nat.internalPort = 443;
  nat.protocol = "udp";
  rule.nat = share(nat);
  const EditorDraft draft = editorDraftOf(&rule, document);
  EXPECT_EQ(draft.source, (std::vector<std::string>{"LAN", "DMZ", "NAS"}));
  EXPECT_EQ(draft.destination, (std::vector<std::string>{"WAN"}));
  EXPECT_EQ(draft.servicePreset, "CUSTOM");
  EXPECT_EQ(draft.customService, "tcp:8000-8100");
  EXPECT_EQ(draft.wanPort, "8443");
  EXPECT_EQ(draft.internalIp, "10.0.0.7");
  EXPECT_EQ(draft.protocol, "udp");
  EXPECT_FALSE(draft.scheduleOn);
  EXPECT_EQ(draft.days.size(), 5u);
}

}  // namespace
}  // namespace velmora
