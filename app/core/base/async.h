#pragma once
// The one mechanism for asynchronous work in the application library.
//
// Agent calls and delays are C++20 coroutines resumed on the GLib main loop (the one
// UI thread). A coroutine is a Task<T>; it runs only when it is awaited by another
// task or spawned into a Scope. Every view, dialog and long-lived object that starts
// asynchronous work owns a Scope. Destroying the Scope destroys every coroutine frame
// it started: an operation still in flight is cancelled (its cancel hook runs) and
// its answer, should it still arrive, is dropped. So an answer never reaches a view
// or dialog that has been closed, without any check in the view itself.
//
//   class RoutesScreen {
//     Scope scope_;                              // last member: destroyed first
//     Task<void> reload() {
//       auto leases = co_await api_.getDhcpLeases();   // suspends, UI stays live
//       show(leases);                                  // only runs if still open
//     }
//     void onShown() { scope_.spawn(reload()); }
//   };
//
// Leaf operations (an HTTP exchange, a timer) are bridged with awaitCallback(): the
// starter gets a Resolver to call once with the result, and may register a cancel
// hook with it. A Resolver called after its coroutine is gone does nothing.

#include <coroutine>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/base/timer_source.h"

namespace velmora {

class Scope;
template <class T>
class Task;

namespace detail {

// Shared by all frames of one spawned chain of coroutines.
struct RootState {
  std::coroutine_handle<> handle;  // the root frame; empty once destroyed
  Scope* scope = nullptr;          // null once the owning scope is gone
  bool running = false;            // a frame of this chain is executing right now
  bool done = false;
};

// Resumes a suspended frame of a chain, then destroys the chain if its scope died
// while it ran (a view closed from inside its own coroutine).
void resumeChain(const std::shared_ptr<RootState>& root, std::coroutine_handle<> frame);

struct PromiseBase {
  std::shared_ptr<RootState> root;
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
};

template <class T>
struct Pending {
  std::coroutine_handle<> waiter;  // empty when nobody waits (any more)
  std::shared_ptr<RootState> root;
  std::optional<T> value;
  std::function<void()> onCancel;
  bool inSuspend = false;
};

}  // namespace detail

// The completion side of an awaitCallback(). Copyable; call it once.
template <class T>
class Resolver {
 public:
  explicit Resolver(std::shared_ptr<detail::Pending<T>> p) : p_(std::move(p)) {}

  // Delivers the result; dropped when the waiting coroutine is gone.
  void operator()(T value) const {
    if (!p_->waiter) return;
    p_->value.emplace(std::move(value));
    p_->onCancel = nullptr;
    if (p_->inSuspend) return;  // completed synchronously: the awaiter resumes itself
    auto frame = std::exchange(p_->waiter, {});
    detail::resumeChain(p_->root, frame);
  }
  // Runs when the waiting coroutine is destroyed before the result arrived.
  void onCancel(std::function<void()> hook) const { p_->onCancel = std::move(hook); }
  // False once the waiting coroutine is gone; long operations may stop early.
  bool wanted() const { return static_cast<bool>(p_->waiter); }

 private:
  std::shared_ptr<detail::Pending<T>> p_;
};

// Awaitable produced by awaitCallback().
template <class T>
class [[nodiscard]] CallbackAwaiter {
 public:
  explicit CallbackAwaiter(std::function<void(Resolver<T>)> start)
      : start_(std::move(start)), p_(std::make_shared<detail::Pending<T>>()) {}
  CallbackAwaiter(CallbackAwaiter&&) noexcept = default;
  CallbackAwaiter(const CallbackAwaiter&) = delete;
  ~CallbackAwaiter() {
    if (p_ && p_->waiter) {
      p_->waiter = {};
      if (auto hook = std::exchange(p_->onCancel, nullptr)) hook();
    }
  }

  bool await_ready() const noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> frame) {
    p_->root = frame.promise().root;
    p_->waiter = frame;
    // A chain whose scope is gone starts nothing new; it is destroyed as it suspends.
    if (!p_->root || p_->root->scope == nullptr) return true;
    p_->inSuspend = true;
    start_(Resolver<T>(p_));
    p_->inSuspend = false;
    if (p_->value) {  // resolved during start: carry on without suspending
      p_->waiter = {};
      return false;
    }
    return true;
  }
  T await_resume() { return std::move(*p_->value); }

 private:
  std::function<void(Resolver<T>)> start_;
  std::shared_ptr<detail::Pending<T>> p_;
};

// Bridges a callback-based operation into a coroutine.
template <class T>
CallbackAwaiter<T> awaitCallback(std::function<void(Resolver<T>)> start) {
  return CallbackAwaiter<T>(std::move(start));
}

// Waits `delay` on the given timer source (virtual time in tests). Yields true.
CallbackAwaiter<bool> sleepFor(TimerSource& timers, Millis delay);

namespace detail {

template <class Derived>
struct FinalToContinuation {
  bool await_ready() const noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
    auto next = self.promise().continuation;
    return next ? next : std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

template <class T>
struct TaskPromise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalToContinuation<TaskPromise> final_suspend() const noexcept { return {}; }
  void return_value(T v) { value.emplace(std::move(v)); }
  void unhandled_exception() { error = std::current_exception(); }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : PromiseBase {
  Task<void> get_return_object();
  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalToContinuation<TaskPromise> final_suspend() const noexcept { return {}; }
  void return_void() const noexcept {}
  void unhandled_exception() { error = std::current_exception(); }
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

// A lazily started coroutine yielding T. Move-only; owns its frame.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  explicit Task(Handle h) : h_(h) {}
  Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (h_) h_.destroy();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    h_.promise().continuation = parent;
    h_.promise().root = parent.promise().root;
    return h_;
  }
  T await_resume() { return h_.promise().take(); }

 private:
  Handle h_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// Owns the coroutines it starts. Destroying it destroys them, cancelling what they
// wait for; nothing they would have done afterwards happens.
class Scope {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { cancelAll(); }

  // Starts the task now; it runs synchronously up to its first suspension.
  void spawn(Task<void> task);
  // Destroys every coroutine started here; the scope stays usable.
  void cancelAll();
  // Coroutines started here that have not finished.
  std::size_t active() const { return roots_.size(); }

 private:
  friend struct RootPromise;
  void finished(detail::RootState* root);
  std::vector<std::shared_ptr<detail::RootState>> roots_;
};

// Runs `work` in `owner` (so it goes on when the caller's coroutine is destroyed) and
// lets the caller await its result. A long-lived object (the session state) uses it for
// operations that a view starts but must not cut short by closing.
template <class T>
Task<T> runIn(Scope& owner, Task<T> work);
Task<void> runIn(Scope& owner, Task<void> work);

// A periodic job tied to its owner's life: each tick spawns `job` into the scope
// unless the previous run is still going. Stops when destroyed.
class Poller {
 public:
  Poller(Scope& scope, TimerSource& timers) : scope_(scope), timers_(timers) {}
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Runs the job once now, then every period.
  void start(Millis period, std::function<Task<void>()> job, bool runNow = true);
  void stop();
  bool active() const { return timer_.active(); }

 private:
  void tick();
  Scope& scope_;
  TimerSource& timers_;
  std::function<Task<void>()> job_;
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
  Timer timer_;
};

namespace detail {
template <class T>
Task<void> forwardResult(std::shared_ptr<Task<T>> work, Resolver<T> resolve) {
  T value = co_await std::move(*work);
  resolve(std::move(value));
}
}  // namespace detail

template <class T>
Task<T> runIn(Scope& owner, Task<T> work) {
  // Kept as named locals: GCC 12 mishandles temporaries inside `co_return co_await`.
  std::function<void(Resolver<T>)> start = [&owner, shared = std::make_shared<Task<T>>(
                                                        std::move(work))](Resolver<T> resolve) {
    owner.spawn(detail::forwardResult<T>(shared, resolve));
  };
  CallbackAwaiter<T> awaiter(std::move(start));
  T result = co_await awaiter;
  co_return result;
}

}  // namespace velmora
