#include "tests/support_agent/agent_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent.h"
#include "http.h"
#include "router.h"
#include "system.h"
#include "tests/support/run_loop.h"

namespace velmora::testing {

namespace {
constexpr const char* kServicesPath = "/api/v1/services/status";
}  // namespace

struct AgentSession::ServiceList {
  nlohmann::json services = nlohmann::json::array();
  int status = 200;
};

AgentSession::AgentSession() : services_(std::make_shared<ServiceList>()) {
  agent_.run([list = services_](agent::Agent& agent) {
    // The tests decide the service list and the degraded components themselves.
    agent.system().setDegradedBackends(nlohmann::json::array());
    agent.router().replace("GET", kServicesPath, agent::Access::session,
                           [list](const agent::Request&) {
                             if (list->status != 200)
                               return agent::Response::text(list->status, "");
                             return agent::Response::json(list->services);
                           });
  });

  provider_ = std::make_unique<ConfigProvider>(preferences, timers);
  runUntil([this] { return !provider_->isRestoringSession(); });
  provider_->changeAgentUrl(agent_.url());
  provider_->api.trustFingerprint(agent_.fingerprint());
  blockOn(provider_->login(agent::kFactoryAdminName, agent::kDefaultAdminPassword));
  EXPECT_TRUE(provider_->isLoggedIn()) << provider_->errorMessage().value_or("");
  EXPECT_TRUE(provider_->runningConfig().has_value());
}

AgentSession::~AgentSession() {
  provider_.reset();
  drainMainContext();
}

void AgentSession::storeCandidate(const ConfigModel& document) {
  // Stored; pending only when it differs from the running document.
  const bool stored = blockOn(provider_->updateCandidate(document));
  EXPECT_TRUE(stored) << provider_->errorMessage().value_or("");
}

void AgentSession::makeRunning(const ConfigModel& document) {
  storeCandidate(document);
  const bool applied = blockOn(provider_->applyChanges());
  EXPECT_TRUE(applied) << provider_->errorMessage().value_or("");
  const bool confirmed = blockOn(provider_->confirmChanges());
  EXPECT_TRUE(confirmed);
}

void AgentSession::serveServices(nlohmann::json services, int status) {
  agent_.run([&](agent::Agent&) {
    services_->services = std::move(services);
    services_->status = status;
  });
}

void AgentSession::reportDegraded(nlohmann::json backends) {
  agent_.run([&](agent::Agent& agent) { agent.system().setDegradedBackends(backends); });
}

}  // namespace velmora::testing
