// The lock-out check: the management connection through the running document and the
// candidate.
#include <gtest/gtest.h>

#include "app/core/analysis/lock_out.h"
#include "tests/core/analysis/analysis_fixture.h"

namespace velmora::analysis {
namespace {

// An administrator at 192.168.1.10 on the agent's API port of the LAN address.
const Connection kManagement{"192.168.1.10", "192.168.1.1", "tcp", 8443, std::nullopt, true};

TEST(LockOut, OnlyACandidateThatStopsWhatTheRunningDocumentLetsThrough) {
  const char* const kRunning = R"([{"name": "web", "source_zone": "LAN", "dest_zone": "WAN"}])";
  const struct {
    const char* what;
    const char* running;
    const char* candidate;
    bool cutOff;
    const char* rule;  // the candidate's deciding rule
  } cases[] = {
      {"unchanged", kRunning, kRunning, false, "Management API"},
      {"a drop of everything to the firewall from the LAN", kRunning,
       R"([{"name": "close the box", "action": "drop", "source_zone": "LAN", "local": true}])",
       true, "close the box"},
      {"a reject of the admin's group on the API port", kRunning,
       R"([{"name": "no admins", "action": "reject", "source_obj": "obj_admins",
            "service": "tcp:8443", "local": true}])",
       true, "no admins"},
      {"a drop on another port", kRunning,
       R"([{"name": "no ssh", "action": "drop", "source_zone": "LAN", "service": "SSH",
            "local": true}])",
       false, "Management API"},
      {"a drop of traffic through the firewall", kRunning,
       R"([{"name": "no lan out", "action": "drop", "source_zone": "LAN", "dest_zone": "WAN"}])",
       false, "Management API"},
      {"already cut off in the running document",
       R"([{"name": "closed", "action": "drop", "source_zone": "LAN", "local": true}])",
       R"([{"name": "closed", "action": "drop", "source_zone": "LAN", "local": true}])", false,
       "closed"},
      {"the candidate cannot tell (a GeoIP object)", kRunning,
       R"([{"name": "geo", "action": "drop", "source_obj": "obj_geo", "local": true}])", true,
       "geo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto running = RuleEngine::build(fixture::siteWithPolicies(c.running));
    const auto candidate = RuleEngine::build(fixture::siteWithPolicies(c.candidate));
    const LockOutCheck check = checkLockOut(*running, *candidate, kManagement);
    EXPECT_EQ(check.cutOff, c.cutOff);
    EXPECT_EQ(check.candidate.ruleName, c.rule);
  }
}

TEST(LockOut, TheLoopbackIsTheFirewallsOwnAndInNoZone) {
  const auto engine = RuleEngine::build(fixture::site());
  const TraceResult r = engine->trace({"127.0.0.1", "127.0.0.1", "tcp", 8443});
  EXPECT_TRUE(r.local);
  EXPECT_EQ(r.sourceZone, "");
  EXPECT_EQ(r.verdict, Verdict::accept);
  EXPECT_EQ(r.ruleName, "Loopback");
}

}  // namespace
}  // namespace velmora::analysis
