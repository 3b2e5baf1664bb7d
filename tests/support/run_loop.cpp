#include "tests/support/run_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

// Test processes built with AddressSanitizer: do not track dynamic TLS blocks. The TLS
// backend that GIO loads at run time (GnuTLS) keeps thread-local data in such blocks, and
// the leak checker of GCC 12 crashes while scanning them at exit under glibc 2.36
// ("Tracer caught signal 11"). Options given in ASAN_OPTIONS still take precedence.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

namespace velmora::testing {
namespace {

constexpr long kMaxIterations = 2'000'000;
// Never reached by a passing test; it only wakes a loop that would block forever.
constexpr guint kWatchdogSeconds = 120;

}  // namespace

bool runUntil(const std::function<bool()>& done) {
  bool expired = false;
  guint watchdog = g_timeout_add_seconds(
      kWatchdogSeconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  long iterations = 0;
  while (!done() && !expired && iterations < kMaxIterations) {
    g_main_context_iteration(nullptr, TRUE);
    ++iterations;
  }
  if (!expired) g_source_remove(watchdog);
  if (done()) return true;
  ADD_FAILURE() << "the main loop ran " << iterations
                << " iterations without reaching the awaited state";
  return false;
}

void drainMainContext() {
  for (int i = 0; i < 10'000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void blockOn(Task<void> task) {
  std::exception_ptr error;
  bool finished = false;
  Scope scope;
  scope.spawn([](Task<void> task, std::exception_ptr& error, bool& finished) -> Task<void> {
    try {
      co_await task;
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  }(std::move(task), error, finished));
  if (!runUntil([&finished]() { return finished; })) {
    throw std::runtime_error("blockOn: the task did not complete");
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace velmora::testing
