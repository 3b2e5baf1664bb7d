#include "app/core/base/timer_source.h"

#include <glib.h>

namespace velmora {

std::string idMadeAt(std::string_view prefix, WallTime now) {
  return std::string(prefix) +
         std::to_string(
             std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}
namespace {

class GLibTimerSource final : public TimerSource {
 public:
  WallTime now() const override { return std::chrono::system_clock::now(); }

  Id start(Millis delay, bool repeat, std::function<void()> fire) override {
    auto* data = new Data{repeat, std::move(fire)};
    guint ms = delay.count() < 0 ? 0 : static_cast<guint>(delay.count());
    return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &GLibTimerSource::onFire, data,
                              [](gpointer p) { delete static_cast<Data*>(p); });
  }

  void cancel(Id id) override {
    if (id != 0) g_source_remove_by_id_if_present(static_cast<guint>(id));
  }

 private:
  struct Data {
    bool repeat;
    std::function<void()> fire;
  };
  static gboolean onFire(gpointer p) {
    auto* data = static_cast<Data*>(p);
    bool repeat = data->repeat;
    // Copy: the callback may cancel this very timer, which frees `data`.
    auto fire = data->fire;
    fire();
    return repeat ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  static void g_source_remove_by_id_if_present(guint id) {
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) {
      g_source_destroy(source);
    }
  }
};

}  // namespace

TimerSource& TimerSource::system() {
  static GLibTimerSource source;
  return source;
}

ManualTimerSource::ManualTimerSource(WallTime start) : now_(start) {}

TimerSource::Id ManualTimerSource::start(Millis delay, bool repeat, std::function<void()> fire) {
  Id id = next_++;
  timers_[id] = Entry{now_ + delay, delay, repeat,
                      std::make_shared<std::function<void()>>(std::move(fire))};
  return id;
}

void ManualTimerSource::cancel(Id id) { timers_.erase(id); }

void ManualTimerSource::advance(Millis by) {
  const WallTime end = now_ + by;
  for (;;) {
    // The earliest due timer within the window; ties go to the one started first.
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= end && (best == timers_.end() || it->second.due < best->second.due)) {
        best = it;
      }
    }
    if (best == timers_.end()) break;
    now_ = std::max(now_, best->second.due);
    auto fire = best->second.fire;
    if (best->second.repeat) {
      best->second.due += std::max(best->second.period, Millis(1));
    } else {
      timers_.erase(best);
    }
    (*fire)();
  }
  now_ = end;
}

void Timer::startOnce(TimerSource& source, Millis delay, std::function<void()> fire) {
  cancel();
  source_ = &source;
  id_ = source.start(delay, false, [this, fire = std::move(fire)]() {
    source_ = nullptr;  // finished before it fires, so fire() may start it again
    id_ = 0;
    fire();
  });
}

void Timer::startPeriodic(TimerSource& source, Millis period, std::function<void()> fire) {
  cancel();
  source_ = &source;
  id_ = source.start(period, true, std::move(fire));
}

void Timer::cancel() {
  if (source_ != nullptr) source_->cancel(id_);
  source_ = nullptr;
  id_ = 0;
}

}  // namespace velmora
