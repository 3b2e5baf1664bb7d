// The coroutine scope: answers for closed owners are dropped, timers die with them.
#include "app/core/base/async.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A hand-driven asynchronous operation: the test decides when it answers.
struct FakeOperation {
  std::optional<Resolver<int>> resolver;
  int cancelled = 0;
  CallbackAwaiter<int> call() {
    return awaitCallback<int>([this](Resolver<int> r) {
      resolver = r;
      r.onCancel([this]() { ++cancelled; });
    });
  }
};

Task<int> addOne(FakeOperation& op) { co_return (co_await op.call()) + 1; }

Task<void> record(FakeOperation& op, std::vector<int>& out) {
  out.push_back(co_await addOne(op));
  out.push_back(co_await addOne(op));
}

TEST(Scope, ResumesAcrossNestedTasks) {
  FakeOperation op;
  std::vector<int> out;
  Scope scope;
  scope.spawn(record(op, out));
  ASSERT_TRUE(op.resolver);
  auto first = *op.resolver;
  first(10);
  first(20);  // spent: nothing happens
  EXPECT_EQ(out, std::vector<int>{11});
  EXPECT_EQ(scope.active(), 1u);
  (*op.resolver)(30);
  EXPECT_EQ(out, (std::vector<int>{11, 31}));
  EXPECT_EQ(scope.active(), 0u);
}

TEST(Scope, AnswerAfterOwnerClosedIsDroppedAndOperationCancelled) {
  FakeOperation op;
  std::vector<int> out;
  {
    Scope scope;
    scope.spawn(record(op, out));
  }
  EXPECT_EQ(op.cancelled, 1);
  ASSERT_TRUE(op.resolver);
  EXPECT_FALSE(op.resolver->wanted());
  (*op.resolver)(5);
  EXPECT_TRUE(out.empty());
}

TEST(Scope, SynchronousAnswerDoesNotSuspend) {
  std::vector<int> out;
  Scope scope;
  scope.spawn([](std::vector<int>& out) -> Task<void> {
    int v = co_await awaitCallback<int>([](Resolver<int> r) { r(7); });
    out.push_back(v);
  }(out));
  EXPECT_EQ(out, std::vector<int>{7});
  EXPECT_EQ(scope.active(), 0u);
}

TEST(Scope, OwnerDestroyedFromInsideItsOwnCoroutine) {
  FakeOperation op;
  auto scope = std::make_unique<Scope>();
  std::vector<std::string> steps;
  scope->spawn([](FakeOperation& op, std::unique_ptr<Scope>& scope,
                  std::vector<std::string>& steps) -> Task<void> {
    co_await op.call();
    scope.reset();  // the view closes itself in its continuation
    steps.push_back("after close");
    co_await op.call();  // starts nothing: the chain is destroyed here
    steps.push_back("never");
  }(op, scope, steps));
  auto first = *op.resolver;
  first(1);
  EXPECT_EQ(steps, std::vector<std::string>{"after close"});
}

TEST(Scope, ExceptionInTaskReachesAwaiter) {
  std::string caught;
  Scope scope;
  scope.spawn([](std::string& caught) -> Task<void> {
    auto thrower = []() -> Task<int> {
      throw std::runtime_error("boom");
      co_return 0;
    };
    try {
      co_await thrower();
    } catch (const std::exception& e) {
      caught = e.what();
    }
  }(caught));
  EXPECT_EQ(caught, "boom");
}

TEST(Scope, RunInOwnerOutlivesTheCaller) {
  FakeOperation op;
  Scope owner;
  std::vector<int> seen;
  int finished = 0;
  {
    Scope caller;
    caller.spawn([](Scope& owner, FakeOperation& op, std::vector<int>& seen) -> Task<void> {
      seen.push_back(co_await runIn(owner, addOne(op)));
    }(owner, op, seen));
    owner.spawn([](Scope& owner, int& finished) -> Task<void> {
      co_await runIn(owner, []() -> Task<void> { co_return; }());
      ++finished;
    }(owner, finished));
  }  // the caller closes while the owner's work waits
  EXPECT_EQ(op.cancelled, 0);
  (*op.resolver)(4);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(owner.active(), 0u);
  EXPECT_EQ(finished, 1);
}

TEST(ManualTimers, SleepAndCountdownInVirtualTime) {
  ManualTimerSource timers;
  std::vector<int> ticks;
  Scope scope;
  scope.spawn([](ManualTimerSource& timers, std::vector<int>& ticks) -> Task<void> {
    for (int left = 30; left > 0; --left) {
      ticks.push_back(left);
      co_await sleepFor(timers, std::chrono::seconds(1));
    }
    ticks.push_back(0);
  }(timers, ticks));
  timers.advance(std::chrono::seconds(29));
  EXPECT_EQ(ticks.size(), 30u);
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(ticks.back(), 0);
  EXPECT_EQ(timers.pending(), 0u);
}

TEST(ManualTimers, TimerDiesWithItsOwner) {
  ManualTimerSource timers;
  int fired = 0;
  {
    Timer timer;
    timer.startPeriodic(timers, Millis(100), [&]() { ++fired; });
    timers.advance(Millis(250));
    EXPECT_EQ(fired, 2);
  }
  EXPECT_EQ(timers.pending(), 0u);
  {
    Scope scope;
    scope.spawn([](ManualTimerSource& t) -> Task<void> { co_await sleepFor(t, Millis(50)); }(timers));
    EXPECT_EQ(timers.pending(), 1u);
  }
  EXPECT_EQ(timers.pending(), 0u);
}

TEST(Poller, SkipsTickWhileBusyAndStopsWithOwner) {
  ManualTimerSource timers;
  FakeOperation op;
  int runs = 0;
  {
    Scope scope;
    Poller poller(scope, timers);
    poller.start(Millis(1000), [&]() -> Task<void> {
      return [](FakeOperation& op, int& runs) -> Task<void> {
        ++runs;
        co_await op.call();
      }(op, runs);
    });
    EXPECT_EQ(runs, 1);
    timers.advance(Millis(3000));  // still waiting for the first answer
    EXPECT_EQ(runs, 1);
    (*op.resolver)(0);
    timers.advance(Millis(1000));
    EXPECT_EQ(runs, 2);
  }
  EXPECT_EQ(timers.pending(), 0u);
  EXPECT_EQ(op.cancelled, 1);
}

}  // namespace
}  // namespace velmora
