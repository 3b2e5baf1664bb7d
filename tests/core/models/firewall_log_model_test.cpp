// Reading a log entry and the filter target made from it.
#include "app/core/models/firewall_log_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using nlohmann::json;

TEST(FirewallLogModel, ReadsEveryKeyWithDefaults) {
  auto full = FirewallLogModel::fromJson(json::parse(R"({
    "timestamp": "2024-05-01T10:00:00Z", "action": "accept", "chain": "forward",
    "policy_name": "Web", "in_iface": "eth1", "out_iface": "eth0", "src_mac": "aa",
    "dst_mac": "bb", "src_ip": "10.0.0.5", "dst_ip": "1.1.1.1", "protocol": "tcp",
    "src_port": 40000, "dst_port": 443, "extra": [1]})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->policyName, "Web");
  EXPECT_EQ(full->inIface, "eth1");
  EXPECT_EQ(full->srcPort, 40000);
  EXPECT_EQ(full->dstPort, 443);
  EXPECT_TRUE(full->accepted());

  auto empty = FirewallLogModel::fromJson(json::parse(R"({"action": null, "src_port": null})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, FirewallLogModel{});
  EXPECT_EQ(empty->action, "deny");
  EXPECT_FALSE(empty->accepted());
}

TEST(FirewallLogModel, WrongTypesMakeTheEntryUnreadable) {
  for (const char* text :
       {R"({"src_port": "53"})", R"({"dst_port": 1.5})", R"({"action": 1})", R"({"src_ip": ["a"]})",
        R"({"dst_port": 18446744073709551615})", R"([])", R"("x")"}) {
    std::string why;
    EXPECT_FALSE(FirewallLogModel::fromJson(json::parse(text), &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(FirewallLogModel, FilterTargetOfAnEntry) {
  FirewallLogModel e;
  e.action = "ACCEPT";  // not exactly "accept": denied
  e.srcIp = "10.0.0.5";
  e.dstIp = "8.8.8.8";
  e.srcPort = 0;
  e.dstPort = 53;
  e.protocol = "udp";
  e.policyName = "DefaultDeny";
  auto target = logFilterTargetOf(e, "Laptop", "", "OUT");
  EXPECT_EQ(target.at("src"), (std::vector<std::string>{"10.0.0.5", "Laptop"}));
  EXPECT_EQ(target.at("dst"), (std::vector<std::string>{"8.8.8.8", ""}));
  EXPECT_EQ(target.at("sport"), (std::vector<std::string>{""}));
  EXPECT_EQ(target.at("dport"), (std::vector<std::string>{"53"}));
  EXPECT_EQ(target.at("action"), (std::vector<std::string>{"deny"}));
  EXPECT_EQ(target.at("dir"), (std::vector<std::string>{"OUT"}));
  EXPECT_EQ(target.size(), 12u);
  EXPECT_TRUE(LogFilter::parse("action:deny src:laptop dport:53")->matches(target));
  EXPECT_FALSE(LogFilter::parse("sport:0")->matches(target));
}

}  // namespace
}  // namespace velmora
