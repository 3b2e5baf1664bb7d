#pragma once
// The packet log of the firewall, the rules' hit counters and the automatic rules.
//
// Log lines come from the rules of the running document that log ("logging": true, and
// enabled) and from the default deny ("DefaultDeny": Internet noise at the WAN, traffic
// between zones that no rule lets through, IPv6 chatter): each line is a flow that the rule
// would match, with addresses from its zones and objects and the devices on the networks.
// A line's action is "accept" or "deny", whether the rule drops or rejects.
// Lines are made per 10-second slot from the seed, so a slot's lines never change and new
// ones appear as time passes. The log keeps seven days; one answer holds at most 3000 lines.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Router;
class Simulation;

inline constexpr std::size_t kLogCap = 3000;
inline constexpr std::chrono::hours kLogRetention{24 * 7};

struct LogEntry {
  TimePoint at;
  std::string action;  // "accept" or "deny" (a drop or reject rule, or the default deny)
  std::string chain;   // "input" or "forward"
  std::string policy;
  std::string inIface, outIface, srcMac, dstMac, srcIp, dstIp, protocol;
  int srcPort = 0;
  int dstPort = 0;
  bool logged = true;  // false: the rule that decides it does not log
};

// The length of a log window ("5m", "15m", "1h", "6h", "24h", "7d"); none for another text.
std::optional<std::chrono::seconds> logWindow(const std::string& text);

class FirewallLog {
 public:
  explicit FirewallLog(Simulation& sim) : sim_(sim) {}
  void registerRoutes(Router& router);

  // Lines in [from, to), newest first, at most `limit`; `truncated` tells whether older
  // lines were left out.
  std::vector<LogEntry> entries(TimePoint from, TimePoint to, std::size_t limit, bool& truncated);
  Json entryJson(const LogEntry& e);
  // Denied flows per inside source address in [from, to) (within the log's seven days).
  std::map<std::string, long long> deniedBySource(TimePoint from, TimePoint to);

  Json hitCounts();
  Json implicitRules();

 private:
  struct Endpoint {
    std::string kind;                 // "zone", "object", "self", "internet", "nat"
    std::vector<std::string> values;  // zones, or addresses and networks
  };
  struct Scenario {
    std::string policy;
    std::string action;  // the rule's: "accept", "drop" or "reject"
    std::string chain;
    Endpoint src, dst;
    std::string service;  // as the rule says it
    std::string natIp, natProto;
    int natPort = 0;
    double weight = 1;
    bool insideSource = false;
  };
  struct Flow {
    std::string ip;
    const Scenario* scenario = nullptr;
  };

  const std::vector<Scenario>& scenarios();
  static bool v6Allowed(const Scenario& s);
  int slotCount(long long slot);
  const Scenario& pickScenario(class Rng& rng);
  std::string pickAddress(const Endpoint& e, class Rng& rng, bool v6, std::string& zone);
  LogEntry synthesize(long long slot, int index);
  // Names the rule that decides the entry's connection, and whether it logs.
  void decide(LogEntry& e, const Scenario& s);

  Simulation& sim_;
  std::uint64_t scenarioKey_ = 0;
  std::vector<Scenario> scenarios_;
  double weight_ = 0;
};

// The rules the agent generates for traffic to the firewall itself, from a document, in
// the order they apply (what GET /api/v1/policies/implicit answers).
Json implicitRulesOf(const Json& doc);

}  // namespace velmora::agent
