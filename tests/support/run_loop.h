#pragma once
// Running the GLib main loop in tests until something has happened.
//
// Network answers (the test server, libsoup, GIO TLS) arrive on the default main
// context; a test runs it until the awaited answer is there. There is no sleeping: the
// loop blocks until the next event. A generous cap on iterations, and a watchdog that
// only fires if a test would otherwise hang, turn a lost answer into a failure.

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/core/base/async.h"

namespace velmora::testing {

// Iterates the default main context until `done()` holds. False (and a test failure)
// when it never does.
bool runUntil(const std::function<bool()>& done);

// Dispatches whatever is ready on the default main context, without blocking.
void drainMainContext();

// Starts the task in a scope of its own and runs the main loop until it completes;
// returns its result (rethrows what it threw). Throws when it never completes.
template <class T>
T blockOn(Task<T> task) {
  std::optional<T> result;
  std::exception_ptr error;
  bool finished = false;
  Scope scope;
  scope.spawn([](Task<T> task, std::optional<T>& result, std::exception_ptr& error,
                 bool& finished) -> Task<void> {
    try {
      result.emplace(co_await task);
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  }(std::move(task), result, error, finished));
  if (!runUntil([&finished]() { return finished; })) {
    throw std::runtime_error("blockOn: the task did not complete");
  }
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

void blockOn(Task<void> task);

}  // namespace velmora::testing
