// The texts of the pending-changes review: grouping, headings, field labels and rows.
#include "app/core/frame/pending_changes_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"

namespace velmora {
namespace {

using Json = nlohmann::json;
using K = ChangeKind;

ConfigChange change(std::string section, std::string item, std::string field, K kind,
                    std::optional<std::string> before, std::optional<std::string> after) {
  return {std::move(section), std::move(item), std::move(field), kind,
          std::move(before),  std::move(after)};
}

TEST(ReviewGrouping, SectionsInOrderOfTheirFirstChangeChangesInListOrder) {
  const ConfigChange a1 = change("policies", "Web", "action", K::modified, "drop", "accept");
  const ConfigChange b1 = change("zones", "DMZ", "", K::added, std::nullopt, "");
  const ConfigChange a2 = change("policies", "Mail", "", K::removed, "action=drop", std::nullopt);
  const ConfigChange c1 = change("revision", "", "", K::modified, "7", "8");
  EXPECT_EQ(
      groupBySection({a1, b1, a2, c1}),
      (std::vector<SectionChanges>{{"policies", {a1, a2}}, {"zones", {b1}}, {"revision", {c1}}}));
  EXPECT_TRUE(groupBySection({}).empty());
}

TEST(ReviewTexts, SectionHeadingsAndFieldLabels) {
  EXPECT_EQ(sectionHeading("interfaces"), "GRÄNSSNITT");
  EXPECT_EQ(sectionHeading("static_routes"), "STATISKA RUTTER");
  EXPECT_EQ(sectionHeading("settings"), "INSTÄLLNINGAR");
  EXPECT_EQ(sectionHeading("wireguard"), "WIREGUARD");
  EXPECT_EQ(sectionHeading("revision"), "REVISION");  // no title: the key itself
  EXPECT_EQ(sectionHeading("ntp"), "NTP");

  EXPECT_EQ(fieldLabel("ipv4"), "IP-adress");
  EXPECT_EQ(fieldLabel("source_zone"), "från");
  EXPECT_EQ(fieldLabel("rollback_timeout_sec"), "rollback-timeout");
  EXPECT_EQ(fieldLabel("dhcp.lease_time_sec"), "dhcp.lease_time_sec");  // a path as it is
  EXPECT_EQ(fieldLabel("Enabled"), "Enabled");                          // exact match only
}

TEST(ReviewTexts, RowsShowItemFieldAndValuesByKind) {
  struct Case {
    const char* what;
    ConfigChange change;
    std::string first;  // item, separator and field label
    std::optional<std::string> before, after, summary;
  };
  const std::vector<Case> cases{
      {"modified with item and field",
       change("policies", "Web", "dest_zone", K::modified, "DMZ", "LAN"), "Web · till", "DMZ",
       "LAN", std::nullopt},
      {"a missing or empty side reads as a dash",
       change("wireguard", "", "", K::modified, "", "enabled=true"), "", "—", "enabled=true",
       std::nullopt},
      {"item without field: no separator",
       change("objects", "NAS", "", K::modified, std::nullopt, "x"), "NAS", "—", "x", std::nullopt},
      {"field without item: no separator",
       change("settings", "", "timezone", K::modified, "UTC", "Europe/Stockholm"), "tidszon", "UTC",
       "Europe/Stockholm", std::nullopt},
      {"added shows its summary", change("zones", "IOT", "", K::added, std::nullopt, "x=1"), "IOT",
       std::nullopt, std::nullopt, "x=1"},
      {"added with an empty summary has no second line",
       change("zones", "DMZ", "", K::added, std::nullopt, ""), "DMZ", std::nullopt, std::nullopt,
       std::nullopt},
      {"removed shows what was there",
       change("objects", "Printer", "", K::removed, "type=host, values=10.0.0.9", std::nullopt),
       "Printer", std::nullopt, std::nullopt, "type=host, values=10.0.0.9"},
  };
  for (const Case& c : cases) {
    const ChangeRowText row = changeRowText(c.change);
    EXPECT_EQ(row.item + row.separator + row.fieldLabel, c.first) << c.what;
    EXPECT_EQ(row.before, c.before) << c.what;
    EXPECT_EQ(row.after, c.after) << c.what;
    EXPECT_EQ(row.summary, c.summary) << c.what;
  }
}

// The revision is the agent's own bookkeeping, not a change the user made.
TEST(ReviewTexts, ARevisionOnlyDifferenceListsNothing) {
  const ConfigModel running = *ConfigModel::fromJson(Json{{"revision", 7}});
  const ConfigModel candidate = *ConfigModel::fromJson(Json{{"revision", 8}});
  EXPECT_TRUE(groupBySection(diffConfigs(&running, &candidate)).empty());
}

}  // namespace
}  // namespace velmora
