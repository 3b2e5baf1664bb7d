// The network cards the agent reports and the DHCP renewal, against its running document:
// the cards plugged in do not change when the document adds or drops one.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"

namespace velmora::agent::test {
namespace {

class InterfacesTest : public AgentTest {
 protected:
  InterfacesTest() : token(login()) {}

  Json cards() { return ok(get("/api/v1/interfaces/discover", token)); }
  static const Json* card(const Json& list, const std::string& name) {
    for (const Json& c : list) {
      if (c["name"] == name) return &c;
    }
    return nullptr;
  }
  // Stores `doc` as the candidate, applies and confirms it.
  void applyDocument(const Json& doc) {
    ok(post("/api/v1/config/candidate", doc, token));
    ok(call("POST", "/api/v1/config/apply", token));
    ok(call("POST", "/api/v1/config/confirm", token));
  }
  Json running() { return ok(get("/api/v1/config/running", token)); }

  std::string token;
};

TEST_F(InterfacesTest, ReportsThePluggedInCardsWithTheirStateAndVlans) {
  const Json list = cards();
  ASSERT_NE(card(list, "lo"), nullptr);
  EXPECT_EQ((*card(list, "lo"))["is_loopback"], true);
  for (const char* name : {"eth0", "eth1", "eth2"}) {
    ASSERT_NE(card(list, name), nullptr) << name;
    EXPECT_EQ((*card(list, name))["is_up"], true) << name;
  }
  ASSERT_NE(card(list, "eth3"), nullptr);
  EXPECT_EQ((*card(list, "eth3"))["is_up"], false);  // plugged in, not configured
  ASSERT_NE(card(list, "eth1.20"), nullptr);
  EXPECT_EQ((*card(list, "eth1.20"))["is_vlan"], true);
  // A VLAN shares its card's hardware address.
  EXPECT_EQ((*card(list, "eth1.20"))["mac"], (*card(list, "eth1"))["mac"]);
  EXPECT_EQ(card(list, "eth4"), nullptr);
}

TEST_F(InterfacesTest, AddingOrDroppingACardInTheDocumentPlugsNothingInOrOut) {
  const Json before = cards();
  Json doc = running();
  // The spare card joins, switched on, with a MAC override; eth2 leaves the document.
  doc["interfaces"].push_back({{"id", "if_9"},
                               {"name", ""},
                               {"device", "eth3"},
                               {"parent", ""},
                               {"vlan_id", 0},
                               {"zone", "LAN"},
                               {"enabled", true},
                               {"address_type", "dhcp"},
                               {"ipv4", ""},
                               {"gateway", ""},
                               {"dns_servers", Json::array()},
                               {"mtu", 1500},
                               {"mac_address", "02:00:00:00:00:09"}});
  Json& list = doc["interfaces"];
  list.erase(
      std::remove_if(list.begin(), list.end(), [](const Json& i) { return i["device"] == "eth2"; }),
      list.end());
  applyDocument(doc);
  const Json after = cards();
  EXPECT_EQ(after.size(), before.size());
  ASSERT_NE(card(after, "eth3"), nullptr);
  EXPECT_EQ((*card(after, "eth3"))["is_up"], true);
  EXPECT_EQ((*card(after, "eth3"))["mac"], (*card(before, "eth3"))["mac"]);  // burnt in
  ASSERT_NE(card(after, "eth2"), nullptr);
  EXPECT_EQ((*card(after, "eth2"))["is_up"], false);
  EXPECT_EQ(card(after, "eth4"), nullptr);
}

TEST_F(InterfacesTest, RenewsOnlyARunningDhcpClient) {
  EXPECT_EQ(post("/api/v1/interfaces/renew-dhcp", {{"id", "if_1714550400101"}}, token).status, 409);
  EXPECT_EQ(post("/api/v1/interfaces/renew-dhcp", {{"id", "nope"}}, token).status, 404);
  Json doc = running();
  doc["interfaces"][0]["address_type"] = "dhcp";
  applyDocument(doc);
  const Json answer =
      ok(post("/api/v1/interfaces/renew-dhcp", {{"id", "if_1714550400101"}}, token));
  EXPECT_EQ(answer["device"], "eth0");
}

}  // namespace
}  // namespace velmora::agent::test
