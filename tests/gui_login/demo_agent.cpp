#include "tests/gui_login/demo_agent.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "http.h"

namespace velmora::testing {

namespace {

agent::CertificatePem newCertificate() {
  return agent::makeSelfSigned("velmora-demo-agent", {"DNS:localhost", "IP:127.0.0.1"}, false, 30);
}

}  // namespace

DemoAgent::DemoAgent() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velmora-gui-agent-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  agent::AgentOptions options;
  options.stateDir = dir_ / "state";
  options.adminPassword = kPassword;
  options.passwordIterations = 1000;
  options.backupKdf = agent::ScryptParams{1u << 10, 8, 1};
  options.log = [this](const std::string& line) { log_.push_back(line); };
  agent_ = std::make_unique<agent::Agent>(options, clock_);
  certificate_ = newCertificate();
  serve();
}

DemoAgent::~DemoAgent() {
  server_.reset();
  agent_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void DemoAgent::serve() {
  agent::ServerOptions options;
  options.port = port_;  // 0 at first: a free port
  options.certificate = certificate_;
  options.log = [this](const std::string& line) { log_.push_back(line); };
  server_ = std::make_unique<agent::Server>(*agent_, options);
  port_ = server_->port();
}

std::string DemoAgent::url() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

std::string DemoAgent::addressKey() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string DemoAgent::fingerprint() const {
  return agent::certificateFingerprint(certificate_.cert);
}

void DemoAgent::rotateCertificate() {
  server_.reset();
  certificate_ = newCertificate();
  serve();
}

std::string DemoAgent::adminToken() {
  agent::Request request;
  request.method = "POST";
  request.path = "/api/v1/auth/login";
  request.headers["content-type"] = "application/json";
  request.body =
      nlohmann::json{{"username", kUser}, {"password", kPassword}, {"remember", true}}.dump();
  agent::Response response = agent_->handle(std::move(request));
  if (response.status != 200) throw std::runtime_error("the agent refused the login");
  return nlohmann::json::parse(response.body).at("token").get<std::string>();
}

int DemoAgent::requestsStartingWith(const std::string& prefix) const {
  int count = 0;
  for (const std::string& line : log_) {
    if (line.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

}  // namespace velmora::testing
