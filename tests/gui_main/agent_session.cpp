#include "tests/gui_main/agent_session.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/localization.h"
#include "http.h"
#include "router.h"
#include "tests/support/run_loop.h"
#include "tls.h"

namespace velmora::testing {

AgentSession::AgentSession()
    : services_(std::make_shared<nlohmann::json>(nlohmann::json::array())),
      servicesStatus_(std::make_shared<int>(200)) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velmora-main-agent-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;

  agent::AgentOptions options;
  options.stateDir = dir_ / "state";
  options.adminPassword = kPassword;
  options.passwordIterations = 1000;
  options.backupKdf = agent::ScryptParams{1u << 10, 8, 1};
  options.log = [](const std::string&) {};
  agent_ = std::make_unique<agent::Agent>(options, clock_);
  // The service list the main screen polls, as the test sets it.
  if (!agent_->router().has("GET", "/api/v1/services/status")) {
    agent_->router().add("GET", "/api/v1/services/status", agent::Access::session,
                         [list = services_, status = servicesStatus_](const agent::Request&) {
                           if (*status != 200) return agent::Response::text(*status, "down");
                           return agent::Response::json(*list);
                         });
  }

  agent::ServerOptions server;
  server.port = 0;
  server.certificate =
      agent::makeSelfSigned("velmora-demo-agent", {"DNS:localhost", "IP:127.0.0.1"}, false, 30);
  server.log = [](const std::string&) {};
  server_ = std::make_unique<agent::Server>(*agent_, server);

  provider_ = std::make_unique<ConfigProvider>(preferences, timers);
  runUntil([this] { return !provider_->isRestoringSession(); });
  provider_->changeAgentUrl("https://127.0.0.1:" + std::to_string(server_->port()));
  provider_->api.trustFingerprint(agent::certificateFingerprint(server.certificate.cert));
  blockOn(provider_->login(kUser, kPassword));
  EXPECT_TRUE(provider_->isLoggedIn()) << provider_->errorMessage().value_or("");
  EXPECT_TRUE(provider_->runningConfig().has_value());
}

AgentSession::~AgentSession() {
  provider_.reset();
  server_.reset();
  agent_.reset();
  drainMainContext();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void AgentSession::storeCandidate(const ConfigModel& document) {
  blockOn(provider_->updateCandidate(document));
  EXPECT_TRUE(provider_->hasPendingChanges()) << provider_->errorMessage().value_or("");
}

void AgentSession::makeRunning(const ConfigModel& document) {
  storeCandidate(document);
  EXPECT_TRUE(blockOn(provider_->applyChanges())) << provider_->errorMessage().value_or("");
  EXPECT_TRUE(blockOn(provider_->confirmChanges()));
}

void AgentSession::serveServices(nlohmann::json services, int status) {
  *services_ = std::move(services);
  *servicesStatus_ = status;
}

}  // namespace velmora::testing
