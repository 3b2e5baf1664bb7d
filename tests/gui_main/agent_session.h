#pragma once
// A session with the demo agent in the test process: the agent serves HTTPS on a loopback
// port from a temporary state directory on its own hand-driven clock (so it never rolls
// back by itself), and a session state on virtual time is logged in to it as the
// administrator, its certificate trusted.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent.h"
#include "app/providers/config_provider.h"
#include "app/services/preferences.h"
#include "app/timer_source.h"
#include "clock.h"
#include "server.h"

namespace velmora::testing {

class AgentSession {
 public:
  static constexpr const char* kUser = "master";
  static constexpr const char* kPassword = "demo-admin-pass-1";

  // Starts the agent and logs in (fails the test when the login does not succeed).
  AgentSession();
  ~AgentSession();
  AgentSession(const AgentSession&) = delete;
  AgentSession& operator=(const AgentSession&) = delete;

  ConfigProvider& provider() { return *provider_; }
  agent::Agent& agent() { return *agent_; }

  // Stores `document` as the candidate and waits for it.
  void storeCandidate(const ConfigModel& document);
  // Makes `document` the running configuration: stored, applied and confirmed.
  void makeRunning(const ConfigModel& document);
  // The agent answers the services poll with `services` (a JSON array of service records),
  // or with `status` and no list when it is not 200.
  void serveServices(nlohmann::json services, int status = 200);

  MemoryPreferences preferences;
  ManualTimerSource timers;

 private:
  std::filesystem::path dir_;
  agent::ManualClock clock_;
  std::unique_ptr<agent::Agent> agent_;
  std::unique_ptr<agent::Server> server_;
  std::shared_ptr<nlohmann::json> services_;
  std::shared_ptr<int> servicesStatus_;
  std::unique_ptr<ConfigProvider> provider_;
};

}  // namespace velmora::testing
