// The client's trace against the demo agent's own decision, over thousands of drawn
// connections on the agent's running document: both must name the same rule, unless the
// client says why the document cannot decide.
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "app/core/analysis/rule_engine.h"
#include "app/core/models/config_model.h"
#include "rule_walk.h"
#include "simulation.h"

namespace velmora::agent::test {
namespace {

using analysis::Verdict;

std::string dotted(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." +
         std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
}

// Addresses worth drawing from: hosts of every interface network, the firewall's own
// addresses, the values of objects, tunnel and loopback addresses, and public ones.
std::vector<std::string> addressPool(const Json& doc, std::mt19937& rng) {
  std::vector<std::string> pool = {"127.0.0.1", "8.8.8.8", "1.1.1.1", "203.0.113.9"};
  const auto hostsOf = [&](const std::string& cidr, int count) {
    const auto c = parseCidr(cidr);
    if (!c) return;
    const std::uint32_t mask = c->second == 0 ? 0 : 0xFFFFFFFFu << (32 - c->second);
    const std::uint32_t base = c->first & mask;
    std::uniform_int_distribution<std::uint32_t> host(0, ~mask);
    for (int i = 0; i < count; ++i)
      pool.push_back(dotted(base | host(rng)));
  };
  for (const auto& i : doc["interfaces"]) {
    const std::string ipv4 = i.value("ipv4", "");
    if (ipv4.empty()) continue;
    pool.push_back(ipv4.substr(0, ipv4.find('/')));
    hostsOf(ipv4, 6);
  }
  for (const auto& o : doc["objects"]) {
    for (const auto& v : o.value("values", Json::array())) {
      if (!v.is_string()) continue;
      const std::string value = v.get<std::string>();
      if (value.find('/') != std::string::npos) {
        hostsOf(value, 2);
      } else if (parseIpv4(value)) {
        pool.push_back(value);
      }
    }
  }
  for (const char* section : {"wireguard", "openvpn"}) {
    if (doc.contains(section) && doc[section].is_object())
      hostsOf(doc[section].value("address", ""), 2);
  }
  std::uniform_int_distribution<int> octet(1, 223);
  for (int i = 0; i < 20; ++i)
    pool.push_back(std::to_string(octet(rng)) + "." + std::to_string(octet(rng)) + ".7.9");
  return pool;
}

std::vector<int> portPool(const Json& doc) {
  std::set<int> ports = {22, 25, 53, 67, 80, 123, 443, 1194, 3389, 8080, 8443, 51820, 9};
  for (const auto& p : doc["policies"]) {
    if (p.contains("nat") && p["nat"].is_object()) ports.insert(p["nat"].value("external_port", 0));
  }
  return {ports.begin(), ports.end()};
}

std::string agentVerdict(Verdict v) {
  return v == Verdict::accept || v == Verdict::forward ? "accept"
         : v == Verdict::reject                        ? "reject"
                                                       : "drop";
}

TEST_F(AgentTest, TheClientsTraceNamesTheRuleTheAgentDecidesWith) {
  const std::string token = login();
  const Json doc = ok(get("/api/v1/config/running", token));
  const auto model = ConfigModel::fromJson(doc);
  ASSERT_TRUE(model);
  const auto engine = analysis::RuleEngine::build(*model);

  std::mt19937 rng(20241104);
  const auto addresses = addressPool(doc, rng);
  const auto ports = portPool(doc);
  const std::vector<std::string> protocols = {"tcp", "udp", "icmp"};
  const auto pick = [&](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
  };
  constexpr int kConnections = 5000;
  int undecided = 0;
  std::map<std::string, int> rules;
  for (int i = 0; i < kConnections; ++i) {
    Flow flow{.src = pick(addresses),
              .dst = pick(addresses),
              .proto = pick(protocols),
              .toFirewall = std::uniform_int_distribution<int>(0, 9)(rng) == 0,
              .weekday = std::uniform_int_distribution<int>(0, 6)(rng),
              .minute = std::uniform_int_distribution<int>(0, 1439)(rng)};
    flow.port = flow.proto == "icmp" ? 0 : pick(ports);
    const RuleDecision agentSays = decideFlow(doc, flow);
    const analysis::TraceResult client = engine->trace(
        {flow.src, flow.dst, flow.proto, static_cast<std::uint32_t>(flow.port),
         analysis::WeekTime{flow.weekday, flow.minute}, flow.toFirewall});
    const std::string what = flow.src + " -> " + flow.dst + " " + flow.proto + ":" +
                             std::to_string(flow.port) + (flow.toFirewall ? " (to firewall)" : "");
    if (client.verdict == Verdict::undecided) {
      ++undecided;
      EXPECT_NE(client.undecided, analysis::UndecidedReason::none) << what;
      continue;
    }
    EXPECT_EQ(client.ruleName, agentSays.rule) << what;
    EXPECT_EQ(agentVerdict(client.verdict), agentSays.action) << what;
    ++rules[agentSays.rule];
  }
  // The draw is not vacuous: most connections are decided, by many different rules.
  EXPECT_LT(undecided, kConnections / 3);
  EXPECT_GE(rules.size(), 8u);
}

TEST(RuleWalk, TheWeekdayAndMinuteOfALocalTime) {
  EXPECT_EQ(weekMinuteOf("2024-11-04T23:30:00+01:00"), std::pair(0, 23 * 60 + 30));
  EXPECT_EQ(weekMinuteOf("2024-02-29T00:05:00"), std::pair(3, 5));
  EXPECT_EQ(weekMinuteOf("2026-12-20T12:00:00Z"), std::pair(6, 720));
  EXPECT_FALSE(weekMinuteOf("soon"));
}

}  // namespace
}  // namespace velmora::agent::test
