// The rule table's cell texts, hit counters, the contents walk, moves and what the switch
// and the delete button may do.
#include "app/core/views/policies/policies_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

ObjectModel object(std::string id, std::string name, std::string type,
                   std::vector<std::string> values) {
  ObjectModel o;
  o.id = std::move(id);
  o.name = std::move(name);
  o.type = std::move(type);
  o.values = std::move(values);
  return o;
}

TEST(PolicyCells, PortForService) {
  const struct {
    const char* service;
    const char* port;
  } cases[] = {
      {"tcp:443", "TCP:443"},     {"https", "tcp:443"}, {" HTTP ", "tcp:80"},
      {"ssh", "tcp:22"},          {"DNS", "udp:53"},    {"rdp", "tcp:3389"},
      {"icmp", "icmp"},           {"any", "any"},       {"7000-8000", "tcp:7000-8000"},
      {"udp:5000", "UDP:5000"},   {"7201", "tcp:7201"}, {"icmpv6", "ICMPV6"},
      {"80,UDP:53", "80,UDP:53"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(portForService(c.service), c.port) << c.service;
}

TEST(PolicyCells, ZoneOrObjectLabel) {
  const ImmutableList<ObjectModel> objects{object("o1", "Web", "host", {"10.0.0.1"}),
                                           object("o2", "", "host", {"10.0.0.2"})};
  const struct {
    const char* zones;
    const char* ref;
    const char* label;
  } cases[] = {
      {"LAN, ANY", "ANY", "LAN"},
      {"ANY", "missing", "ANY"},
      {"", "", "ANY"},
      {" lan , DMZ ,", "o1", "lan, DMZ, Web"},
      {"any", "o2", "o2"},
      {"WAN", "any", "WAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zoneOrObjLabel(c.zones, c.ref, objects), c.label) << c.zones << " / " << c.ref;
  EXPECT_EQ(objectFor(objects, "o1")->name, "Web");
  EXPECT_EQ(objectFor(objects, "ANY"), nullptr);
  EXPECT_EQ(objectFor(objects, ""), nullptr);
}

TEST(PolicyCells, PortForwardAndLocalRule) {
  PolicyModel forward;
  forward.action = "dnat";
  forward.destZone = "LAN";
  forward.service = "https";
  NATConfigModel nat;
  nat.externalPort = 8443;
  nat.internalIp = "192.168.10.10";
  nat.internalPort = 443;
  forward.nat = share(nat);
  EXPECT_EQ(destinationLabel(forward, {}), "192.168.10.10:443");
  EXPECT_EQ(portLabel(forward), "tcp:8443");
  EXPECT_EQ(ruleActionKind(forward.action), RuleActionKind::dnat);

  PolicyModel local;
  local.local = true;
  local.destZone = "LAN";
  EXPECT_EQ(destinationLabel(local, {}), "SELF");

  PolicyModel dnatWithoutNat;
  dnatWithoutNat.action = "dnat";
  dnatWithoutNat.destZone = "DMZ";
  EXPECT_EQ(destinationLabel(dnatWithoutNat, {}), "DMZ");
  EXPECT_EQ(ruleActionKind("drop"), RuleActionKind::deny);
  EXPECT_EQ(ruleActionKey(RuleActionKind::reject), "pol.reject_short");
}

TEST(PolicyCells, HitCountsSumMatchingKeysOnly) {
  const HitCounts counts{{"Web (tcp)", {{"packets", 10}, {"bytes", 1000}}},
                         {"Web on LAN", {{"packets", 5}, {"bytes", 500}}},
                         {"Webmail", {{"packets", 99}, {"bytes", 9900}}},
                         {"Web", {{"packets", 1}}},
                         {"DefaultDeny", {{"packets", 7}, {"bytes", 70}}}};
  EXPECT_EQ(hitCountFor(counts, "Web"), (HitCount{16, 1500}));
  EXPECT_EQ(hitCountFor(counts, "DefaultDeny"), (HitCount{7, 70}));
  EXPECT_EQ(hitCountFor(counts, "Nothing"), (HitCount{}));
}

using Kind = ContentLine::Kind;

std::vector<std::pair<Kind, int>> shape(const std::vector<ContentLine>& lines) {
  std::vector<std::pair<Kind, int>> out;
  for (const ContentLine& line : lines)
    out.emplace_back(line.kind, line.depth);
  return out;
}

TEST(ObjectContents, ARealCycleShowsOnce) {
  // A holds B, B holds A: A's contents show B, B's host and then the cycle line for A.
  const ImmutableList<ObjectModel> objects{object("a", "A", "group", {"b"}),
                                           object("b", "B", "group", {"h", "a"}),
                                           object("h", "H", "host", {"10.0.0.1"})};
  const auto lines = objectContents(objects[0], objects);
  EXPECT_EQ(shape(lines), (std::vector<std::pair<Kind, int>>{{Kind::member, 0},
                                                             {Kind::member, 1},
                                                             {Kind::value, 2},
                                                             {Kind::member, 1},
                                                             {Kind::cyclic, 2}}));
  EXPECT_EQ(lines[0].text, "B");
  EXPECT_TRUE(lines[0].memberIsGroup);
  EXPECT_EQ(lines[2].text, "10.0.0.1");
}

TEST(ObjectContents, AGroupReachedTwiceWithoutACycleIsExpandedBothTimes) {
  // Top holds X and Y; both hold Shared. Shared is no cycle: it shows its host twice.
  const ImmutableList<ObjectModel> objects{
      object("top", "Top", "group", {"x", "y"}), object("x", "X", "group", {"s"}),
      object("y", "Y", "group", {"s"}), object("s", "Shared", "group", {"h"}),
      object("h", "H", "host", {"10.1.1.1"})};
  const auto lines = objectContents(objects[0], objects);
  int hosts = 0;
  for (const ContentLine& line : lines) {
    EXPECT_NE(line.kind, Kind::cyclic);
    if (line.kind == Kind::value && line.text == "10.1.1.1") ++hosts;
  }
  EXPECT_EQ(hosts, 2);
}

TEST(ObjectContents, SelfMembershipAndDepthLimit) {
  const ImmutableList<ObjectModel> self{object("a", "A", "group", {"a"})};
  EXPECT_EQ(shape(objectContents(self[0], self)),
            (std::vector<std::pair<Kind, int>>{{Kind::member, 0}, {Kind::cyclic, 1}}));

  // A chain of eight groups stops at depth 6.
  std::vector<ObjectModel> chain;
  for (int i = 0; i < 8; ++i)
    chain.push_back(object("g" + std::to_string(i), "G", "group", {"g" + std::to_string(i + 1)}));
  const ImmutableList<ObjectModel> list(chain);
  const auto lines = objectContents(list[0], list);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().kind, Kind::cyclic);
  EXPECT_EQ(lines.back().depth, kContentsMaxDepth);
}

TEST(ObjectContents, EmptyAndTheFiftyCut) {
  const ObjectModel empty = object("e", "E", "host", {});
  EXPECT_EQ(shape(objectContents(empty, {})),
            (std::vector<std::pair<Kind, int>>{{Kind::empty, 0}}));
  // A group member that no object has is shown as its value.
  const ObjectModel dangling = object("g", "G", "group", {"gone"});
  const auto danglingLines = objectContents(dangling, {});
  ASSERT_EQ(danglingLines.size(), 1u);
  EXPECT_EQ(danglingLines[0].kind, Kind::value);
  EXPECT_EQ(danglingLines[0].text, "gone");

  for (const auto& [count, lines, closing] :
       {std::tuple{50u, 50u, false}, std::tuple{51u, 51u, true}, std::tuple{150u, 51u, true}}) {
    std::vector<std::string> values;
    for (unsigned i = 0; i < count; ++i)
      values.push_back("10.0.0." + std::to_string(i));
    const auto result = objectContents(object("n", "N", "network", values), {});
    ASSERT_EQ(result.size(), lines) << count;
    EXPECT_EQ(result.back().kind == Kind::more, closing) << count;
    if (closing) {
      EXPECT_EQ(result.back().shown, 50u);
      EXPECT_EQ(result.back().total, count);
    }
  }
}

TEST(MovingRules, MoveAndDetectASingleMove) {
  std::vector<PolicyModel> rules(4);
  for (int i = 0; i < 4; ++i)
    rules[i].id = "p" + std::to_string(i);
  const ImmutableList<PolicyModel> list(rules);
  const auto ids = [](const ImmutableList<PolicyModel>& l) {
    std::vector<std::string> out;
    for (const PolicyModel& p : l)
      out.push_back(p.id);
    return out;
  };
  EXPECT_EQ(ids(movePolicy(list, 0, 2)), (std::vector<std::string>{"p1", "p2", "p0", "p3"}));
  EXPECT_EQ(ids(movePolicy(list, 3, 0)), (std::vector<std::string>{"p3", "p0", "p1", "p2"}));
  EXPECT_EQ(ids(movePolicy(list, 1, 9)), ids(list));
  // Untouched rules stay shared.
  EXPECT_TRUE(movePolicy(list, 0, 1).sharesElementWith(list, 3));

  const std::vector<std::string> before{"a", "b", "c", "d"};
  const struct {
    std::vector<std::string> after;
    std::optional<std::pair<std::size_t, std::size_t>> move;
  } cases[] = {
      {{"a", "b", "c", "d"}, std::nullopt},
      {{"b", "c", "a", "d"}, std::pair<std::size_t, std::size_t>{0, 2}},
      {{"d", "a", "b", "c"}, std::pair<std::size_t, std::size_t>{3, 0}},
      {{"b", "a", "c", "d"}, std::pair<std::size_t, std::size_t>{0, 1}},
      {{"b", "a", "d", "c"}, std::nullopt},  // two swaps
      {{"a", "b", "c"}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(singleMove(before, c.after), c.move);
}

TEST(RuleChanges, SwitchAndDelete) {
  PolicyModel plain, critical, guarded, guardedOff;
  critical.critical = true;
  guarded.isProtected = true;
  guardedOff.isProtected = true;
  guardedOff.enabled = false;
  EXPECT_EQ(switchChange(plain, false), RuleChange::apply);
  EXPECT_EQ(switchChange(plain, true), RuleChange::nothing);
  EXPECT_EQ(switchChange(critical, false), RuleChange::askCritical);
  EXPECT_EQ(switchChange(guarded, false), RuleChange::protectedNotice);
  EXPECT_EQ(switchChange(guardedOff, true), RuleChange::apply);  // enabling is never asked
  EXPECT_EQ(deleteChange(plain), RuleChange::askPlain);
  EXPECT_EQ(deleteChange(critical), RuleChange::askCritical);
  EXPECT_EQ(deleteChange(guardedOff), RuleChange::protectedNotice);
}

TEST(Columns, ResizeClampsAndTheLastColumnFills) {
  EXPECT_EQ(resizedColumnWidth(160, 1000), 900);
  EXPECT_EQ(resizedColumnWidth(160, -1000), 28);
  EXPECT_EQ(resizedColumnWidth(160, 15), 175);
  EXPECT_EQ(effectiveColumnWidths(kRuleColumnWidths, 1400).back(), 570);
  EXPECT_EQ(effectiveColumnWidths(kRuleColumnWidths, 990), kRuleColumnWidths);
  EXPECT_EQ(effectiveColumnWidths(kRuleColumnWidths, 600), kRuleColumnWidths);
}

}  // namespace
}  // namespace velmora
