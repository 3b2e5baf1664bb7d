// Zones without a display: the zone menu, the names in use and what guards deletion, and
// the rewrites of renaming and deleting a zone across zones, interfaces and rules.
#include "app/core/views/interfaces/zone_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

ConfigModel document(const Json& json) {
  return *ConfigModel::fromJson(json);
}

Json iface(const std::string& id, const std::string& zone) {
  return {{"id", id}, {"device", id}, {"zone", zone}};
}

Json rule(const std::string& id, const std::string& source, const std::string& dest) {
  return {{"id", id}, {"source_zone", source}, {"dest_zone", dest}};
}

class InEnglish : public ::testing::Test {
 protected:
  void SetUp() override { currentLanguage = AppLanguage::en; }
  void TearDown() override { currentLanguage = AppLanguage::sv; }
};

std::vector<std::pair<std::string, std::string>> entries(const std::vector<ZoneMenuItem>& menu) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ZoneMenuItem& item : menu)
    out.emplace_back(item.value, item.label);
  return out;
}

using ZoneMenu = InEnglish;

TEST_F(ZoneMenu, ZonesInOrderThenInterfaceOnlyZonesThenCustom) {
  const ConfigModel doc =
      document({{"zones",
                 {{{"name", "lan"}, {"description", " Office "}},
                  {{"name", "WAN"}, {"description", "  "}},
                  {{"name", "Lan"}, {"description", "Second entry wins the label"}}}},
                {"interfaces", Json::array({iface("a", "cameras"), iface("b", "LAN"),
                                            iface("c", ""), iface("d", "Cameras ")})}});
  const auto menu = zoneMenuItems(doc);
  EXPECT_EQ(entries(menu), (std::vector<std::pair<std::string, std::string>>{
                               {"LAN", "LAN (Second entry wins the label)"},
                               {"WAN", "WAN"},
                               {"CAMERAS", "CAMERAS (Aktiv zon)"},
                               {"CUSTOM", "+ Create new / Custom zone..."}}));
  EXPECT_TRUE(menu.back().custom);
  EXPECT_FALSE(menu.front().custom);
}

TEST_F(ZoneMenu, EmptyDocumentOffersLanAndWanWhichDoNotCountAsKnown) {
  const ConfigModel doc = document(Json::object());
  EXPECT_EQ(entries(zoneMenuItems(doc)), (std::vector<std::pair<std::string, std::string>>{
                                             {"LAN", "LAN (Internal network)"},
                                             {"WAN", "WAN (Outside / Internet)"},
                                             {"CUSTOM", "+ Create new / Custom zone..."}}));
  EXPECT_FALSE(zoneExistsInMenu(doc, "LAN"));
  EXPECT_FALSE(zoneExistsInMenu(doc, "WAN"));
}

TEST_F(ZoneMenu, HostModeOffersOnlyHost) {
  const ConfigModel described =
      document({{"settings", {{"mode", "host"}}},
                {"zones", {{{"name", "LAN"}}, {{"name", "host"}, {"description", " Self "}}}}});
  EXPECT_TRUE(isHostMode(&described));
  EXPECT_EQ(entries(zoneMenuItems(described)),
            (std::vector<std::pair<std::string, std::string>>{{"HOST", "HOST (Self)"}}));
  const ConfigModel bare = document({{"settings", {{"mode", "host"}}}});
  EXPECT_EQ(entries(zoneMenuItems(bare)),
            (std::vector<std::pair<std::string, std::string>>{{"HOST", "HOST"}}));
  EXPECT_EQ(defaultZone(true), "HOST");
  EXPECT_EQ(defaultZone(false), "SERVERS");
  EXPECT_FALSE(isHostMode(nullptr));
  const ConfigModel capitalised = document({{"settings", {{"mode", "Host"}}}});
  EXPECT_FALSE(isHostMode(&capitalised));
}

TEST(ZoneNames, KnownNamesComparedUpperCased) {
  const ConfigModel doc = document(
      {{"zones", {{{"name", "dmz"}}}}, {"interfaces", Json::array({iface("a", "Kameror")})}});
  EXPECT_TRUE(zoneExistsInMenu(doc, "DMZ"));
  EXPECT_TRUE(zoneExistsInMenu(doc, "kameror"));
  EXPECT_FALSE(zoneExistsInMenu(doc, "LAN"));
  EXPECT_EQ(zoneKey("  åre "), "ÅRE");
  EXPECT_EQ(chosenZone("CUSTOM", "  dmz "), "DMZ");
  EXPECT_EQ(chosenZone("LAN", "ignored"), "LAN");
}

TEST(ZoneNames, AllNamesInUseSortedAndNormalised) {
  const ConfigModel doc =
      document({{"zones", {{{"name", "lan"}}, {{"name", " "}}, {{"name", "DMZ"}}}},
                {"interfaces", Json::array({iface("a", "wan"), iface("b", "Lan "), iface("c", ""),
                                            iface("d", "Ärende")})}});
  EXPECT_EQ(allZoneNames(doc), (std::vector<std::string>{"DMZ", "LAN", "WAN", "ÄRENDE"}));
}

// The list of names trims, so the count that guards deletion must too: a zone stored as
// "Lan " is listed as LAN and is in use by that interface.
TEST(ZoneNames, UsageCountUsesTheListedName) {
  const ConfigModel doc = document(
      {{"zones", {{{"name", "LAN"}}}},
       {"interfaces", Json::array({iface("a", "Lan "), iface("b", " lan"), iface("c", "WAN")})},
       {"policies", Json::array({rule("p", "LAN", "WAN")})}});
  EXPECT_EQ(zoneUsageCount(doc, "LAN"), 2u);
  EXPECT_FALSE(canDeleteZone(doc, "LAN"));
  EXPECT_FALSE(canDeleteZone(doc, "WAN"));  // reserved even when it were unused
  EXPECT_FALSE(canDeleteZone(document({{"zones", {{{"name", "wan"}}}}}), "wan"));
  EXPECT_TRUE(canDeleteZone(doc, "DMZ"));
}

struct PartCase {
  const char* list;
  const char* zone;
  const char* expected;
};

TEST(ZoneParts, RemoveDropsThePartAndFallsBackToAny) {
  const PartCase cases[] = {
      {"DMZ", "DMZ", "ANY"},          {"lan, dmz", "DMZ", "lan"},
      {"LAN,WEB", "DMZ", "LAN,WEB"},  // nothing removed: the text as it was
      {" dmz ,, LAN ", "dmz", "LAN"}, {"", "DMZ", ""},
      {"   ", "DMZ", "   "},          {"ANY", "DMZ", "ANY"},
      {"DMZ, dmz", "Dmz", "ANY"},
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(removeZonePart(c.list, c.zone), c.expected) << c.list;
  }
}

TEST(ZoneParts, ReplaceRewritesMatchingPartsOnly) {
  const PartCase cases[] = {
      {"DMZ", "DMZ", "EDGE"},        {"lan,dmz", "DMZ", "lan, EDGE"},
      {"LAN,WEB", "DMZ", "LAN,WEB"}, {"ANY", "DMZ", "ANY"},
      {"  ", "DMZ", "  "},           {" dmz ", "dmz", "EDGE"},
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(replaceZonePart(c.list, c.zone, "EDGE"), c.expected) << c.list;
  }
}

TEST(ZoneRename, ChecksTheTypedName) {
  EXPECT_EQ(checkZoneRename("DMZ", " edge "), ZoneRenameCheck::rename);
  EXPECT_EQ(checkZoneRename("DMZ", "  "), ZoneRenameCheck::unchanged);
  EXPECT_EQ(checkZoneRename("DMZ", "dmz"), ZoneRenameCheck::unchanged);
  EXPECT_EQ(checkZoneRename("DMZ", "wan"), ZoneRenameCheck::reserved);
  // Either would change what the rules naming the zone match.
  EXPECT_EQ(checkZoneRename("DMZ", "any"), ZoneRenameCheck::invalid);
  EXPECT_EQ(checkZoneRename("DMZ", "a,b"), ZoneRenameCheck::invalid);
}

TEST(ZoneRename, RewritesZonesInterfacesAndBothRuleFields) {
  const ConfigModel doc =
      document({{"zones", {{{"name", "dmz"}, {"description", "Servers"}}, {{"name", "LAN"}}}},
                {"interfaces", Json::array({iface("a", "Dmz "), iface("b", "LAN")})},
                {"policies", Json::array({rule("p1", "lan, dmz", "ANY"), rule("p2", "LAN", "DMZ"),
                                          rule("p3", "LAN,WEB", "ANY")})}});
  const ConfigModel next = renameZone(doc, "DMZ", "EDGE", "Custom zone");
  ASSERT_EQ(next.zones.size(), 2u);
  EXPECT_EQ(next.zones[0].name, "EDGE");
  EXPECT_EQ(next.zones[0].description, "Servers");
  EXPECT_EQ(next.interfaces[0].zone, "EDGE");
  EXPECT_EQ(next.interfaces[1].zone, "LAN");
  EXPECT_EQ(next.policies[0].sourceZone, "lan, EDGE");
  EXPECT_EQ(next.policies[0].destZone, "ANY");
  EXPECT_EQ(next.policies[1].destZone, "EDGE");
  EXPECT_EQ(next.policies[2].sourceZone, "LAN,WEB");
  // What did not change is shared, not copied.
  EXPECT_TRUE(next.policies.sharesElementWith(doc.policies, 2));
  EXPECT_TRUE(next.interfaces.sharesElementWith(doc.interfaces, 1));
}

TEST(ZoneRename, AZoneOnlyAnInterfaceNamesGetsAnEntry) {
  const ConfigModel doc = document({{"interfaces", Json::array({iface("a", "cams")})}});
  const ConfigModel next = renameZone(doc, "CAMS", "CAMERAS", "Custom zone");
  ASSERT_EQ(next.zones.size(), 1u);
  EXPECT_EQ(next.zones[0].name, "CAMERAS");
  EXPECT_EQ(next.zones[0].description, "Custom zone");
  EXPECT_EQ(next.interfaces[0].zone, "CAMERAS");
}

TEST(ZoneDelete, RemovesTheZoneAndPullsItOutOfRulesOnly) {
  const ConfigModel doc = document(
      {{"zones", {{{"name", "dmz"}}, {{"name", "LAN"}}}},
       {"interfaces", Json::array({iface("a", "LAN")})},
       {"policies", Json::array({rule("p1", "DMZ", "lan, dmz"), rule("p2", "LAN,WEB", "ANY")})}});
  const ConfigModel next = deleteZone(doc, "DMZ");
  ASSERT_EQ(next.zones.size(), 1u);
  EXPECT_EQ(next.zones[0].name, "LAN");
  EXPECT_EQ(next.policies[0].sourceZone, "ANY");
  EXPECT_EQ(next.policies[0].destZone, "lan");
  EXPECT_EQ(next.policies[1].sourceZone, "LAN,WEB");
  EXPECT_TRUE(next.policies.sharesElementWith(doc.policies, 1));
  EXPECT_TRUE(next.interfaces.sharesElementWith(doc.interfaces, 0));
}

TEST(ZoneList, NewZoneAppendedOnceAndNeverBlank) {
  const ImmutableList<ZoneModel> zones{{.name = "lan"}};
  EXPECT_EQ(zonesWith(zones, "LAN", "Custom zone").size(), 1u);
  EXPECT_EQ(zonesWith(zones, "", "Custom zone").size(), 1u);
  const auto added = zonesWith(zones, "DMZ", "Custom zone");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1].name, "DMZ");
  EXPECT_EQ(added[1].description, "Custom zone");
}

}  // namespace
}  // namespace velmora
