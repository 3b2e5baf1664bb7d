#pragma once
// The agent's wall clock and one-shot timers behind one injectable interface.
//
// The program runs on GLibClock (GLib main loop timeouts). Tests hand a ManualClock to
// the agent and move its virtual time forward, so a 30-second rollback timer or a
// one-day token expiry runs in microseconds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmora::agent {

using Millis = std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

class Clock {
 public:
  using TimerId = std::uint64_t;
  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;
  // Runs `fire` once after `delay` on the main loop; returns a non-zero id.
  virtual TimerId startOnce(Millis delay, std::function<void()> fire) = 0;
  // Unknown or spent ids are ignored.
  virtual void cancel(TimerId id) = 0;
};

// Real time on the thread-default GLib main context.
class GLibClock final : public Clock {
 public:
  ~GLibClock() override;
  TimePoint now() const override { return std::chrono::system_clock::now(); }
  TimerId startOnce(Millis delay, std::function<void()> fire) override;
  void cancel(TimerId id) override;

 private:
  std::map<TimerId, unsigned> sources_;  // our id -> GLib source id
  TimerId next_ = 1;
};

// Virtual time: timers fire only inside advance(), in due order.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(TimePoint start = TimePoint{std::chrono::seconds(1'700'000'000)})
      : now_(start) {}

  TimePoint now() const override { return now_; }
  TimerId startOnce(Millis delay, std::function<void()> fire) override;
  void cancel(TimerId id) override { timers_.erase(id); }

  // Moves the clock forward, firing every timer that falls due on the way.
  void advance(Millis by);
  std::size_t pending() const { return timers_.size(); }

 private:
  struct Entry {
    TimePoint due;
    std::function<void()> fire;
  };
  TimePoint now_;
  TimerId next_ = 1;
  std::map<TimerId, Entry> timers_;
};

// UTC time stamp as the agent writes it: 2025-03-09T07:05:00Z.
std::string isoTime(TimePoint t);
// Parses what isoTime writes; none for anything else.
std::optional<TimePoint> parseIsoTime(const std::string& text);

}  // namespace velmora::agent
