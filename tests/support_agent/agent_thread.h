#pragma once
// The demo agent, in process, on a thread of its own.
//
// The agent listens on an ephemeral loopback port with a certificate made at test time
// and runs its own GLib main context on its own thread, so the client under test talks
// to it as to another process. (With client and server on one main context, a large
// request body on a reused TLS connection stalls: both ends wait on the one loop.)
// The agent's clock is a ManualClock that only moves through advanceClock(). Every timer
// the agent arms on it (a tool's run time, a delayed answer, a rollback deadline) is
// counted and wakes the test thread's main loop, so a test can run its loop until the
// agent holds a request: runUntil([&] { return agent.timersArmed() > before; }).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

namespace velmora::agent {
class Agent;
class Server;
class Clock;
class ManualClock;
struct CertificatePem;
}  // namespace velmora::agent

namespace velmora::testing {

class AgentThread {
 public:
  AgentThread();
  ~AgentThread();
  AgentThread(const AgentThread&) = delete;
  AgentThread& operator=(const AgentThread&) = delete;

  std::string url() const;         // "https://127.0.0.1:<port>"
  std::string addressKey() const;  // "127.0.0.1:<port>"
  std::string fingerprint() const;  // SHA-256 of the certificate presented now
  int port() const { return port_; }

  // Runs `job` on the agent's thread with the agent, and waits for it.
  void run(const std::function<void(agent::Agent&)>& job);
  // Moves the agent's clock forward (on its thread), firing its timers.
  void advanceClock(std::chrono::milliseconds by);
  // Timers the agent has armed on its clock so far.
  std::uint64_t timersArmed() const { return timersArmed_.load(); }
  // Serves from now on with a new certificate, on the same port.
  void rotateCertificate();

  // One line per request the agent answered ("POST /api/v1/config/apply 200").
  std::vector<std::string> log() const;
  int requestsTo(const std::string& method, const std::string& path) const;
  // Logs in through the agent's handler layer; the token.
  std::string token(const std::string& user = "master", bool remember = true);

 private:
  void invoke(const std::function<void()>& job);
  void startServer();

  std::filesystem::path stateDir_;
  std::unique_ptr<agent::ManualClock> clock_;
  std::unique_ptr<agent::Clock> agentClock_;  // clock_ as the agent sees it: counts timers
  std::atomic<std::uint64_t> timersArmed_{0};
  std::unique_ptr<agent::Agent> agent_;
  std::unique_ptr<agent::Server> server_;
  std::unique_ptr<agent::CertificatePem> certificate_;
  int port_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

}  // namespace velmora::testing
