// Tracing connections through the rules of a document.
#include <gtest/gtest.h>

#include "app/core/analysis/rule_engine.h"
#include "tests/core/analysis/analysis_fixture.h"

namespace velmora::analysis {
namespace {

constexpr WeekTime at(int weekday, int hour, int minute) {
  return {weekday, hour * 60 + minute};
}
constexpr int kMon = 0, kTue = 1, kFri = 4, kSat = 5;

struct Case {
  const char* what;
  Connection connection;
  Verdict verdict;
  const char* rule;
  UndecidedReason undecided = UndecidedReason::none;
  const char* subject = "";
};

class Trace : public ::testing::Test {
 protected:
  std::shared_ptr<const RuleEngine> engine = RuleEngine::build(fixture::site());

  void check(const Case& c) {
    SCOPED_TRACE(c.what);
    const TraceResult r = engine->trace(c.connection);
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_EQ(r.ruleName, c.rule);
    EXPECT_EQ(r.undecided, c.undecided);
    EXPECT_EQ(r.subject, c.subject);
  }
};

TEST_F(Trace, ZonesFromTheInterfacesNetworksVlansIncluded) {
  const Case cases[] = {
      {"LAN to the internet", {"192.168.1.50", "8.8.8.8", "tcp", 443}, Verdict::accept, "LAN out"},
      {"the IoT VLAN is a zone of its own",
       {"192.168.20.7", "8.8.8.8", "tcp", 443}, Verdict::reject, "IoT stays home"},
      {"Any-Trusted stands for every inside zone",
       {"192.168.1.50", "192.168.20.9", "tcp", 1883}, Verdict::accept, "Trusted to IoT"},
      {"between inside zones without a rule", {"192.168.1.12", "10.10.0.9", "tcp", 22}, Verdict::drop,
       "DefaultDeny"},
      {"inbound from the outside to a zone without a rule",
       {"203.0.113.9", "192.168.1.50", "tcp", 22}, Verdict::drop, "Deny inbound from WAN"},
  };
  for (const Case& c : cases)
    check(c);
  EXPECT_EQ(engine->zoneOf(*parseIpAddress("10.10.0.77")), "DMZ");
  EXPECT_EQ(engine->zoneOf(*parseIpAddress("192.168.20.1")), "IOT");
  EXPECT_EQ(engine->zoneOf(*parseIpAddress("1.1.1.1")), "WAN");
  EXPECT_EQ(engine->zoneOf(*parseIpAddress("10.66.66.5")), "");  // the WireGuard tunnel
}

TEST_F(Trace, ObjectsThroughNestedAndCyclicGroups) {
  const Case cases[] = {
      {"member of a group", {"192.168.1.10", "10.10.0.9", "tcp", 22}, Verdict::accept,
       "Admins SSH to DMZ"},
      {"member of a group inside the group", {"192.168.1.11", "10.10.0.9", "tcp", 22},
       Verdict::accept, "Admins SSH to DMZ"},
      {"not a member", {"192.168.1.12", "10.10.0.9", "tcp", 22}, Verdict::drop, "DefaultDeny"},
      {"groups that contain each other end, with their members",
       {"203.0.113.9", "10.10.0.5", "tcp", 9999}, Verdict::accept, "Cycle"},
      {"an object that does not exist matches nothing",
       {"203.0.113.9", "10.10.0.5", "tcp", 7777}, Verdict::drop, "Deny inbound from WAN"},
  };
  for (const Case& c : cases)
    check(c);
  const TraceResult dangling = engine->trace({"203.0.113.9", "10.10.0.5", "tcp", 7777});
  EXPECT_EQ(dangling.misses[12], (Miss{RuleKind::policy, 12, MissReason::missingReference}));
}

TEST_F(Trace, PresetsPortListsAndRanges) {
  const Case cases[] = {
      {"a TCP range of the list", {"203.0.113.9", "10.10.0.5", "tcp", 8080}, Verdict::accept, "Web"},
      {"the list's UDP part", {"203.0.113.9", "10.10.0.5", "udp", 53}, Verdict::accept, "Web"},
      {"a bare port of the list", {"203.0.113.9", "10.10.0.5", "tcp", 80}, Verdict::accept, "Web"},
      {"a port outside the list", {"203.0.113.9", "10.10.0.5", "tcp", 22}, Verdict::drop,
       "Deny inbound from WAN"},
      {"the SSH preset is TCP only", {"192.168.1.10", "10.10.0.9", "udp", 22}, Verdict::drop,
       "DefaultDeny"},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(Trace, SchedulesAcrossMidnight) {
  const auto backup = [](std::optional<WeekTime> t) {
    return Connection{"192.168.1.50", "10.10.0.25", "tcp", 873, t};
  };
  const Case cases[] = {
      {"Monday evening", backup(at(kMon, 22, 0)), Verdict::accept, "Night backup"},
      {"Tuesday after midnight, Monday's night", backup(at(kTue, 1, 59)), Verdict::accept,
       "Night backup"},
      {"the end is not included", backup(at(kTue, 2, 0)), Verdict::drop, "DefaultDeny"},
      {"Saturday morning ends Friday's night", backup(at(kSat, 1, 0)), Verdict::accept,
       "Night backup"},
      {"Saturday evening is not a listed day", backup(at(kSat, 23, 0)), Verdict::drop,
       "DefaultDeny"},
      {"Monday before the night starts", backup(at(kMon, 1, 0)), Verdict::drop, "DefaultDeny"},
      {"Friday midday", backup(at(kFri, 12, 0)), Verdict::drop, "DefaultDeny"},
      {"no time: it depends on the schedule", backup(std::nullopt), Verdict::undecided,
       "Night backup", UndecidedReason::needsTime, "Night backup"},
  };
  for (const Case& c : cases)
    check(c);
  const TraceResult outside = engine->trace(backup(at(kFri, 12, 0)));
  EXPECT_EQ(outside.misses[4], (Miss{RuleKind::policy, 4, MissReason::schedule}));
}

TEST_F(Trace, Ipv6AddressesAndNetworks) {
  const Case cases[] = {
      {"a host of the IPv6 network", {"2a00:1450::1", "2001:db8:1::5", "tcp", 443},
       Verdict::accept, "V6 web"},
      {"just outside the network", {"2a00:1450::1", "2001:db8:2::5", "tcp", 443}, Verdict::drop,
       "Deny inbound from WAN"},
      {"neighbour discovery to the firewall",
       {"2a00:1450::1", "2001:db8:ff::1", "ipv6-icmp", 0, std::nullopt, true}, Verdict::accept,
       "ICMPv6 neighbour discovery"},
      {"a link-local address is in no zone",
       {"fe80::2", "fe80::1", "ipv6-icmp", 0, std::nullopt, true}, Verdict::undecided,
       "Ping the firewall", UndecidedReason::addressInNoZone, "fe80::2"},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(Trace, PortForwardsByTheirExternalPort) {
  const Connection game{"198.51.100.7", "198.51.100.1", "udp", 27015, std::nullopt, true};
  const TraceResult r = engine->trace(game);
  EXPECT_EQ(r.verdict, Verdict::forward);
  EXPECT_EQ(r.ruleName, "Game server");
  EXPECT_EQ(r.forwardTo, "192.168.20.50:27016");
  const Case cases[] = {
      {"the forward's protocol only", {"198.51.100.7", "198.51.100.1", "tcp", 27015, {}, true},
       Verdict::drop, "Deny inbound from WAN"},
      {"another external port", {"198.51.100.7", "198.51.100.1", "udp", 27016, {}, true},
       Verdict::drop, "Deny inbound from WAN"},
      {"not addressed to the firewall", {"198.51.100.7", "192.168.20.50", "udp", 27015},
       Verdict::drop, "Deny inbound from WAN"},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(Trace, DisabledRulesAndWhyEveryEarlierRuleDidNotMatch) {
  const TraceResult r = engine->trace({"192.168.1.50", "8.8.8.8", "tcp", 443});
  ASSERT_EQ(r.ruleName, "LAN out");
  const std::vector<Miss> expected = {
      {RuleKind::policy, 0, MissReason::disabled},
      {RuleKind::policy, 1, MissReason::sourceObject},
      {RuleKind::policy, 2, MissReason::destinationZone},
      {RuleKind::policy, 3, MissReason::sourceZone},
      {RuleKind::policy, 4, MissReason::destinationZone},
      {RuleKind::policy, 5, MissReason::notToFirewall},
      {RuleKind::policy, 6, MissReason::localDiffers},
      {RuleKind::policy, 7, MissReason::sourceZone},
  };
  EXPECT_EQ(r.misses, expected);
  EXPECT_EQ(r.sourceZone, "LAN");
  EXPECT_EQ(r.destinationZone, "WAN");
}

TEST_F(Trace, LocalRulesAndTheAutomaticRulesForTheFirewallItself) {
  const Case cases[] = {
      {"ping the firewall from the LAN", {"192.168.1.50", "192.168.1.1", "icmp", 0},
       Verdict::accept, "Ping the firewall"},
      {"ping through the firewall is not local", {"192.168.1.50", "10.10.0.5", "icmp", 0},
       Verdict::drop, "DefaultDeny"},
      {"ping the firewall from the outside",
       {"203.0.113.9", "198.51.100.1", "icmp", 0, {}, true}, Verdict::drop,
       "Deny inbound from WAN"},
      {"the management API from a management network",
       {"192.168.1.10", "192.168.1.1", "tcp", 8443}, Verdict::accept, "Management API"},
      {"the management API from elsewhere", {"192.168.20.7", "192.168.20.1", "tcp", 8443},
       Verdict::drop, "DefaultDeny"},
      {"DHCP on the LAN", {"192.168.1.50", "192.168.1.1", "udp", 67}, Verdict::accept,
       "DHCP server on LAN"},
      {"WireGuard from the outside", {"203.0.113.9", "198.51.100.1", "udp", 51820, {}, true},
       Verdict::accept, "WireGuard (wg0)"},
  };
  for (const Case& c : cases)
    check(c);
}

TEST_F(Trace, UndecidedWhereTheDocumentCannotTell) {
  const Case cases[] = {
      {"a GeoIP object the agent has not filled", {"203.0.113.9", "10.10.0.5", "tcp", 25},
       Verdict::undecided, "Block country X mail", UndecidedReason::objectWithoutAddresses,
       "Country X"},
      {"a tunnel address in no zone, at a rule that names zones",
       {"10.66.66.5", "192.168.20.9", "tcp", 1883}, Verdict::undecided, "IoT stays home",
       UndecidedReason::addressInNoZone, "10.66.66.5"},
      {"an address that cannot be read", {"10.0.0.300", "8.8.8.8", "tcp", 1}, Verdict::undecided,
       "", UndecidedReason::unreadableInput, "10.0.0.300"},
      {"a rule whose other conditions fail is still passed",
       {"203.0.113.9", "10.10.0.5", "tcp", 26}, Verdict::drop, "Deny inbound from WAN"},
  };
  for (const Case& c : cases)
    check(c);
}

TEST(TraceTimes, DaysAndTimesOfTheAppliancesClock) {
  EXPECT_EQ(weekTimeOfServerText("2024-11-04T23:30:00+01:00"), (WeekTime{kMon, 23 * 60 + 30}));
  EXPECT_EQ(weekTimeOfServerText("2024-02-29 00:05:00"), (WeekTime{3, 5}));
  EXPECT_EQ(weekTimeOfServerText("2026-12-20T12:00:00Z"), (WeekTime{6, 720}));
  EXPECT_FALSE(weekTimeOfServerText("yesterday"));
  const struct {
    const char* text;
    std::optional<int> minute;
  } times[] = {{"08:00", 480}, {"8:05", 485}, {"24:00", 1440}, {"23:59", 1439},
               {"24:01", {}},  {"12:60", {}}, {"1200", {}},    {":30", {}}};
  for (const auto& t : times)
    EXPECT_EQ(minuteOfDay(t.text), t.minute) << t.text;
  EXPECT_EQ(parseWeekTime("Mon 23:30"), (WeekTime{kMon, 23 * 60 + 30}));
  EXPECT_EQ(parseWeekTime(" friday  8:05 "), (WeekTime{kFri, 485}));
  EXPECT_FALSE(parseWeekTime("23:30"));
  EXPECT_FALSE(parseWeekTime("Mon 24:00"));
  EXPECT_EQ(weekdayOf("sunday"), 6);
  EXPECT_EQ(weekdayOf("Tue"), 1);
  EXPECT_FALSE(weekdayOf("Someday"));
}

}  // namespace
}  // namespace velmora::analysis
