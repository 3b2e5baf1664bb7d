#include "tests/support_agent/agent_thread.h"

#include <functional>
#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "agent.h"
#include "clock.h"
#include "server.h"
#include "tls.h"

namespace velmora::testing {
namespace {

// The manual clock as the agent sees it: counts every timer armed and wakes the test
// thread's main loop, which may be waiting for the agent to hold a request.
class CountingClock final : public agent::Clock {
 public:
  CountingClock(agent::ManualClock& clock, std::atomic<std::uint64_t>& armed, GMainContext* wake)
      : clock_(clock), armed_(armed), wake_(wake) {}
  agent::TimePoint now() const override { return clock_.now(); }
  TimerId startOnce(agent::Millis delay, std::function<void()> fire) override {
    TimerId id = clock_.startOnce(delay, std::move(fire));
    ++armed_;
    g_main_context_wakeup(wake_);
    return id;
  }
  void cancel(TimerId id) override { clock_.cancel(id); }

 private:
  agent::ManualClock& clock_;
  std::atomic<std::uint64_t>& armed_;
  GMainContext* wake_;
};

}  // namespace

AgentThread::AgentThread() {
  char pattern[] = "/tmp/velmora-agent-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  stateDir_ = pattern;
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  thread_ = std::thread([this]() {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  invoke([this]() {
    clock_ = std::make_unique<agent::ManualClock>();
    agentClock_ = std::make_unique<CountingClock>(*clock_, timersArmed_, g_main_context_default());
    agent::AgentOptions options;
    options.stateDir = stateDir_;
    options.passwordIterations = 1000;
    // Logins answer at once (the helpers below ask the agent directly and synchronously);
    // with 1,000 rounds the hash holds nothing up.
    options.offload = [](std::function<void()> work, std::function<void()> done) {
      work();
      done();
      return true;
    };
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      log_.push_back(line);
    };
    agent_ = std::make_unique<agent::Agent>(options, *agentClock_);
    startServer();
  });
}

AgentThread::~AgentThread() {
  invoke([this]() {
    server_.reset();
    agent_.reset();
    agentClock_.reset();
    clock_.reset();
  });
  g_main_loop_quit(loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  std::error_code ignored;
  std::filesystem::remove_all(stateDir_, ignored);
}

void AgentThread::startServer() {
  certificate_ = std::make_unique<agent::CertificatePem>(
      agent::makeSelfSigned("localhost", {"DNS:localhost", "IP:127.0.0.1"}, false, 30));
  agent::ServerOptions options;
  options.port = static_cast<std::uint16_t>(port_);
  options.certificate = *certificate_;
  options.log = [this](const std::string& line) {
    std::lock_guard lock(mutex_);
    log_.push_back(line);
  };
  server_.reset();
  server_ = std::make_unique<agent::Server>(*agent_, options);
  port_ = server_->port();
}

void AgentThread::invoke(const std::function<void()>& job) {
  struct Call {
    const std::function<void()>* job = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;
  } call;
  call.job = &job;
  g_main_context_invoke(
      context_,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        try {
          (*c->job)();
        } catch (...) {
          c->error = std::current_exception();
        }
        std::lock_guard lock(c->mutex);
        c->finished = true;
        c->done.notify_one();
        return G_SOURCE_REMOVE;
      },
      &call);
  std::unique_lock lock(call.mutex);
  call.done.wait(lock, [&call]() { return call.finished; });
  if (call.error) std::rethrow_exception(call.error);
}

std::string AgentThread::url() const { return "https://127.0.0.1:" + std::to_string(port_); }
std::string AgentThread::addressKey() const { return "127.0.0.1:" + std::to_string(port_); }

std::string AgentThread::fingerprint() const {
  return agent::certificateFingerprint(certificate_->cert);
}

void AgentThread::run(const std::function<void(agent::Agent&)>& job) {
  invoke([this, &job]() { job(*agent_); });
}

void AgentThread::advanceClock(std::chrono::milliseconds by) {
  invoke([this, by]() { clock_->advance(by); });
}

void AgentThread::rotateCertificate() {
  invoke([this]() { startServer(); });
}

std::vector<std::string> AgentThread::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int AgentThread::requestsTo(const std::string& method, const std::string& path) const {
  const std::string prefix = method + " " + path + " ";
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0;
  }));
}

std::string AgentThread::token(const std::string& user, bool remember) {
  std::string token;
  run([&](agent::Agent& agent) {
    agent::Request request;
    request.method = "POST";
    request.path = "/api/v1/auth/login";
    request.headers["content-type"] = "application/json";
    request.body = nlohmann::json{{"username", user},
                                  {"password", agent.options().adminPassword},
                                  {"remember", remember}}
                       .dump();
    agent::Response response = agent.handle(request);
    token = nlohmann::json::parse(response.body).value("token", "");
  });
  return token;
}

}  // namespace velmora::testing
