#pragma once
// The appliance's system services as the service manager reports them, and restarts.
//
// A service is "configured" when the running document turns its feature on; one that is
// not runs "inactive". One configured service starts out "failed" (remote logging, when it
// is on) and stays so until it is restarted; a restarted service is "activating" for two
// seconds. Restarting "agent" restarts the agent itself.

#include <map>
#include <string>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Agent;
class Router;

inline constexpr Millis kServiceStartTime{2000};

class ServiceManager {
 public:
  explicit ServiceManager(Agent& agent);
  void registerRoutes(Router& router);

  Json status() const;
  // Throws HttpError 404 for an unknown id.
  Json restart(const std::string& id);
  // The id of the service that is failed, "" when none is.
  std::string failedService() const { return failed_; }

 private:
  void reportDegraded() const;

  Agent& agent_;
  std::string failed_;
  std::map<std::string, TimePoint> restartedAt_;
};

}  // namespace velmora::agent
