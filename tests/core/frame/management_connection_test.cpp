// The client's management connection: the agent's address and port from its URL, the
// client's own address, and the stand-in when that cannot be found.
#include "app/core/frame/management_connection.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ManagementConnection, TheAgentsHostAndPortFromItsAddress) {
  const struct {
    const char* url;
    std::optional<AgentEndpoint> endpoint;
  } cases[] = {
      {"https://192.168.1.1:8443", AgentEndpoint{"192.168.1.1", 8443}},
      {"https://192.168.1.1", AgentEndpoint{"192.168.1.1", 443}},
      {"http://fw.lan/api/v1/", AgentEndpoint{"fw.lan", 80}},
      {"https://[2001:db8::1]:9443/x", AgentEndpoint{"2001:db8::1", 9443}},
      {"https://admin@10.0.0.1:8443", AgentEndpoint{"10.0.0.1", 8443}},
      {" 10.0.0.1:8443 ", AgentEndpoint{"10.0.0.1", 8443}},
      {"https://:8443", std::nullopt},
      {"https://10.0.0.1:99999", std::nullopt},
      {"https://[2001:db8::1", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(agentEndpointOf(c.url), c.endpoint) << c.url;
}

TEST(ManagementConnection, TheLocalAddressTowardTheAgent) {
  EXPECT_EQ(localAddressToward("127.0.0.1", 8443), "127.0.0.1");
  EXPECT_FALSE(localAddressToward("not an address", 8443));
  const auto connection = managementConnection("https://127.0.0.1:9443", ConfigModel{});
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->standIn);
  EXPECT_EQ(connection->connection.source, "127.0.0.1");
  EXPECT_EQ(connection->connection.destination, "127.0.0.1");
  EXPECT_EQ(connection->connection.port, 9443u);
  EXPECT_EQ(connection->connection.protocol, "tcp");
  EXPECT_TRUE(connection->connection.toFirewall);
}

TEST(ManagementConnection, AStandInClientOnTheAgentsNetwork) {
  ConfigModel doc;
  doc.interfaces = {{.zone = "WAN", .addressType = "dhcp"},
                    {.zone = "LAN", .ipv4 = "192.168.1.1/24"},
                    {.zone = "DMZ", .ipv4 = "10.0.0.2/30"}};
  EXPECT_EQ(standInClient(doc, "192.168.1.1"), "192.168.1.2");
  EXPECT_EQ(standInClient(doc, "10.0.0.2"), "10.0.0.1");  // not the firewall's own
  EXPECT_EQ(standInClient(doc, "127.0.0.1"), "127.0.0.1");
  EXPECT_FALSE(standInClient(doc, "172.16.0.1"));
}

}  // namespace
}  // namespace velmora
