// The rule engine's answers as the rule table words them, and the connection of a log
// entry.
#include "app/core/views/policies/rule_analysis_rules.h"

#include <gtest/gtest.h>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

using analysis::Connection;
using analysis::RuleEngine;

constexpr const char* kDocument = R"json({
  "interfaces": [
    {"name": "WAN", "device": "eth0", "zone": "WAN", "address_type": "dhcp"},
    {"name": "LAN", "device": "eth1", "zone": "LAN", "ipv4": "192.168.1.1/24"}],
  "objects": [
    {"id": "obj_pc", "name": "PC", "values": ["192.168.1.10"]},
    {"id": "obj_geo", "name": "Country X", "type": "geoip", "source": {"kind": "geoip_country"}}],
  "policies": [
    {"id": "a", "name": "Off", "enabled": false},
    {"id": "b", "name": "PC only", "source_obj": "obj_pc", "dest_zone": "WAN"},
    {"id": "c", "name": "Web", "source_zone": "WAN", "dest_zone": "LAN", "service": "HTTPS"},
    {"id": "d", "name": "Geo", "action": "drop", "source_obj": "obj_geo", "service": "tcp:25"},
    {"id": "e", "name": "Block LAN", "action": "reject", "source_zone": "LAN", "dest_zone": "WAN"},
    {"id": "f", "name": "Game", "action": "dnat", "source_zone": "WAN",
     "nat": {"external_port": 27015, "internal_ip": "192.168.1.50", "internal_port": 27016,
             "protocol": "udp"}}]
})json";

class RuleAnalysisTexts : public ::testing::Test {
 protected:
  RuleAnalysisTexts() { currentLanguage = AppLanguage::en; }
  ~RuleAnalysisTexts() override { currentLanguage = AppLanguage::sv; }
  std::shared_ptr<const RuleEngine> engine = RuleEngine::build(*ConfigModel::fromJsonText(kDocument));
};

TEST_F(RuleAnalysisTexts, VerdictsNameTheDecidingRuleOrWhyNone) {
  const struct {
    Connection connection;
    const char* text;
  } cases[] = {
      {{"192.168.1.10", "8.8.8.8", "tcp", 443}, "Accepted by \u201CPC only\u201D"},
      {{"192.168.1.11", "8.8.8.8", "tcp", 443}, "Rejected by \u201CBlock LAN\u201D"},
      {{"192.168.1.11", "192.168.1.20", "tcp", 443}, "Dropped by \u201CDefaultDeny\u201D"},
      {{"203.0.113.5", "198.51.100.1", "udp", 27015, {}, true},
       "Forwarded to 192.168.1.50:27016 by \u201CGame\u201D"},
      {{"203.0.113.5", "192.168.1.20", "tcp", 25},
       "Undecided at \u201CGeo\u201D: the addresses of Country X are fetched by the firewall "
       "and not in the configuration"},
      {{"fw", "8.8.8.8", "tcp", 1}, "\u201Cfw\u201D is not an IPv4 or IPv6 address"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(traceVerdictText(engine->trace(c.connection)), c.text) << c.connection.source;
}

TEST_F(RuleAnalysisTexts, WhyNotTheOthersNamesEachRuleAndItsReason) {
  const auto r = engine->trace({"192.168.1.11", "8.8.8.8", "tcp", 443});
  std::vector<std::string> lines;
  for (const auto& miss : r.misses)
    lines.push_back(traceMissText(*engine, r, miss));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1 \u201COff\u201D: switched off",
                       "2 \u201CPC only\u201D: the source is not in \u201CPC\u201D",
                       "3 \u201CWeb\u201D: the source is in LAN, the rule takes WAN",
                       "4 \u201CGeo\u201D: the protocol or port is not tcp:25",
                   }));
}

TEST_F(RuleAnalysisTexts, LintBadgesTooltipsAndTheSummary) {
  const ConfigModel doc = *ConfigModel::fromJsonText(R"json({"policies": [
      {"name": "All out", "source_zone": "LAN", "dest_zone": "WAN"},
      {"name": "Web out", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN",
       "service": "HTTPS"},
      {"name": "Again", "source_zone": "LAN", "dest_zone": "WAN", "service": "SSH"}],
      "interfaces": [{"zone": "LAN", "ipv4": "192.168.1.1/24"}, {"zone": "WAN"}]})json");
  const auto report = analysis::lintRules(*RuleEngine::build(doc), {5, 0, 0});
  EXPECT_EQ(lintSummaryText(report), "1 shadowed, 1 redundant, 2 without hits");
  ASSERT_EQ(report.findingsFor(1).front().kind, analysis::LintKind::shadowed);
  EXPECT_EQ(lintBadgeText(analysis::LintKind::shadowed), "SHADOWED");
  EXPECT_EQ(lintTooltip(report.findingsFor(1).front(), doc).rfind(
                "Shadowed by rule 1 \u201CAll out\u201D: it matches everything", 0),
            0u);
  EXPECT_EQ(lintSummaryText(analysis::LintReport{}), "");
}

TEST_F(RuleAnalysisTexts, TheConnectionOfALogEntry) {
  FirewallLogModel entry;
  entry.srcIp = "192.168.1.10";
  entry.dstIp = "192.168.1.1";
  entry.protocol = "TCP";
  entry.dstPort = 22;
  entry.chain = "input";
  entry.timestamp = "2024-11-04T23:30:00+01:00";
  const Connection c = traceConnectionOf(entry);
  EXPECT_EQ(c.source, "192.168.1.10");
  EXPECT_EQ(c.destination, "192.168.1.1");
  EXPECT_EQ(c.protocol, "TCP");
  EXPECT_EQ(c.port, 22u);
  EXPECT_TRUE(c.toFirewall);
  EXPECT_EQ(c.time, (analysis::WeekTime{0, 23 * 60 + 30}));
  entry.chain = "forward";
  entry.timestamp = "";
  EXPECT_FALSE(traceConnectionOf(entry).toFirewall);
  EXPECT_FALSE(traceConnectionOf(entry).time);
}

}  // namespace
}  // namespace velmora
