// The agent judges the values of a candidate: addresses, networks, ports and zone names
// that do not parse are refused with a text naming the member, and nothing is stored.
#include "config_values.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"

namespace velmora::agent::test {
namespace {

TEST(ConfigValues, Parsers) {
  for (const char* good : {"10.0.0.1", "192.168.113.254", "::1", "fd00::1"}) {
    EXPECT_TRUE(isIpAddress(good)) << good;
  }
  for (const char* bad : {"", "banana", "10.0.0", "10.0.0.256", "10.0.0.1/24", " 10.0.0.1"}) {
    EXPECT_FALSE(isIpAddress(bad)) << bad;
  }
  for (const char* good : {"10.99.0.0/16", "0.0.0.0/0", "10.0.0.1/32", "fd00::/64"}) {
    EXPECT_TRUE(isNetwork(good)) << good;
  }
  for (const char* bad :
       {"10.99.0.0/33", "foo/bar", "10.0.0.0", "10.0.0.0/", "10.0.0.0/08", "fd00::/129"}) {
    EXPECT_FALSE(isNetwork(bad)) << bad;
  }
  for (const char* good : {"1", "443", "65535", "1000-2000", "5000:5100"}) {
    EXPECT_TRUE(isPortOrRange(good)) << good;
  }
  for (const char* bad : {"0", "65536", "http", "2000-1000", "-5", "80-"}) {
    EXPECT_FALSE(isPortOrRange(bad)) << bad;
  }
  for (const char* good : {"LAN", "GUEST_WIFI", "dmz-2"}) {
    EXPECT_TRUE(isZoneName(good)) << good;
  }
  for (const char* bad : {"", "LAN; rm", "two words", "ÅÄÖ"}) {
    EXPECT_FALSE(isZoneName(bad)) << bad;
  }
}

class ConfigValuesTest : public AgentTest {
 protected:
  ConfigValuesTest() : token(login()) {}
  Json running() { return ok(get("/api/v1/config/running", token)); }
  std::string token;
};

TEST_F(ConfigValuesTest, RefusesACandidateWhoseValuesDoNotParseAndNamesTheMember) {
  // The starting configuration passes.
  EXPECT_EQ(checkValues(running()), std::nullopt);
  const struct {
    const char* what;
    std::function<void(Json&)> edit;
    const char* named;
  } cases[] = {
      {"route network with a prefix past 32",
       [](Json& d) { d["static_routes"][0]["network"] = "10.99.0.0/33"; },
       "static_routes[0].network: \"10.99.0.0/33\""},
      {"route network and gateway that are words",
       [](Json& d) {
         d["static_routes"][0]["network"] = "foo/bar";
         d["static_routes"][0]["gateway"] = "banana";
       },
       "static_routes[0].network: \"foo/bar\""},
      {"route gateway", [](Json& d) { d["static_routes"][0]["gateway"] = "banana"; },
       "static_routes[0].gateway: \"banana\""},
      {"interface address", [](Json& d) { d["interfaces"][0]["ipv4"] = "300.1.1.1/24"; },
       "interfaces[0].ipv4"},
      {"interface zone", [](Json& d) { d["interfaces"][0]["zone"] = "LAN; reboot"; },
       "interfaces[0].zone"},
      {"policy zone", [](Json& d) { d["policies"][0]["source_zone"] = "LAN,,"; },
       "policies[0].source_zone"},
      {"service port",
       [](Json& d) {
         d["services"][0]["ports"] = {"80", "http"};
       },
       "services[0].ports[1]: \"http\""},
      {"management port", [](Json& d) { d["settings"]["api_port"] = 70000; },
       "settings.api_port: 70000"},
      {"DHCP reservation outside its interface's network",
       [](Json& d) {
         for (Json& ifc : d["interfaces"]) {
           if (ifc.value("device", "") != "eth1") continue;
           ifc["dhcp"]["reservations"].push_back(
               {{"hostname", "camera"}, {"mac", "aa:bb:cc:dd:ee:01"}, {"ip", "192.168.30.77"}});
         }
       },
       "].ip: \"192.168.30.77\" is outside the interface's network"},
  };
  const Json before = running();
  ASSERT_FALSE(before["static_routes"].empty());
  ASSERT_FALSE(before["services"].empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json doc = before;
    c.edit(doc);
    Response r = post("/api/v1/config/candidate", doc, token);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find(c.named), std::string::npos) << r.body;
    EXPECT_EQ(ok(get("/api/v1/config/candidate", token))["revision"], before["revision"]);
  }
  // A good value is stored.
  Json doc = before;
  doc["static_routes"][0]["network"] = "10.99.0.0/16";
  EXPECT_EQ(post("/api/v1/config/candidate", doc, token).status, 200);
}

}  // namespace
}  // namespace velmora::agent::test
