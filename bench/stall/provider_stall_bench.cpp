// The longest stall of the main loop while the session state works on a large appliance's
// document, as a ratio to one frame (16.7 ms).
//
// The in-process demo agent (on a thread of its own) holds the large document as both its
// running and its candidate document. A heartbeat on the main loop, every millisecond,
// records the longest gap between two of its beats while, through the real provider and
// over HTTPS:
//   edit     updateCandidate with one policy changed, and what the change bar reads
//            (hasUnappliedChanges);
//   refresh  refreshAll: the status and both documents read;
//   review   reviewChanges: what the review of pending changes lists.
// Goal: the counter "ratio" (longest gap of the three / 16.7 ms) at most 3. On a shared
// machine a gap also holds the time the main thread waited for a processor: "busy_ratio"
// is the most processor time the main thread itself spent within one gap / 16.7 ms.
// For comparison, "inloop_read_frames" and "inloop_review_frames" are the same document's
// reading through nlohmann's tree and the comparison, run on the main loop as they were
// before those steps moved to a worker thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include "agent.h"
#include "app/core/document/config_diff.h"
#include "app/core/providers/config_provider.h"
#include "app/core/services/preferences.h"
#include "app/core/base/timer_source.h"
#include "bench/large_document.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 1000.0 / 60.0;

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Beats every millisecond on the default main context and keeps the longest gap, and the
// most processor time the main thread spent within one gap (a gap longer than that was
// spent waiting for a processor: on a shared machine, other processes' time).
class Heartbeat {
 public:
  Heartbeat() { id_ = g_timeout_add_full(G_PRIORITY_HIGH, 1, &Heartbeat::beat, this, nullptr); }
  ~Heartbeat() { g_source_remove(id_); }
  Heartbeat(const Heartbeat&) = delete;
  Heartbeat& operator=(const Heartbeat&) = delete;

  void reset() {
    last_ = Clock::now();
    lastCpu_ = threadCpuMs();
    longest_ = 0;
    busiest_ = 0;
  }
  // The longest gap since reset(), in milliseconds, the one still open included.
  double longestMs() const {
    const double open = std::chrono::duration<double, std::milli>(Clock::now() - last_).count();
    return std::max(longest_, open);
  }
  // The most processor time of the main thread within one gap since reset(), in ms.
  double busiestMs() const { return std::max(busiest_, threadCpuMs() - lastCpu_); }

 private:
  static gboolean beat(gpointer data) {
    auto* self = static_cast<Heartbeat*>(data);
    const auto now = Clock::now();
    const double cpu = threadCpuMs();
    self->longest_ = std::max(self->longest_,
                              std::chrono::duration<double, std::milli>(now - self->last_).count());
    self->busiest_ = std::max(self->busiest_, cpu - self->lastCpu_);
    self->last_ = now;
    self->lastCpu_ = cpu;
    return G_SOURCE_CONTINUE;
  }

  guint id_ = 0;
  Clock::time_point last_ = Clock::now();
  double lastCpu_ = 0;
  double longest_ = 0;
  double busiest_ = 0;
};

struct Session {
  testing::AgentThread agent;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "stall benchmark: %s\n", what);
  std::abort();
}

// Logs in and makes the large document the agent's running and candidate document.
std::unique_ptr<Session> startSession() {
  auto s = std::make_unique<Session>();
  s->provider = std::make_unique<ConfigProvider>(s->prefs, s->timers);
  ConfigProvider& provider = *s->provider;
  testing::runUntil([&]() { return !provider.isRestoringSession(); });
  provider.changeAgentUrl(s->agent.url());
  provider.api.trustFingerprint(s->agent.fingerprint());
  testing::blockOn(provider.login(agent::kFactoryAdminName, agent::kDefaultAdminPassword));
  if (!provider.isLoggedIn()) fail("no login");

  const ConfigModel& base = *provider.workingConfig();
  ConfigModel large = bench::buildLargeDocument();
  large = large.copyWith({.settings = share(large.settings->copyWith(
                              {.rollbackTimeoutSec = base.settings->rollbackTimeoutSec}))});
  testing::blockOn(provider.updateCandidate(large));
  if (provider.errorMessage()) { std::fprintf(stderr, "%s\n", provider.errorMessage()->c_str()); fail("the agent did not store the large document"); }
  if (!testing::blockOn(provider.applyChanges())) fail("apply failed");
  if (!testing::blockOn(provider.confirmChanges())) fail("confirm failed");
  if (!provider.runningConfig() || provider.runningConfig()->policies.size() != 5000) {
    fail("the agent does not hold the large document");
  }
  return s;
}

// One policy switched on or off in the working document.
ConfigModel edited(const ConfigModel& cfg, std::size_t i) {
  const PolicyModel& p = cfg.policies[i];
  return cfg.copyWith({.policies = cfg.policies.with(i, p.copyWith({.enabled = !p.enabled}))});
}

void BM_MainLoopStall(benchmark::State& state) {
  auto session = startSession();
  ConfigProvider& provider = *session->provider;
  const std::string text = provider.runningConfig()->toJsonText();
  Heartbeat heartbeat;
  double edit = 0, refresh = 0, review = 0, inloopRead = 0, inloopReview = 0;
  double editCpu = 0, refreshCpu = 0, reviewCpu = 0;
  std::size_t step = 0;
  for (auto _ : state) {
    heartbeat.reset();
    testing::blockOn(provider.updateCandidate(edited(*provider.workingConfig(), step++ % 5000)));
    benchmark::DoNotOptimize(provider.hasUnappliedChanges());
    edit = std::max(edit, heartbeat.longestMs());
    editCpu = std::max(editCpu, heartbeat.busiestMs());

    heartbeat.reset();
    testing::blockOn(provider.refreshAll());
    refresh = std::max(refresh, heartbeat.longestMs());
    refreshCpu = std::max(refreshCpu, heartbeat.busiestMs());

    heartbeat.reset();
    const auto changes = testing::blockOn(provider.reviewChanges());
    review = std::max(review, heartbeat.longestMs());
    reviewCpu = std::max(reviewCpu, heartbeat.busiestMs());
    if (changes.empty()) fail("the review lists no change");

    // The steps as they ran on the main loop before, timed directly.
    auto start = Clock::now();
    benchmark::DoNotOptimize(ConfigModel::fromJson(nlohmann::json::parse(text)));
    inloopRead = std::max(inloopRead,
                          std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    start = Clock::now();
    const auto& running = provider.runningConfig();
    const auto& candidate = provider.candidateConfig();
    benchmark::DoNotOptimize(diffConfigs(&*running, &*candidate));
    inloopReview = std::max(
        inloopReview, std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    state.SetIterationTime(std::max({edit, refresh, review}) / 1e3);
  }
  state.counters["ratio"] = std::max({edit, refresh, review}) / kFrameMs;
  state.counters["edit_ms"] = edit;
  state.counters["refresh_ms"] = refresh;
  state.counters["review_ms"] = review;
  state.counters["busy_ratio"] = std::max({editCpu, refreshCpu, reviewCpu}) / kFrameMs;
  state.counters["edit_busy_ms"] = editCpu;
  state.counters["refresh_busy_ms"] = refreshCpu;
  state.counters["review_busy_ms"] = reviewCpu;
  state.counters["inloop_read_frames"] = inloopRead / kFrameMs;
  state.counters["inloop_review_frames"] = inloopReview / kFrameMs;
}
BENCHMARK(BM_MainLoopStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
