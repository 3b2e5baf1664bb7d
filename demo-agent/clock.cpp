#include "clock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <glib.h>

namespace velmora::agent {

namespace {
struct GLibTimer {
  GLibClock* clock;
  Clock::TimerId id;
  std::function<void()> fire;
};
}  // namespace

GLibClock::~GLibClock() {
  for (auto& [id, source] : sources_)
    g_source_remove(source);
}

Clock::TimerId GLibClock::startOnce(Millis delay, std::function<void()> fire) {
  TimerId id = next_++;
  auto* data = new GLibTimer{this, id, std::move(fire)};
  guint ms = delay.count() < 0 ? 0 : static_cast<guint>(delay.count());
  sources_[id] = g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer p) -> gboolean {
        auto* t = static_cast<GLibTimer*>(p);
        t->clock->sources_.erase(t->id);
        auto fire = std::move(t->fire);
        fire();
        return G_SOURCE_REMOVE;
      },
      data, [](gpointer p) { delete static_cast<GLibTimer*>(p); });
  return id;
}

void GLibClock::cancel(TimerId id) {
  auto it = sources_.find(id);
  if (it == sources_.end()) return;
  g_source_remove(it->second);
  sources_.erase(it);
}

Clock::TimerId ManualClock::startOnce(Millis delay, std::function<void()> fire) {
  TimerId id = next_++;
  timers_[id] = Entry{now_ + delay, std::move(fire)};
  return id;
}

void ManualClock::advance(Millis by) {
  const TimePoint end = now_ + by;
  for (;;) {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= end && (best == timers_.end() || it->second.due < best->second.due)) {
        best = it;
      }
    }
    if (best == timers_.end()) break;
    now_ = std::max(now_, best->second.due);
    auto fire = std::move(best->second.fire);
    timers_.erase(best);
    fire();
  }
  now_ = end;
}

std::string isoTime(TimePoint t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<TimePoint> parseIsoTime(const std::string& text) {
  std::tm tm{};
  char zone = 0;
  int n = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &zone, &n) != 7 ||
      zone != 'Z' || static_cast<size_t>(n) != text.size()) {
    return std::nullopt;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  std::time_t secs = timegm(&tm);
  if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(secs);
}

}  // namespace velmora::agent
