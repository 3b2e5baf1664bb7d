// The configuration diff: which changes two documents produce, in which order and text.
#include "app/core/document/config_diff.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;
using K = ChangeKind;
constexpr std::nullopt_t none = std::nullopt;

std::ostream& operator<<(std::ostream& os, const std::optional<std::string>& v) {
  return os << (v ? "\"" + *v + "\"" : std::string("none"));
}

}  // namespace

// Readable failure output.
void PrintTo(const ConfigChange& c, std::ostream* os) {
  *os << "{" << c.section << " | " << c.item << " | " << c.field << " | "
      << static_cast<int>(c.kind) << " | " << c.before << " -> " << c.after << "}";
}

namespace {

struct Case {
  const char* what;
  const char* before;
  const char* after;
  std::vector<ConfigChange> expected;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(diffConfigs(Json::parse(c.before), Json::parse(c.after)), c.expected) << c.what;
  }
}

TEST(ConfigDiff, NothingToList) {
  check({
      {"identical",
       R"({"revision":1,"zones":[{"name":"LAN"}]})",
       R"({"revision":1,"zones":[{"name":"LAN"}]})",
       {}},
      {"key order and status keys",
       R"({"objects":[{"id":"o1","name":"A","source":{"kind":"custom_url","url":"u",
           "last_updated":"t1","last_error":"","entry_count":3}}]})",
       R"({"objects":[{"source":{"url":"u","kind":"custom_url","last_updated":"t2",
           "last_error":"timeout","entry_count":9},"name":"A","id":"o1"}]})",
       {}},
      {"old side none", "null", R"({"revision":8})", {}},
      {"new side none", R"({"revision":8})", "null", {}},
      {"swapped policies",
       R"({"policies":[{"id":"p1","name":"A"},{"id":"p2","name":"B"}]})",
       R"({"policies":[{"id":"p2","name":"B"},{"id":"p1","name":"A"}]})",
       {}},
      {"missing equals null",
       R"({"static_routes":[{"id":"r1","network":"10.0.0.0/8"}]})",
       R"({"static_routes":[{"id":"r1","network":"10.0.0.0/8","interface":null}]})",
       {}},
      {"equal numbers", R"({"version":1})", R"({"version":1.0})", {}},
  });
}

TEST(ConfigDiff, RootAndSectionValues) {
  check({
      // Maintained by the agent on every store: one edit is one change.
      {"version, revision and updated_at are the agent's",
       R"({"version":1,"updated_at":"a","revision":7,"zones":[]})",
       R"({"version":2,"updated_at":"b","revision":8,"zones":[{"name":"DMZ"}]})",
       {{"zones", "DMZ", "", K::added, none, ""}}},
      {"known sections first, in their order, then the others sorted",
       R"({"zz":1,"settings":{"hostname":"a"},"ntp":{"enabled":false},"interfaces":[],
           "revision":1})",
       R"({"zz":2,"settings":{"hostname":"b"},"ntp":{"enabled":true},"interfaces":[1],
           "revision":2})",
       {{"interfaces", "", "", K::modified, "[]", "1"},
        {"settings", "", "hostname", K::modified, "a", "b"},
        {"ntp", "", "enabled", K::modified, "false", "true"},
        {"zz", "", "", K::modified, "1", "2"}}},
      {"section on one side only",
       R"({"revision":1})",
       R"({"revision":1,"wireguard":{"enabled":true,"peers":[],"listen_port":51820}})",
       {{"wireguard", "", "", K::modified, "", "enabled=true, peers=[], listen_port=51820"}}},
      {"section removed",
       R"({"dns":{"servers":["1.1.1.1"]}})",
       R"({})",
       {{"dns", "", "", K::modified, "servers=1.1.1.1", ""}}},
      {"nested record keys form a dotted field",
       R"({"policies":[{"id":"p1","name":"Web","schedule":{"start_time":"08:00","days":["Monday"]}}]})",
       R"({"policies":[{"id":"p1","name":"Web","schedule":{"start_time":"09:00","days":["Monday","Friday"]}}]})",
       {{"policies", "Web", "schedule.days", K::modified, "Monday", "Monday, Friday"},
        {"policies", "Web", "schedule.start_time", K::modified, "08:00", "09:00"}}},
      {"sorted field keys, object rendering skips status keys",
       R"({"objects":[{"id":"o1","name":"Feed","values":["1.2.3.0/24"],"source":null}]})",
       R"({"objects":[{"id":"o1","name":"Feed","values":["1.2.3.0/24","5.6.7.0/24"],
           "source":{"kind":"custom_url","url":"u","last_error":"x","entry_count":2}}]})",
       {{"objects", "Feed", "source", K::modified, "", "kind=custom_url, url=u"},
        {"objects", "Feed", "values", K::modified, "1.2.3.0/24", "1.2.3.0/24, 5.6.7.0/24"}}},
  });
}

TEST(ConfigDiff, ListElements) {
  check({
      {"renamed policy is labelled by its new name",
       R"({"policies":[{"id":"p1","name":"Web","action":"accept"}]})",
       R"({"policies":[{"id":"p1","name":"Web servers","action":"accept"}]})",
       {{"policies", "Web servers", "name", K::modified, "Web", "Web servers"}}},
      {"zone added without summary",
       R"({"zones":[{"name":"LAN","description":""}]})",
       R"({"zones":[{"name":"LAN","description":""},{"name":"DMZ","description":""}]})",
       {{"zones", "DMZ", "", K::added, none, ""}}},
      {"removed element summarised, a disabled one ends in enabled=false",
       R"({"static_routes":[{"id":"r1","name":"Lab","enabled":false,"network":"10.0.0.0/8",
           "gateway":"192.168.1.1","interface":"","description":"x"}]})",
       R"({"static_routes":[]})",
       {{"static_routes", "Lab", "", K::removed,
         "network=10.0.0.0/8, gateway=192.168.1.1, enabled=false", none}}},
      {"additions first in new order, then removals and changes in old order",
       R"({"policies":[{"id":"a","name":"A"},{"id":"b","name":"B"},{"id":"c","name":"C"}]})",
       R"({"policies":[{"id":"y","name":"Y"},{"id":"c","name":"C2"},{"id":"x","name":"X"},
           {"id":"a","name":"A"}]})",
       {{"policies", "Y", "", K::added, none, ""},
        {"policies", "X", "", K::added, none, ""},
        {"policies", "B", "", K::removed, "", none},
        {"policies", "C2", "name", K::modified, "C", "C2"}}},
      {"summary keys in their order, empty renderings dropped",
       R"({"policies":[]})",
       R"({"policies":[{"enabled":true,"id":"p","service":"HTTP","name":"P","zone":"",
           "action":"drop","source_zone":"LAN","dest_zone":"WAN","values":[]}]})",
       {{"policies", "P", "", K::added, none,
         "action=drop, source_zone=LAN, dest_zone=WAN, service=HTTP, values=[], enabled=true"}}},
      {"identity by device when id and name are missing, label falls back to it",
       R"({"interfaces":[{"device":"eth0","mtu":1500}]})",
       R"({"interfaces":[{"device":"eth0","mtu":9000}]})",
       {{"interfaces", "eth0", "mtu", K::modified, "1500", "9000"}}},
      {"an element with an empty id makes the list use the next identity key",
       R"({"objects":[{"id":"","name":"A","type":"host"},{"id":"o2","name":"B","type":"host"}]})",
       R"({"objects":[{"id":"","name":"A","type":"network"},{"id":"o2","name":"B","type":"host"}]})",
       {{"objects", "A", "type", K::modified, "host", "network"}}},
      {"numeric identity, label from the identity",
       R"({"things":[{"id":7,"v":1}]})",
       R"({"things":[{"id":7,"v":2}]})",
       {{"things", "7", "v", K::modified, "1", "2"}}},
      {"a later duplicate identity replaces the earlier in its place",
       R"({"zones":[{"name":"LAN","description":"a"},{"name":"LAN","description":"b"}]})",
       R"({"zones":[{"name":"LAN","description":"c"}]})",
       {{"zones", "LAN", "description", K::modified, "b", "c"}}},
      {"list of objects without identity is one change",
       R"({"ids":{"rules":[{"sid":1},{"sid":2}]}})",
       R"({"ids":{"rules":[{"sid":1}]}})",
       {{"ids", "", "rules", K::modified, "sid=1, sid=2", "sid=1"}}},
      {"top-level list without identity",
       R"({"zones":["a","b"]})",
       R"({"zones":["a"]})",
       {{"zones", "", "", K::modified, "a, b", "a"}}},
  });
}

TEST(ConfigDiff, ListsInsideElements) {
  check({
      {"dns_servers of an interface",
       R"({"interfaces":[{"id":"if1","name":"LAN","dns_servers":["1.1.1.1"]}]})",
       R"({"interfaces":[{"id":"if1","name":"LAN","dns_servers":["1.1.1.1","8.8.8.8"]}]})",
       {{"interfaces", "LAN", "dns_servers", K::modified, "1.1.1.1", "1.1.1.1, 8.8.8.8"}}},
      {"DHCP reservation added under an interface",
       R"({"interfaces":[{"id":"if1","name":"LAN","dhcp":{"enabled":true,"reservations":[
           {"mac":"aa","ip":"10.0.0.2","hostname":"printer"}]}}]})",
       R"({"interfaces":[{"id":"if1","name":"LAN","dhcp":{"enabled":true,"reservations":[
           {"mac":"aa","ip":"10.0.0.2","hostname":"printer"},
           {"mac":"bb","ip":"10.0.0.3","hostname":"nas"}]}}]})",
       {{"interfaces", "LAN › nas", "dhcp", K::added, none, "ip=10.0.0.3, mac=bb"}}},
      {"changed reservation: the inner field under the record's key",
       R"({"interfaces":[{"id":"if1","name":"LAN","dhcp":{"reservations":[
           {"mac":"aa","ip":"10.0.0.2","hostname":"printer"}]}}]})",
       R"({"interfaces":[{"id":"if1","name":"LAN","dhcp":{"reservations":[
           {"mac":"aa","ip":"10.0.0.9","hostname":"printer"}]}}]})",
       {{"interfaces", "LAN › printer", "dhcp.ip", K::modified, "10.0.0.2", "10.0.0.9"}}},
      {"identifiable list directly in a section has no item prefix",
       R"({"wireguard":{"peers":[]}})",
       R"({"wireguard":{"peers":[{"id":"peer-1","name":"Phone"}]}})",
       {{"wireguard", "Phone", "", K::added, none, ""}}},
  });
}

TEST(ConfigDiff, LongListsAreCounted) {
  Json a = Json::array(), b = Json::array();
  for (int i = 0; i < 20; ++i) {
    a.push_back("a" + std::to_string(i));
    b.push_back("b" + std::to_string(i));
  }
  Json thirteen = Json::array();
  for (int i = 0; i < 13; ++i)
    thirteen.push_back(i);
  Json twelve = Json::array();
  for (int i = 0; i < 12; ++i)
    twelve.push_back(i);

  auto changes = diffConfigs(Json{{"settings", {{"allowed_management_lan", a}}}},
                             Json{{"settings", {{"allowed_management_lan", b}}}});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].before, "20 poster (a0, a1, a2, …)");
  EXPECT_EQ(changes[0].after, "20 poster (b0, b1, b2, …)");

  changes = diffConfigs(Json{{"x", twelve}}, Json{{"x", thirteen}});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].before, "0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11");
  EXPECT_EQ(changes[0].after, "13 poster (0, 1, 2, …)");
}

TEST(ConfigDiff, RefusesInputNestedBeyondAnyDocument) {
  std::string deep = R"({"a":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_TRUE(diffConfigs(Json::parse(deep), Json::parse(R"({"a":1})")).empty());
  EXPECT_TRUE(diffConfigs(Json::parse("[]"), Json::parse("{}")).empty());
}

TEST(ConfigDiff, TwoDocuments) {
  auto read = [](const char* text) {
    std::string why;
    auto model = ConfigModel::fromJson(nlohmann::json::parse(text), &why);
    if (!model) ADD_FAILURE() << why;
    return model.value_or(ConfigModel{});
  };
  const ConfigModel running = read(R"({"revision":7,"objects":[{"id":"o1","name":"Feed",
      "type":"iplist","source":{"kind":"custom_url","last_updated":"a","entry_count":1}}]})");
  const ConfigModel candidate = read(R"({"revision":8,"objects":[{"id":"o1","name":"Feed B",
      "type":"iplist","source":{"kind":"custom_url","last_updated":"b","entry_count":5}}]})");
  // The revision and the feed's status are the agent's: the one change is the name.
  EXPECT_EQ(
      diffConfigs(&running, &candidate),
      (std::vector<ConfigChange>{{"objects", "Feed B", "name", K::modified, "Feed", "Feed B"}}));
  EXPECT_TRUE(diffConfigs(&candidate, &candidate).empty());
  EXPECT_TRUE(diffConfigs(nullptr, &candidate).empty());
  EXPECT_TRUE(diffConfigs(&running, nullptr).empty());
}

}  // namespace
}  // namespace velmora
