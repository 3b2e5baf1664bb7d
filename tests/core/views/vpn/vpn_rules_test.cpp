// The VPN view's rules: the address proposed for a new peer, the client file, the names
// files are saved under, the entries the add flows make.
#include "app/core/views/vpn/vpn_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

WireGuardConfigModel serverWith(std::string address, const std::vector<std::string>& peerIps) {
  std::vector<WireGuardPeerModel> peers;
  for (std::size_t i = 0; i < peerIps.size(); ++i) {
    peers.push_back(WireGuardPeerModel{}.copyWith(
        {.id = "peer-" + std::to_string(i), .allowedIps = peerIps[i]}));
  }
  return defaultWireGuard().copyWith(
      {.address = std::move(address), .peers = ImmutableList<WireGuardPeerModel>(peers)});
}

// Every host address of a.b.c.from ... a.b.c.to as "/32".
std::vector<std::string> hosts(const std::string& prefix, int from, int to) {
  std::vector<std::string> all;
  for (int i = from; i <= to; ++i)
    all.push_back(prefix + std::to_string(i) + "/32");
  return all;
}

TEST(SuggestNextClientIp, NextFreeHostInsideTheServersNetwork) {
  const struct {
    const char* address;
    std::vector<std::string> peers;
    const char* expected;  // null: none free
  } cases[] = {
      {"10.8.0.1/24", {"10.8.0.2/32", "10.8.0.3/32", "10.8.0.4/32"}, "10.8.0.5/32"},
      {"10.66.66.1/24", {}, "10.66.66.2/32"},
      // A removed peer leaves its address free again.
      {"10.66.66.1/24", {"10.66.66.2/32", "10.66.66.4/32"}, "10.66.66.3/32"},
      // Peers listed out of order, or with more than one network, still count.
      {"10.66.66.1/24", {"10.66.66.3/32", " 10.66.66.2/32 , fd00::2/128"}, "10.66.66.4/32"},
      // The server need not hold the first address.
      {"10.66.66.254/24", {}, "10.66.66.1/32"},
      // Nearly full: the last host; full: none, never .256 or the next network.
      {"10.66.66.1/24", hosts("10.66.66.", 2, 253), "10.66.66.254/32"},
      {"10.66.66.1/24", hosts("10.66.66.", 2, 254), nullptr},
      // Other prefixes: a /16 carries past .255 into the next third part.
      {"172.16.0.1/16", hosts("172.16.0.", 2, 255), "172.16.1.0/32"},
      {"10.0.0.1/30", {}, "10.0.0.2/32"},
      {"10.0.0.1/30", {"10.0.0.2/32"}, nullptr},
      {"10.0.0.0/31", {}, "10.0.0.1/32"},
      {"10.0.0.1/32", {}, nullptr},
      {"10.9.8.1/28", hosts("10.9.8.", 2, 13), "10.9.8.14/32"},
      {"10.9.8.1/28", hosts("10.9.8.", 2, 14), nullptr},
      // The server's address given inside the network's block.
      {"192.168.50.129/25", {}, "192.168.50.130/32"},
      // Without a prefix the address reads as a /24.
      {"10.8.0.1", {"10.8.0.2/32"}, "10.8.0.3/32"},
      // Anything else stands for the default network 10.66.66.0/24.
      {"fd00::1/64", {"10.66.66.2/32"}, "10.66.66.3/32"},
      {"", {}, "10.66.66.2/32"},
      {"10.8.0/24", {}, "10.66.66.2/32"},
      {"10.8.0.300/24", {}, "10.66.66.2/32"},
      {"10.8.0.1/33", {}, "10.66.66.2/32"},
      {"10.66.66.2/33", {}, "10.66.66.3/32"},  // the address typed is still taken
  };
  for (const auto& c : cases) {
    const auto proposal = suggestNextClientIp(serverWith(c.address, c.peers));
    if (c.expected) {
      EXPECT_EQ(proposal.value_or("(none)"), c.expected) << c.address;
    } else {
      EXPECT_FALSE(proposal) << c.address << " proposed " << *proposal;
    }
  }
}

TEST(ServerKeyOf, OnlyATextKey) {
  EXPECT_EQ(serverKeyOf(nlohmann::json{{"public_key", "K="}, {"interface", "wg0"}}), "K=");
  for (const nlohmann::json& info : {nlohmann::json{{"public_key", 5}}, nlohmann::json::object(),
                                     nlohmann::json{{"public_key", nullptr}},
                                     nlohmann::json::array({"K="}), nlohmann::json("K=")}) {
    EXPECT_FALSE(serverKeyOf(info)) << info.dump();
  }
}

TEST(PortFromText, KeepsTheStoredPortUnlessTheTextIsAPort) {
  EXPECT_EQ(portFromText(" 51821 ", 51820), 51821);
  EXPECT_EQ(portFromText("65535", 1), 65535);
  for (const char* text : {"", "abc", "0", "65536", "-5", "12 34", "99999999999999"})
    EXPECT_EQ(portFromText(text, 1194), 1194) << text;
}

TEST(Sections, AMissingSectionIsTheDefault) {
  const ConfigModel empty;
  const WireGuardConfigModel wg = currentWireGuard(empty);
  EXPECT_FALSE(wg.enabled);
  EXPECT_EQ(wg.listenPort, 51820);
  EXPECT_EQ(wg.address, "10.66.66.1/24");
  EXPECT_TRUE(wg.peers.empty());
  const OpenVPNConfigModel ovpn = currentOpenVpn(empty);
  EXPECT_EQ(ovpn.listenPort, 1194);
  EXPECT_EQ(ovpn.protocol, "udp");
  EXPECT_EQ(ovpn.address, "10.77.77.0/24");
  EXPECT_EQ(ovpn.endpoint, "");
}

TEST(SafeFileName, RunsOfOtherCharactersBecomeOneUnderscore) {
  const struct {
    const char* name;
    const char* stem;
  } cases[] = {
      {"Anna (phone)", "Anna_phone_"},
      {"  erik-laptop  ", "erik-laptop"},
      {"a/b\\c", "a_b_c"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"Åsa's  Mobil", "_sa_s_Mobil"},
      {"office.v2_final", "office.v2_final"},
      {"   ", "klient"},
      {"", "klient"},
      {"...", "klient"},
      {".hidden", "hidden"},
      {"a\nb\tc", "a_b_c"},
      {"名前", "_"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(safeFileName(c.name), c.stem) << c.name;
  EXPECT_EQ(safeFileName(std::string(300, 'x')), std::string(64, 'x'));
}

// The lines of a client file as `wg` reads them: sections, and "Key = value" pairs.
struct WgFile {
  std::vector<std::string> sections;
  std::vector<std::pair<std::string, std::string>> pairs;
};

WgFile readWgFile(const std::string& text) {
  WgFile file;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      file.sections.push_back(line);
      continue;
    }
    const std::size_t eq = line.find(" = ");
    EXPECT_NE(eq, std::string::npos) << line;
    if (eq != std::string::npos) file.pairs.emplace_back(line.substr(0, eq), line.substr(eq + 3));
  }
  return file;
}

TEST(WireGuardClientConfig, TheTenLinesOfTheClientFile) {
  // The server's key is the agent's: only a document read from it carries one.
  const WireGuardConfigModel section = *WireGuardConfigModel::fromJson(
      {{"listen_port", 51821}, {"endpoint", "vpn.example.com"}, {"server_public_key", "DOCKEY="}});
  const WireGuardPeerModel peer =
      WireGuardPeerModel{}.copyWith({.name = "Anna", .allowedIps = "10.66.66.7/32"});
  EXPECT_EQ(wireGuardClientConfig(peer, "PRIV=", section, std::string("RUNKEY=")),
            "[Interface]\n"
            "PrivateKey = PRIV=\n"
            "Address = 10.66.66.7/32\n"
            "DNS = 1.1.1.1\n"
            "\n"
            "[Peer]\n"
            "PublicKey = RUNKEY=\n"
            "Endpoint = vpn.example.com:51821\n"
            "AllowedIPs = 0.0.0.0/0, ::/0\n"
            "PersistentKeepalive = 25\n");
  // Without a key from the running appliance the document's key is named.
  for (const std::optional<std::string>& running :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const WgFile file = readWgFile(wireGuardClientConfig(peer, "PRIV=", section, running));
    EXPECT_EQ(file.sections, (std::vector<std::string>{"[Interface]", "[Peer]"}));
    ASSERT_EQ(file.pairs.size(), 7u);
    EXPECT_EQ(file.pairs[3], (std::pair<std::string, std::string>{"PublicKey", "DOCKEY="}));
  }
}

TEST(WireGuardClientConfig, EndpointLine) {
  const struct {
    const char* endpoint;
    const char* line;
  } cases[] = {
      {"", "<SÄTT-ENDPOINT-I-SERVERINSTÄLLNINGAR>:51820"},
      {"  ", "<SÄTT-ENDPOINT-I-SERVERINSTÄLLNINGAR>:51820"},
      {"203.0.113.9", "203.0.113.9:51820"},
      {" vpn.example.com ", "vpn.example.com:51820"},
      // A port the administrator named is the one clients reach (a forwarded port).
      {"vpn.example.com:4500", "vpn.example.com:4500"},
      {"2001:db8::1", "[2001:db8::1]:51820"},
      {"[2001:db8::1]", "[2001:db8::1]:51820"},
      {"[2001:db8::1]:4500", "[2001:db8::1]:4500"},
      // A value never adds a line to the file.
      {"vpn.example.com\n[Peer]\nPublicKey = X", "vpn.example.com:51820"},
  };
  for (const auto& c : cases) {
    const auto section = defaultWireGuard().copyWith({.endpoint = std::string(c.endpoint)});
    EXPECT_EQ(wireGuardEndpoint(section), c.line) << c.endpoint;
  }
  const WireGuardPeerModel peer =
      WireGuardPeerModel{}.copyWith({.allowedIps = "10.66.66.2/32\nDNS = 6.6.6.6"});
  const WgFile file = readWgFile(wireGuardClientConfig(peer, "K=\nX = y", defaultWireGuard(), {}));
  EXPECT_EQ(file.pairs.size(), 7u);
}

TEST(NewEntries, IdsNamesAndTimes) {
  const WallTime now{std::chrono::milliseconds(1714550400123)};
  const WireGuardPeerModel peer = newPeer("  Anna  ", " 10.66.66.5/32 ", "PUB=", now, "Client");
  EXPECT_EQ(peer.id, "peer-1714550400123");
  EXPECT_EQ(peer.name, "Anna");
  EXPECT_EQ(peer.allowedIps, "10.66.66.5/32");
  EXPECT_EQ(peer.publicKey, "PUB=");
  EXPECT_TRUE(peer.enabled);
  EXPECT_EQ(newPeer(" \t", "", "", now, "Client").name, "Client");

  const OpenVPNClientModel client =
      newOpenVpnClient("maria", "1A2B", "PEM", now, TimeZone::fixedOffset(std::chrono::hours(2)));
  EXPECT_EQ(client.id, "ovpn-client-1714550400123");
  EXPECT_EQ(client.issuedAt, "2024-05-01T10:00:00.123");
  EXPECT_TRUE(client.enabled);
  EXPECT_FALSE(client.revoked);
  EXPECT_EQ(client.certSerial, "1A2B");
  EXPECT_EQ(client.certPem, "PEM");
  const OpenVPNClientModel early = newOpenVpnClient(
      "x", "", "", WallTime{std::chrono::milliseconds(1714550400007)}, TimeZone::utc());
  EXPECT_EQ(early.issuedAt, "2024-05-01T08:00:00.007");
  EXPECT_EQ(clientNameOrDefault("  ", "Client"), "Client");
}

}  // namespace
}  // namespace velmora
