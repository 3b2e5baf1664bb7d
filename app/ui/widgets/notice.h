#pragma once
// Short notices at the bottom of the window: a coloured strip with one text that goes
// away by itself after a few seconds.
//
// A screen places its content in a NoticeArea; anything inside it shows a notice with
// showNotice(*this, ...), which finds the nearest area above the widget. One notice is
// shown at a time: a new one replaces the current one. The notice and its timer belong
// to the area, so they go with it; a view that is closed before its operation ends shows
// nothing (its coroutine is gone with it, see app/core/base/async.h).

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "app/core/base/timer_source.h"

namespace velmora {

// The colours of the notices: green for a success, teal for a neutral success, red for a
// failure, orange after a rollback, blue-grey while something is under way.
enum class NoticeColor { success, info, error, rollback, progress };

inline constexpr Millis kNoticeDuration{4000};

class NoticeArea : public Gtk::Overlay {
 public:
  explicit NoticeArea(TimerSource& timers = TimerSource::system());

  // Shows `text` on `color` for `duration`, replacing the notice shown now.
  void show(const Glib::ustring& text, NoticeColor color, Millis duration = kNoticeDuration);
  // Takes the current notice away.
  void dismiss();

  bool showing() const { return strip_.get_visible(); }
  Glib::ustring text() const { return label_.get_text(); }
  NoticeColor color() const { return color_; }

  // The nearest area at or above `widget`; null when it is not inside one.
  static NoticeArea* of(Gtk::Widget& widget);

 private:
  TimerSource& timers_;
  Gtk::Box strip_;
  Gtk::Label label_;
  NoticeColor color_ = NoticeColor::info;
  Timer timer_;
};

// Shows a notice in the nearest area above `from`; nothing when there is none.
void showNotice(Gtk::Widget& from, const Glib::ustring& text, NoticeColor color,
                Millis duration = kNoticeDuration);

}  // namespace velmora
