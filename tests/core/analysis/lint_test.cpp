// Findings on rule sets: each kind, with covering rules that are groups, zones and wider
// networks, and the pairs that must not be reported.
#include <gtest/gtest.h>

#include "app/core/analysis/rule_lint.h"
#include "tests/core/analysis/analysis_fixture.h"

namespace velmora::analysis {
namespace {

}  // namespace

void PrintTo(const LintFinding& f, std::ostream* os) {
  *os << "{rule " << f.rule << ", kind " << static_cast<int>(f.kind) << ", by "
      << (f.coveredBy ? std::to_string(*f.coveredBy) : "-") << ", \"" << f.subject << "\"}";
}

namespace {

struct Case {
  const char* what;
  const char* policies;
  std::vector<LintFinding> expected;
};

void check(const Case& c, const std::vector<std::optional<std::int64_t>>& packets = {}) {
  SCOPED_TRACE(c.what);
  const auto engine = RuleEngine::build(fixture::siteWithPolicies(c.policies));
  EXPECT_EQ(lintRules(*engine, packets).findings, c.expected);
}

TEST(Lint, ShadowedAndRedundantByOneEarlierRule) {
  const Case cases[] = {
      {"a wider network shadows a host in it",
       R"([{"name": "a", "action": "drop", "source_obj": "obj_lan_net", "dest_zone": "WAN"},
           {"name": "b", "source_obj": "obj_admin1", "dest_zone": "WAN", "service": "HTTPS"}])",
       {{1, LintKind::shadowed, 0}}},
      {"a group makes its nested member redundant",
       R"([{"name": "a", "source_obj": "obj_admins", "dest_zone": "DMZ", "service": "SSH"},
           {"name": "b", "source_obj": "obj_admin2", "dest_zone": "DMZ", "service": "SSH"}])",
       {{1, LintKind::redundant, 0}}},
      {"a zone covers an object inside it",
       R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN"},
           {"name": "b", "action": "reject", "source_obj": "obj_admin1", "dest_zone": "WAN",
            "service": "tcp:25"}])",
       {{1, LintKind::shadowed, 0}}},
      {"a port range covers a preset",
       R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN", "service": "tcp:1-1024"},
           {"name": "b", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN",
            "service": "HTTPS"}])",
       {{1, LintKind::shadowed, 0}}},
      {"the first covering rule is named",
       R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN"},
           {"name": "b", "source_zone": "LAN", "dest_zone": "WAN"},
           {"name": "c", "source_zone": "LAN", "dest_zone": "WAN", "service": "SSH"}])",
       {{1, LintKind::redundant, 0}, {2, LintKind::redundant, 0}}},
      {"port forwards on the same external port to another target",
       R"([{"name": "a", "action": "dnat", "source_zone": "WAN",
            "nat": {"external_port": 443, "internal_ip": "10.10.0.5", "internal_port": 443}},
           {"name": "b", "action": "dnat", "source_zone": "WAN",
            "nat": {"external_port": 443, "internal_ip": "10.10.0.6", "internal_port": 443}},
           {"name": "c", "action": "dnat", "source_zone": "WAN",
            "nat": {"external_port": 443, "internal_ip": "10.10.0.5", "internal_port": 443}}])",
       {{1, LintKind::shadowed, 0}, {2, LintKind::redundant, 0}}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST(Lint, RulesThatOnlyOverlapAreNotReported) {
  const Case cases[] = {
      {"a narrower rule first",
       R"([{"name": "a", "source_obj": "obj_admin1", "dest_zone": "WAN", "service": "HTTPS"},
           {"name": "b", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN"}])",
       {}},
      {"other ports",
       R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN", "service": "tcp:80"},
           {"name": "b", "source_zone": "LAN", "dest_zone": "WAN", "service": "tcp:443"}])",
       {}},
      {"a scheduled rule covers only the same schedule",
       R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN",
            "schedule": {"enabled": true, "days": ["Monday"]}},
           {"name": "b", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN"}])",
       {}},
      {"a local rule and a rule through the firewall",
       R"([{"name": "a", "source_zone": "LAN", "local": true},
           {"name": "b", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN"}])",
       {}},
      {"a zone does not cover a network reaching outside it",
       R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN"},
           {"name": "b", "action": "drop", "source_obj": "obj_lan_net", "dest_zone": "WAN"}])",
       {}},
      {"a GeoIP object without addresses neither covers nor is covered",
       R"([{"name": "a", "action": "drop", "source_obj": "obj_geo", "dest_zone": "DMZ"},
           {"name": "b", "action": "drop", "source_obj": "obj_geo", "dest_zone": "DMZ",
            "service": "tcp:25"}])",
       {}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST(Lint, TooWideDisabledAndDangling) {
  const Case cases[] = {
      {"any to any on any service",
       R"([{"name": "a", "source_zone": "ANY", "dest_zone": "ANY"}])",
       {{0, LintKind::tooWide}}},
      {"not too wide: dropping", R"([{"name": "a", "action": "drop"}])", {}},
      {"not too wide: one service", R"([{"name": "a", "service": "HTTPS"}])", {}},
      {"not too wide: scheduled",
       R"([{"name": "a", "schedule": {"enabled": true, "days": ["Monday"]}}])", {}},
      {"a disabled rule is reported and covers nothing",
       R"([{"name": "a", "enabled": false, "source_zone": "LAN", "dest_zone": "WAN"},
           {"name": "b", "source_zone": "LAN", "dest_zone": "WAN"}])",
       {{0, LintKind::disabled}}},
      {"a missing object", R"([{"name": "a", "source_obj": "obj_gone", "dest_zone": "WAN"}])",
       {{0, LintKind::dangling, {}, "obj_gone"}}},
      {"a zone nobody has", R"([{"name": "a", "source_zone": "LAN, guest", "dest_zone": "WAN"}])",
       {{0, LintKind::dangling, {}, "GUEST"}}},
      {"an empty group", R"([{"name": "a", "source_zone": "LAN", "dest_obj": "obj_empty"}])",
       {{0, LintKind::dangling, {}, "Empty"}}},
      {"a group with a member that does not exist",
       R"([{"name": "a", "source_obj": "obj_broken", "dest_zone": "WAN"}])",
       {{0, LintKind::dangling, {}, "obj_gone2"}}},
      {"the destination of a local rule is not used",
       R"([{"name": "a", "source_zone": "LAN", "dest_obj": "obj_gone", "local": true,
            "service": "SSH"}])",
       {}},
  };
  for (const Case& c : cases)
    check(c);
}

TEST(Lint, WithoutHitsOnlyWhereCountersAreKnown) {
  const Case rules{"three rules",
                   R"([{"name": "a", "source_zone": "LAN", "dest_zone": "WAN", "service": "SSH"},
                       {"name": "b", "source_zone": "LAN", "dest_zone": "WAN", "service": "HTTP"},
                       {"name": "c", "source_zone": "LAN", "dest_zone": "WAN", "service": "DNS"},
                       {"name": "d", "enabled": false, "source_zone": "DMZ"}])",
                   {{0, LintKind::noHits}, {3, LintKind::disabled}}};
  check(rules, {0, 5, std::nullopt, 0});
  check({"no counters", rules.policies, {{3, LintKind::disabled}}});
}

TEST(Lint, CountsAndTheFindingsOfOneRule) {
  const auto engine = RuleEngine::build(fixture::siteWithPolicies(
      R"([{"name": "a", "source_zone": "ANY", "dest_zone": "ANY"},
          {"name": "b", "source_zone": "ANY", "dest_zone": "ANY"},
          {"name": "c", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN"}])"));
  const LintReport report = lintRules(*engine, {0, 0, 0});
  EXPECT_EQ(report.count(LintKind::redundant), 1u);
  EXPECT_EQ(report.count(LintKind::shadowed), 1u);
  EXPECT_EQ(report.count(LintKind::tooWide), 2u);
  EXPECT_EQ(report.count(LintKind::noHits), 3u);
  EXPECT_EQ(report.findingsFor(1), (std::vector<LintFinding>{{1, LintKind::redundant, 0},
                                                             {1, LintKind::tooWide},
                                                             {1, LintKind::noHits}}));
}

}  // namespace
}  // namespace velmora::analysis
