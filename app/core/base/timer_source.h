#pragma once
// Timers and the wall clock behind one injectable interface.
//
// Production code uses TimerSource::system(), which runs on the GLib main loop.
// Tests hand a ManualTimerSource to the object under test and advance its virtual
// time, so that a 30-second countdown runs in microseconds without sleeping.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

using Millis = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;

// The id of something made at `now`: `prefix` and the milliseconds since 1970
// ("route_1730556000000"), as the agent's own ids are made.
std::string idMadeAt(std::string_view prefix, WallTime now);

class TimerSource {
 public:
  using Id = std::uint64_t;
  virtual ~TimerSource() = default;

  // The wall clock.
  virtual WallTime now() const = 0;
  // Starts a one-shot (repeat false) or periodic timer; fire runs on the UI thread.
  virtual Id start(Millis delay, bool repeat, std::function<void()> fire) = 0;
  // Stops a timer; unknown or already finished ids are ignored.
  virtual void cancel(Id id) = 0;

  // The process-wide source on the GLib main loop.
  static TimerSource& system();
};

// Virtual time for tests. Timers fire only inside advance(), in due order.
class ManualTimerSource final : public TimerSource {
 public:
  explicit ManualTimerSource(WallTime start = WallTime{std::chrono::seconds(1'700'000'000)});

  WallTime now() const override { return now_; }
  Id start(Millis delay, bool repeat, std::function<void()> fire) override;
  void cancel(Id id) override;

  // Moves the clock forward by `by`, firing every timer that falls due on the way.
  void advance(Millis by);
  // Number of timers currently scheduled.
  std::size_t pending() const { return timers_.size(); }
  // Whether a timer falls due exactly `in` from now (a test waits for a pause to begin).
  bool dueIn(Millis in) const {
    for (const auto& [id, entry] : timers_) {
      if (entry.due == now_ + in) return true;
    }
    return false;
  }

 private:
  struct Entry {
    WallTime due;
    Millis period;
    bool repeat;
    std::shared_ptr<std::function<void()>> fire;
  };
  WallTime now_;
  Id next_ = 1;
  std::map<Id, Entry> timers_;
};

// A timer owned by a view or object: destroying it (or the owner) stops it.
class Timer {
 public:
  Timer() = default;
  ~Timer() { cancel(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void startOnce(TimerSource& source, Millis delay, std::function<void()> fire);
  void startPeriodic(TimerSource& source, Millis period, std::function<void()> fire);
  void cancel();
  bool active() const { return source_ != nullptr; }

 private:
  TimerSource* source_ = nullptr;
  TimerSource::Id id_ = 0;
};

}  // namespace velmora
