// Values computed on a worker thread and handed back on the main loop: the result or what
// the work threw reaches the awaiting coroutine on the UI thread, and a coroutine destroyed
// meanwhile (its view closed) is never resumed, while its work still ends cleanly.
#include "app/core/base/worker_thread.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/run_loop.h"

namespace velmora {
namespace {

using testing::blockOn;
using testing::drainMainContext;
using testing::runUntil;

TEST(WorkerThread, HandsTheValueBackOnTheMainLoop) {
  const auto mainThread = std::this_thread::get_id();
  std::thread::id workedOn;
  Task<std::string> work = onWorkerThread<std::string>([&workedOn]() {
    workedOn = std::this_thread::get_id();
    return std::string("read");
  });
  EXPECT_EQ(blockOn(std::move(work)), "read");
  EXPECT_NE(workedOn, mainThread);
  EXPECT_NE(workedOn, std::thread::id());
}

TEST(WorkerThread, WhatTheWorkThrowsReachesTheAwaiter) {
  Task<int> work = onWorkerThread<int>([]() -> int { throw std::runtime_error("unreadable"); });
  EXPECT_THROW(blockOn(std::move(work)), std::runtime_error);
}

TEST(WorkerThread, ClosedOwnerIsNeverResumed) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> workDone{false};
  bool resumed = false;
  {
    Scope scope;
    scope.spawn([](std::shared_future<void> released, std::atomic<bool>& workDone,
                   bool& resumed) -> Task<void> {
      Task<int> work = onWorkerThread<int>([released, &workDone]() {
        released.wait();
        workDone = true;
        return 7;
      });
      int value = co_await work;
      resumed = value == 7;
    }(released, workDone, resumed));
    EXPECT_EQ(scope.active(), 1u);
  }  // the view closes while the work runs
  release.set_value();
  ASSERT_TRUE(runUntil([&]() { return workDone.load(); }));
  drainMainContext();  // the hand-over finds nobody waiting
  drainMainContext();
  EXPECT_FALSE(resumed);
}

}  // namespace
}  // namespace velmora
