#include "app/core/base/async.h"

#include <algorithm>

namespace velmora {
namespace detail {

void resumeChain(const std::shared_ptr<RootState>& rootRef, std::coroutine_handle<> frame) {
  std::shared_ptr<RootState> root = rootRef;  // keep it across the resume
  if (!root) {
    frame.resume();
    return;
  }
  const bool outer = !root->running;
  root->running = true;
  frame.resume();
  if (!outer) return;
  root->running = false;
  if (root->scope == nullptr && !root->done && root->handle) {
    std::exchange(root->handle, {}).destroy();
  }
}

}  // namespace detail

// The frame at the bottom of each spawned chain.
struct RootTask {
  struct promise_type;
  std::coroutine_handle<promise_type> h;
};

struct RootPromise : detail::PromiseBase {
  RootTask get_return_object();
  std::suspend_always initial_suspend() const noexcept { return {}; }
  struct Final {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> self) noexcept {
      auto& promise = std::coroutine_handle<RootPromise>::from_address(self.address()).promise();
      std::shared_ptr<detail::RootState> root = promise.root;
      root->done = true;
      root->handle = {};
      if (root->scope != nullptr) root->scope->finished(root.get());
      self.destroy();
    }
    void await_resume() const noexcept {}
  };
  Final final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void unhandled_exception() const noexcept {
    try {
      throw;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmora: uncaught exception in a coroutine: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "velmora: uncaught exception in a coroutine\n");
    }
  }
};

struct RootTask::promise_type : RootPromise {};

RootTask RootPromise::get_return_object() {
  return RootTask{std::coroutine_handle<RootTask::promise_type>::from_promise(
      static_cast<RootTask::promise_type&>(*this))};
}

namespace {
RootTask runRoot(Task<void> task) { co_await std::move(task); }
}  // namespace

void Scope::spawn(Task<void> task) {
  auto root = std::make_shared<detail::RootState>();
  RootTask wrapper = runRoot(std::move(task));
  wrapper.h.promise().root = root;
  root->handle = wrapper.h;
  root->scope = this;
  roots_.push_back(root);
  detail::resumeChain(root, wrapper.h);
}

void Scope::finished(detail::RootState* root) {
  auto it = std::find_if(roots_.begin(), roots_.end(),
                         [root](const auto& r) { return r.get() == root; });
  if (it != roots_.end()) roots_.erase(it);
}

void Scope::cancelAll() {
  auto roots = std::move(roots_);
  roots_.clear();
  for (auto& root : roots) root->scope = nullptr;
  for (auto& root : roots) {
    // A chain that is executing right now is destroyed when it next suspends.
    if (!root->running && !root->done && root->handle) {
      std::exchange(root->handle, {}).destroy();
    }
  }
}

CallbackAwaiter<bool> sleepFor(TimerSource& timers, Millis delay) {
  return awaitCallback<bool>([&timers, delay](Resolver<bool> resolve) {
    auto id = timers.start(delay, false, [resolve]() { resolve(true); });
    resolve.onCancel([&timers, id]() { timers.cancel(id); });
  });
}

Task<void> runIn(Scope& owner, Task<void> work) {
  // Named tasks: GCC 12 mishandles temporaries inside a co_await expression.
  Task<bool> flagged = [](Task<void> inner) -> Task<bool> {
    co_await std::move(inner);
    co_return true;
  }(std::move(work));
  Task<bool> owned = runIn<bool>(owner, std::move(flagged));
  co_await std::move(owned);
}

void Poller::start(Millis period, std::function<Task<void>()> job, bool runNow) {
  job_ = std::move(job);
  timer_.startPeriodic(timers_, period, [this]() { tick(); });
  if (runNow) tick();
}

void Poller::stop() { timer_.cancel(); }

void Poller::tick() {
  if (*busy_) return;
  *busy_ = true;
  auto busy = busy_;
  auto job = job_;
  scope_.spawn([](std::function<Task<void>()> job, std::shared_ptr<bool> busy) -> Task<void> {
    struct Reset {
      std::shared_ptr<bool> flag;
      ~Reset() { *flag = false; }
    } reset{busy};
    co_await job();
  }(std::move(job), std::move(busy)));
}

}  // namespace velmora
