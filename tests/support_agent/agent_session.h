#pragma once
// A session with the demo agent: the agent runs in the test process on a thread of its
// own (AgentThread) on its own hand-driven clock, so it never rolls back by itself; a
// session state on virtual time is logged in to it as the administrator, its certificate
// trusted. The agent also answers the main screen's services poll with a list the test
// sets.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/base/timer_source.h"
#include "app/core/providers/config_provider.h"
#include "app/core/services/preferences.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora::testing {

class AgentSession {
 public:
  // Starts the agent and logs in (fails the test when the login does not succeed).
  AgentSession();
  ~AgentSession();
  AgentSession(const AgentSession&) = delete;
  AgentSession& operator=(const AgentSession&) = delete;

  ConfigProvider& provider() { return *provider_; }
  AgentThread& agent() { return agent_; }

  // Stores `document` as the candidate and waits for it.
  void storeCandidate(const ConfigModel& document);
  // Makes `document` the running configuration: stored, applied and confirmed.
  void makeRunning(const ConfigModel& document);
  // The agent answers the services poll with `services` (a JSON array of service
  // records), or with `status` and no list when that is not 200.
  void serveServices(nlohmann::json services, int status = 200);
  // The system status reports these faults under "degraded_backends".
  void reportDegraded(nlohmann::json backends);

  MemoryPreferences preferences;
  ManualTimerSource timers;

 private:
  struct ServiceList;  // read and written on the agent's thread only

  AgentThread agent_;
  std::shared_ptr<ServiceList> services_;
  std::unique_ptr<ConfigProvider> provider_;
};

}  // namespace velmora::testing
