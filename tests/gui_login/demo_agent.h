#pragma once
// The demo agent in the test process, over HTTPS on a loopback port: a temporary state
// directory, virtual time, and a certificate that can be replaced.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "agent.h"
#include "clock.h"
#include "server.h"
#include "tls.h"

namespace velmora::testing {

class DemoAgent {
 public:
  static constexpr const char* kUser = "master";
  static constexpr const char* kPassword = "demo-admin-pass-1";

  DemoAgent();
  ~DemoAgent();
  DemoAgent(const DemoAgent&) = delete;
  DemoAgent& operator=(const DemoAgent&) = delete;

  // "https://127.0.0.1:<port>" and its address key "127.0.0.1:<port>".
  std::string url() const;
  std::string addressKey() const;
  // SHA-256 of the certificate presented now.
  std::string fingerprint() const;

  // Serves on the same port with a new certificate, as after the agent's certificate was
  // renewed.
  void rotateCertificate();
  // A session token of the administrator, taken directly from the agent.
  std::string adminToken();
  // Requests the agent logged, as "<method> <path>", that start with `prefix`.
  int requestsStartingWith(const std::string& prefix) const;

 private:
  void serve();

  std::filesystem::path dir_;
  agent::ManualClock clock_;
  std::vector<std::string> log_;
  std::unique_ptr<agent::Agent> agent_;
  agent::CertificatePem certificate_;
  std::unique_ptr<agent::Server> server_;
  std::uint16_t port_ = 0;
};

}  // namespace velmora::testing
