#pragma once
// Computing a value away from the UI thread, for the few steps that take long enough to
// stall the window on a large appliance (reading a configuration document, comparing two).
//
//   std::optional<ConfigModel> cfg = co_await onWorkerThread<std::optional<ConfigModel>>(
//       [body = std::move(body)] { return ConfigModel::fromJsonText(body); });
//
// `work` runs on a thread of its own; the awaiting coroutine resumes on the main loop (the
// default main context) with its result, or with what it threw. The work reads only what it
// owns or what nobody changes (its captured copies, immutable documents, whose sharing is
// thread-safe) and never touches the toolkit, the provider or other state of the UI thread:
// it computes a value and hands it over, so the UI thread needs no lock.
// When the awaiting coroutine is destroyed meanwhile (its view closed), the work still runs
// to its end and its result is dropped on the main loop; nothing of the view is touched.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/base/async.h"

namespace velmora {

namespace detail {
// Runs `run` on a new thread, then `deliver` on the main loop; both are destroyed there.
void runOnWorker(std::function<void()> run, std::function<void()> deliver);
}  // namespace detail

template <class T>
Task<T> onWorkerThread(std::function<T()> work) {
  struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  // Named locals: GCC 12 mishandles temporaries inside a co_await expression.
  std::function<void(Resolver<bool>)> start = [work = std::move(work),
                                               outcome](Resolver<bool> resolve) mutable {
    detail::runOnWorker(
        [work = std::move(work), outcome]() {
          try {
            outcome->value.emplace(work());
          } catch (...) {
            outcome->error = std::current_exception();
          }
        },
        [resolve]() { resolve(true); });
  };
  CallbackAwaiter<bool> done = awaitCallback<bool>(std::move(start));
  co_await done;
  if (outcome->error) std::rethrow_exception(outcome->error);
  T value = std::move(*outcome->value);
  co_return value;
}

}  // namespace velmora
