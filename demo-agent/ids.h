#pragma once
// The intrusion-detection engine: its alerts (the live stream and the history) and its
// rule selection (categories on or off, silenced signatures).
//
// Alerts are made per minute from the seed: Internet scans and attacks at the monitored
// interface, policy findings of the devices, and the engine's decoder noise. What the
// alerts show depends on where the engine listens ("ids.interface"): on the WAN the inside
// devices appear as the firewall's WAN address (after NAT). Silenced signatures and
// switched-off categories ("ids" of the running document) raise no alerts. A rule change
// is written into the running document (and the candidate) and "reloads" the engine:
// "update_status" is "activating" and then "active" for a minute, then "inactive".
// Auto-blocking ("ids.auto_block" of the running document): the source addresses of the
// alerts up to "auto_block_severity" are added to the values of the object
// "auto_block_object_id" as the alerts happen (the appliance's own addresses excepted).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Agent;
class Router;
class Simulation;

inline constexpr Millis kRuleReloadTime{60000};

struct Alert {
  TimePoint at;
  int severity = 3;
  std::string signature;
  long long sid = 0;
  std::string category;  // classification
  std::string srcIp, dstIp, protocol;
  int srcPort = 0;
  int dstPort = 0;
};

class IdsEngine {
 public:
  IdsEngine(Agent& agent, Simulation& sim) : agent_(agent), sim_(sim) {}
  void registerRoutes(Router& router);

  // Alerts in [from, to) that pass `severity` ("", "1", "2", "3" or "blocking"), newest
  // first, at most `limit`.
  std::vector<Alert> alerts(TimePoint from, TimePoint to, const std::string& severity,
                            std::size_t limit);
  // Alerts per inside address (as source or destination) in [from, to), within 7 days.
  std::map<std::string, long long> alertsByAddress(TimePoint from, TimePoint to);

  Json securityEvents(const Request& request);
  Json rules() const;
  // Applies one change ({"enable_category": name}, {"disable_category": name},
  // {"silence_sid": n} or {"unsilence_sid": n}); refusals throw HttpError.
  Json change(const Json& body);
  std::string updateStatus() const;
  // Adds the sources of the alerts since the previous call (at most the last day) to the
  // auto-block object while auto-blocking is on; the agent calls it before each request.
  void syncAutoBlock();

 private:
  std::vector<Alert> slotAlerts(long long slot);
  bool enabled() const;

  Agent& agent_;
  Simulation& sim_;
  std::optional<TimePoint> changedAt_;
  std::optional<TimePoint> blockedUntil_;  // alerts before this were looked at
};

}  // namespace velmora::agent
