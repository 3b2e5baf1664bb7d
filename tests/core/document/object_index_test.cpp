// The object name index and the object filter, on object lists read from JSON.
#include "app/core/document/object_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/document/object_filter.h"

namespace velmora {
namespace {

ImmutableList<ObjectModel> objectsFrom(const char* objectsJson) {
  std::string why;
  auto doc = ConfigModel::fromJson(
      nlohmann::json::parse(std::string(R"({"objects":)") + objectsJson + "}"), &why);
  if (!doc) ADD_FAILURE() << why;
  return doc ? doc->objects : ImmutableList<ObjectModel>{};
}

TEST(ObjectNameIndex, Lookups) {
  auto index = ObjectNameIndex::build(objectsFrom(R"([
    {"id":"1","name":"A","values":["10.0.0.0/8"]},
    {"id":"2","name":"B","values":["10.1.0.0/16"," 192.168.1.10 ","","10.0.0.0/33",
                                   "300.1.1.1/24","fe80::1"]},
    {"id":"3","name":"C","values":["192.168.1.10"]},
    {"id":"4","name":"Geo","type":"geoip","values":["1.2.3.0/24","1.2.3.4"],
     "source":{"kind":"geoip_country","country_code":"SE"}},
    {"id":"5","name":"Manual","values":["5.5.5.0/24"],"source":{"kind":""}},
    {"id":"6","name":"Any","values":["172.16.0.0/0"]}
  ])"));
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"10.1.2.3", "A"},      // first match, not the longest prefix
      {"192.168.1.10", "B"},  // trimmed value; the first object listing it wins
      {"fe80::1", "B"},       // exact text, also when not IPv4
      {"1.2.3.4", "Any"},     // GeoIP values are never named; the /0 covers everything
      {"5.5.5.5", "Manual"},  // a source with an empty kind is not automatic; before /0
      {"", std::nullopt},    {"host.example", std::nullopt}, {"fe80::2", std::nullopt},
  };
  for (const auto& [address, name] : cases) {
    EXPECT_EQ(index.lookup(address), name) << address;
    EXPECT_EQ(index.lookup(address), name) << address << " (cached)";
  }
  // The invalid CIDR values were dropped; the /0 network is kept.
  ASSERT_EQ(index.networks().size(), 4u);
  EXPECT_EQ(index.networks()[3].name, "Any");
  EXPECT_EQ(index.networks()[3].mask, 0u);
}

TEST(ObjectNameIndex, CacheHoldsAnswersOfItsBuild) {
  auto index =
      ObjectNameIndex::build(objectsFrom(R"([{"id":"1","name":"A","values":["10.0.0.1"]}])"));
  EXPECT_EQ(index.lookup("10.0.0.2"), std::nullopt);
  EXPECT_EQ(index.lookup("10.0.0.1"), "A");
  EXPECT_EQ(ObjectNameIndex::build({}).lookup("10.0.0.1"), std::nullopt);
}

TEST(ObjectFilter, IsCidrAndInferType) {
  const std::vector<std::pair<std::string, bool>> cidr{
      {"10.0.0.0/24", true}, {" 10.0.0.0/24 ", true},
      {"10.0.0.0/99", true}, {"x/1", true},
      {"/24", false},        {"10.0.0.0/", false},
      {"10.0.0.1", false},   {"a/b", false},
      {"1/2/3", false},      {"", false}};
  for (const auto& [text, expected] : cidr)
    EXPECT_EQ(isCidr(text), expected) << text;

  using V = std::vector<std::string>;
  EXPECT_EQ(inferObjectType(V{" ", ""}, "geoip"), "geoip");
  EXPECT_EQ(inferObjectType(V{}, "host"), "host");
  EXPECT_EQ(inferObjectType(V{"10.0.0.0/24", " ", "10.0.1.0/24"}, "host"), "network");
  EXPECT_EQ(inferObjectType(V{"10.0.0.0/24", "10.0.1.5"}, "network"), "host");
}

TEST(ObjectFilter, Categories) {
  auto objects = objectsFrom(R"([
    {"id":"g","name":"G","type":"group","values":[],"source":{"kind":"geoip_country"}},
    {"id":"geo","name":"SE","type":"geoip","source":{"kind":"geoip_country"}},
    {"id":"tf","name":"Drop","type":"iplist","source":{"kind":"spamhaus_drop"}},
    {"id":"n","name":"N","type":"network","values":["10.0.0.1"]},
    {"id":"n2","name":"N2","type":"host","values":["10.0.0.0/24"," ","10.0.1.0/24"]},
    {"id":"h","name":"H","type":"host","values":["10.0.0.0/24","10.0.1.5"]},
    {"id":"h2","name":"H2","type":"host","values":[]},
    {"id":"h3","name":"H3","type":"iplist","values":["1.1.1.1"],"source":{"kind":""}}
  ])");
  const std::vector<ObjectCategory> expected{ObjectCategory::group,      ObjectCategory::geoip,
                                             ObjectCategory::threatFeed, ObjectCategory::network,
                                             ObjectCategory::network,    ObjectCategory::host,
                                             ObjectCategory::host,       ObjectCategory::host};
  ASSERT_EQ(objects.size(), expected.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objectCategoryOf(objects[i]), expected[i]) << objects[i].id;
  }
  EXPECT_EQ(countByCategory(objects),
            (std::map<ObjectCategory, int>{{ObjectCategory::group, 1},
                                           {ObjectCategory::network, 2},
                                           {ObjectCategory::host, 3},
                                           {ObjectCategory::geoip, 1},
                                           {ObjectCategory::threatFeed, 1}}));
  EXPECT_TRUE(countByCategory({}).empty());
}

std::vector<std::string> ids(const ImmutableList<ObjectModel>& objects) {
  std::vector<std::string> out;
  for (const auto& o : objects)
    out.push_back(o.id);
  return out;
}

TEST(ObjectFilter, SearchAndSort) {
  auto objects = objectsFrom(R"([
    {"id":"2","name":"b","values":["10.0.0.1"]},
    {"id":"3","name":"A","values":["10.0.0.0/24"],"description":"Office LAN"},
    {"id":"1","name":"a","values":["192.168.1.7"]},
    {"id":"feed","name":"Tor","type":"iplist","values":["192.168.1.99"],
     "source":{"kind":"tor_exit_nodes"}},
    {"id":"g1","name":"G1","type":"group","values":["g2","2","missing"]},
    {"id":"g2","name":"G2","type":"group","values":["g1","3"]},
    {"id":"g3","name":"G3","type":"group","values":["192.168.1.7"]}
  ])");
  using V = std::vector<std::string>;
  struct Case {
    std::string query;
    std::optional<ObjectCategory> category;
    V expected;
  };
  const std::vector<Case> cases{
      {"", std::nullopt, V{"1", "3", "2", "g1", "g2", "g3", "feed"}},
      {"  A ", std::nullopt, V{"1", "3", "g1", "g2"}},  // trimmed, any case; groups via A
      {"office", std::nullopt, V{"3"}},                 // description
      {"192.168.1", std::nullopt, V{"1"}},              // values of plain objects only
      {"g2", std::nullopt, V{"g1", "g2"}},              // G1 lists G2; G2 finds itself by name
      {"b", std::nullopt, V{"2", "g1", "g2"}},          // G1 holds b; G2 through G1
      {"a", ObjectCategory::group, V{"g1", "g2"}},      // through G1 → G2 → A, and G2 → A
      {"nothing", std::nullopt, V{}},                   // cyclic groups end
      {"", ObjectCategory::network, V{"3"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(filterAndSortObjects(objects, c.query, c.category)), c.expected) << c.query;
  }
}

}  // namespace
}  // namespace velmora
