#pragma once
// The appliance itself: the status object the views read, the agent version, the
// (simulated) firmware updates with the retained versions, and the time zones.

#include <string>
#include <vector>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Agent;
class Router;

// The newest firmware the simulated update service offers.
inline constexpr const char* kLatestAgentVersion = "2.5.0";
inline constexpr const char* kLatestWebuiVersion = "2.5.0";
inline constexpr std::size_t kRetainedVersions = 3;

class SystemInfo {
 public:
  // Loads "system.json", or starts as a freshly installed appliance.
  explicit SystemInfo(Agent& agent);

  void registerRoutes(Router& router);

  // The object of GET /api/v1/system.
  Json status() const;
  const std::string& agentVersion() const { return state_.agentVersion; }
  // When the (simulated) appliance booted; "uptime_sec" counts from here.
  TimePoint bootTime() const { return bootTime_; }

  // Faults a live view would report; shown under "degraded_backends" (elements are objects
  // with at least "message").
  void setDegradedBackends(Json list) { degraded_ = std::move(list); }
  void setRebootRequired(bool required, std::vector<std::string> packages);

  // The time zones the appliance knows, sorted.
  static const std::vector<std::string>& timezones();

  Json exportState() const;
  // Refuses a state that is not one of ours with HttpError 400 and then changes nothing.
  void importState(const Json& state);

 private:
  struct Retained {
    std::string version;
    std::string archivedAt;
  };
  struct State {
    std::string agentVersion;
    std::string webuiVersion;
    std::vector<Retained> retained;
    std::string downloaded;  // verified firmware bundle waiting to be installed, or ""
  };

  Json updateCheck() const;
  Json download();
  Json install();
  Json versions() const;
  Json rollbackTo(const std::string& version);
  Json timezoneReply() const;
  void save(const State& next);
  static State parse(const Json& value);
  static Json toJson(const State& state);

  Agent& agent_;
  State state_;
  TimePoint bootTime_;
  Json degraded_ = Json::array();
  bool rebootRequired_ = false;
  std::vector<std::string> rebootPackages_;
};

}  // namespace velmora::agent
