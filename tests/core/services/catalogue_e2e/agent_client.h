#pragma once
// A client logged in to the demo agent on its own thread, and the means to run one
// operation to its end: the test's main loop runs until the answer is there, and when the
// agent holds the answer on a timer of its own (a tool's run time, a delayed answer), the
// agent's clock is moved on once that timer is armed. Nothing waits on wall-clock time.

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/base/async.h"
#include "app/core/services/api_service.h"
#include "app/core/services/preferences.h"
#include "app/core/base/timer_source.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora::e2e {

// One operation in flight in a scope of its own, for tests that move time while it waits.
template <class T>
class InFlight {
 public:
  explicit InFlight(Task<T> task) {
    scope_.spawn([](Task<T> task, InFlight& self) -> Task<void> {
      self.result_.emplace(co_await task);
      self.finished_ = true;
    }(std::move(task), *this));
  }
  bool finished() const { return finished_; }
  T& result() { return *result_; }

 private:
  std::optional<T> result_;
  bool finished_ = false;
  Scope scope_;  // last: destroyed first
};

// Logs out, as an operation with a result (none) like the others.
inline Task<nlohmann::json> loggedOut(ApiService& api) {
  Task<void> leaving = api.logout();
  co_await leaving;
  co_return nullptr;
}

// Drains the main loop once everything else of the fixture is gone, so that no answer of
// a test is left for the next one.
struct DrainAtEnd {
  ~DrainAtEnd() { testing::drainMainContext(); }
};

class AgentClient {
 public:
  AgentClient() {
    api.setBaseUrl(agent.url());
    api.trustedFingerprints[agent.addressKey()] = agent.fingerprint();
    api.token = agent.token();
  }

  // Runs the task to its end. When `agentTime` is given and the agent holds the answer on
  // a timer, the agent's clock moves on by that much once the timer is armed.
  template <class T>
  T settle(Task<T> task, std::chrono::milliseconds agentTime = {}) {
    const auto armed = agent.timersArmed();
    InFlight<T> call(std::move(task));
    if (agentTime.count() > 0) {
      testing::runUntil([&] { return call.finished() || agent.timersArmed() > armed; });
      if (!call.finished()) agent.advanceClock(agentTime);
    }
    if (!testing::runUntil([&] { return call.finished(); }))
      throw std::runtime_error("the operation never finished");
    return std::move(call.result());
  }

  DrainAtEnd drain;
  testing::AgentThread agent;
  MemoryPreferences preferences;
  ManualTimerSource timers;  // the client's time: only its own time limits use it
  ApiService api{preferences, timers};
};

}  // namespace velmora::e2e
