// The objects view's texts, counts, what its dialogs save and where objects are used.
#include "app/core/views/objects/objects_rules.h"

#include <gtest/gtest.h>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

class ObjectsRules : public ::testing::Test {
 protected:
  ObjectsRules() { currentLanguage = AppLanguage::en; }
  ~ObjectsRules() override { currentLanguage = AppLanguage::sv; }
  const WallTime now{std::chrono::milliseconds(1714550400123)};
};

ObjectModel object(std::string id, std::string name, std::string type,
                   std::vector<std::string> values) {
  ObjectModel o;
  o.id = std::move(id);
  o.name = std::move(name);
  o.type = std::move(type);
  o.values = std::move(values);
  return o;
}

PolicyModel rule(std::string name, std::string source, std::string dest) {
  PolicyModel p;
  p.id = "p_" + name;
  p.name = std::move(name);
  p.sourceObj = std::move(source);
  p.destObj = std::move(dest);
  return p;
}

TEST_F(ObjectsRules, LabelsAndTimes) {
  EXPECT_EQ(kindLabel("spamhaus_drop"), "Spamhaus DROP");
  EXPECT_EQ(kindLabel("tor_exit_nodes"), "Tor exit nodes");
  EXPECT_EQ(kindLabel("geoip_country"), "GeoIP country");
  EXPECT_EQ(kindLabel("something_else"), "something_else");
  EXPECT_EQ(shortTime("2024-05-01T04:07:09Z", TimeZone::fixedOffset(std::chrono::hours(2))),
            "2024-05-01 06:07");
  EXPECT_EQ(shortTime("yesterday", TimeZone::utc()), "yesterday");
}

TEST_F(ObjectsRules, MemberNamesAndSubtitles) {
  const ImmutableList<ObjectModel> objects{object("h1", "Web", "host", {"10.0.0.1", "10.0.0.2"}),
                                           object("g1", "G", "group", {"h1", "gone"}),
                                           object("g2", "Empty", "group", {})};
  EXPECT_EQ(groupMemberNames(objects[1], objects), "Web, gone");
  EXPECT_EQ(groupMemberNames(objects[2], objects), "(inga)");
  EXPECT_EQ(objectSubtitle(objects[0], objects), "Type: HOST  |  Values: 10.0.0.1, 10.0.0.2");
  EXPECT_EQ(objectSubtitle(objects[1], objects), "Type: GROUP  |  Members: Web, gone");
  EXPECT_EQ(memberLine(objects[0], objects), "host · 10.0.0.1, 10.0.0.2");
  EXPECT_EQ(memberLine(objects[1], objects), "group: Web, gone");
  ObjectModel feed = object("f", "Drop", "iplist", {});
  ObjectSourceModel source;
  source.kind = "spamhaus_drop";
  source.entryCount = 812;
  feed.source = share(source);
  EXPECT_EQ(memberLine(feed, objects), "iplist (auto: spamhaus_drop) · 812 poster");
}

TEST_F(ObjectsRules, CountsFollowTheSearchAndCategoryToggles) {
  const ImmutableList<ObjectModel> objects{object("1", "web-a", "host", {"10.0.0.1"}),
                                           object("2", "web-net", "network", {"10.0.0.0/24"}),
                                           object("3", "db", "host", {"10.0.1.1"}),
                                           object("4", "webs", "group", {"1", "2"})};
  const CategoryCounts all = categoryCounts(objects, "");
  EXPECT_EQ(all.all, 4);
  EXPECT_EQ(all.of(ObjectCategory::host), 2);
  EXPECT_EQ(all.of(ObjectCategory::geoip), 0);
  const CategoryCounts web = categoryCounts(objects, "web");
  EXPECT_EQ(web.all, 3);
  EXPECT_EQ(web.of(ObjectCategory::host), 1);
  EXPECT_EQ(toggledCategory(ObjectCategory::host, ObjectCategory::host), std::nullopt);
  EXPECT_EQ(toggledCategory(ObjectCategory::host, ObjectCategory::group), ObjectCategory::group);
  EXPECT_EQ(toggledCategory(std::nullopt, std::nullopt), std::nullopt);
}

TEST_F(ObjectsRules, PlainObjectSave) {
  const ObjectModel mixed = plainObjectFromDraft("Mixed", "10.0.0.0/24, , 10.0.1.5", nullptr, now);
  EXPECT_EQ(mixed.id, "obj_1714550400123");
  EXPECT_EQ(mixed.type, "host");
  EXPECT_EQ(mixed.values, (ImmutableList<std::string>{"10.0.0.0/24", "10.0.1.5"}));
  EXPECT_EQ(mixed.description, "Created in GUI");
  EXPECT_EQ(plainObjectFromDraft("N", " 10.0.0.0/24 ", nullptr, now).type, "network");
  EXPECT_EQ(plainObjectFromDraft("N", "", nullptr, now).type, "host");

  ObjectModel existing = object("obj_1", "Old", "network", {"10.0.0.0/8"});
  existing.description = "kept";
  const ObjectModel edited = plainObjectFromDraft(" New ", "", &existing, now);
  EXPECT_EQ(edited.id, "obj_1");
  EXPECT_EQ(edited.name, " New ");    // as typed
  EXPECT_EQ(edited.type, "network");  // no values: the old type
  EXPECT_EQ(edited.description, "kept");
  const ObjectModel group = object("g", "G", "group", {"a"});
  EXPECT_EQ(plainObjectFromDraft("G", "10.0.0.1", &group, now).type, "group");
}

TEST_F(ObjectsRules, AddressesAreAllHostsOrAllNetworks) {
  const struct {
    const char* addresses;
    std::optional<std::string> error;
  } cases[] = {
      {"192.168.10.10, 192.168.10.11", std::nullopt},
      {"10.0.0.0/8, 172.16.0.0/12", std::nullopt},
      {"fe80::1, 10.0.0.1", std::nullopt},
      {" , ", std::nullopt},  // nothing typed: the type falls back as before
      {"10.0.0.1, 10.1.0.0/16",
       "One object holds either addresses or networks: make one object of each and put both "
       "in a group"},
      {"10.0.0.1, nas", "\"nas\" is neither an IP address nor a network in CIDR form"},
      {"10.99.0.0/33", "\"10.99.0.0/33\" is neither an IP address nor a network in CIDR form"},
      {"10.0.0.1 10.0.0.2", "\"10.0.0.1 10.0.0.2\" is neither an IP address nor a network in CIDR form"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(objectAddressesError(c.addresses), c.error) << c.addresses;
}

TEST_F(ObjectsRules, GroupSaveAndSelection) {
  std::vector<std::string> selection{"a", "gone"};
  selection = toggledMember(selection, "b", true);
  selection = toggledMember(selection, "b", true);  // once
  selection = toggledMember(selection, "a", false);
  EXPECT_EQ(selection, (std::vector<std::string>{"gone", "b"}));
  const ObjectModel group = groupFromDraft("   ", selection, nullptr, now);
  EXPECT_EQ(group.name, "New group");
  EXPECT_EQ(group.type, "group");
  EXPECT_EQ(group.values, (ImmutableList<std::string>{"gone", "b"}));
  EXPECT_EQ(group.description, "Group created in GUI");
  EXPECT_FALSE(group.source);
}

TEST_F(ObjectsRules, SourceSave) {
  SourceDraft draft = sourceDraftOf(nullptr);
  EXPECT_EQ(draft.kind, "spamhaus_drop");
  EXPECT_EQ(draft.countryCode, "RU");
  draft.name = "   ";
  draft.kind = "tor_exit_nodes";
  draft.refreshHours = "abc";
  const ObjectModel fresh = sourceObjectFromDraft(draft, nullptr, now);
  EXPECT_EQ(fresh.name, "Tor exit nodes");
  EXPECT_EQ(fresh.type, "iplist");
  EXPECT_EQ(fresh.source->refreshHours, 24);
  EXPECT_EQ(fresh.description, "Automatically updated (Tor exit nodes)");

  ObjectModel existing = object("obj_9", "Drop", "iplist", {"1.2.3.0/24"});
  ObjectSourceModel source;
  source.kind = "spamhaus_drop";
  source.lastUpdated = "2024-05-01T04:00:00Z";
  source.entryCount = 1;
  existing.source = share(source);
  SourceDraft same = sourceDraftOf(&existing);
  same.refreshHours = " 6 ";
  const ObjectModel kept = sourceObjectFromDraft(same, &existing, now);
  EXPECT_EQ(kept.values, existing.values);
  EXPECT_EQ(kept.source->refreshHours, 6);
  EXPECT_EQ(kept.source->lastUpdated, "");
  EXPECT_EQ(kept.source->entryCount, 0);
  SourceDraft geo = same;
  geo.kind = "geoip_country";
  geo.countryCode = " se ";
  const ObjectModel changed = sourceObjectFromDraft(geo, &existing, now);
  EXPECT_TRUE(changed.values.empty());
  EXPECT_EQ(changed.type, "geoip");
  EXPECT_EQ(changed.source->countryCode, "se");
}

TEST_F(ObjectsRules, ReplaceAppendAndRemoveById) {
  const ImmutableList<ObjectModel> objects{
      object("a", "A", "host", {}), object("b", "B", "host", {}), object("a", "A2", "host", {})};
  const auto replaced = withObject(objects, object("a", "New", "host", {}));
  ASSERT_EQ(replaced.size(), 3u);
  EXPECT_EQ(replaced[0].name, "New");
  EXPECT_EQ(replaced[2].name, "New");
  EXPECT_EQ(withObject(objects, object("c", "C", "host", {})).size(), 4u);
  const auto removed = withoutObject(objects, "a");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].id, "b");
}

TEST_F(ObjectsRules, WhereUsedThroughGroupsAndBothSides) {
  ConfigModel document;
  document.objects = ImmutableList<ObjectModel>{object("h", "Host", "host", {"10.0.0.1"}),
                                                object("inner", "Inner", "group", {"h"}),
                                                object("outer", "Outer", "group", {"inner"}),
                                                object("loop1", "Loop1", "group", {"loop2", "h"}),
                                                object("loop2", "Loop2", "group", {"loop1"}),
                                                object("lone", "Lone", "host", {"10.9.9.9"})};
  document.policies = ImmutableList<PolicyModel>{
      rule("From host", "h", "ANY"), rule("To outer", "ANY", "outer"), rule("Both", "h", "h"),
      rule("To loop2", "ANY", "loop2"), rule("Unrelated", "lone", "ANY")};
  const WhereUsedIndex index = WhereUsedIndex::build(document);

  const ObjectUsage host = index.usageOf("h");
  EXPECT_EQ(host.rules, (std::vector<std::string>{"From host", "To outer", "Both", "To loop2"}));
  EXPECT_EQ(host.groups, (std::vector<std::string>{"Inner", "Outer", "Loop1", "Loop2"}));
  const ObjectUsage inner = index.usageOf("inner");
  EXPECT_EQ(inner.rules, (std::vector<std::string>{"To outer"}));
  EXPECT_EQ(inner.groups, (std::vector<std::string>{"Outer"}));
  const ObjectUsage loop = index.usageOf("loop1");  // the cycle ends
  EXPECT_EQ(loop.rules, (std::vector<std::string>{"To loop2"}));
  EXPECT_EQ(loop.groups, (std::vector<std::string>{"Loop2"}));  // not itself
  EXPECT_TRUE(index.usageOf("nobody").empty());
  EXPECT_EQ(index.usageOf("lone").rules, (std::vector<std::string>{"Unrelated"}));

  EXPECT_EQ(usageSummary(host), "Used by 4 rule(s), 4 group(s)");
  EXPECT_EQ(usageSummary(ObjectUsage{}), "");
  EXPECT_EQ(usageDetail(host, 3),
            "Rules using it (4): \"From host\", \"To outer\", \"Both\" and 1 more\n"
            "Groups holding it (4): \"Inner\", \"Outer\", \"Loop1\" and 1 more");
  EXPECT_EQ(usageDetail(inner),
            "Rules using it (1): \"To outer\"\nGroups holding it (1): \"Outer\"");
}

}  // namespace
}  // namespace velmora
