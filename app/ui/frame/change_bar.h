#pragma once
// The change bar of the main screen. It drives the commit-confirm procedure:
//  - while an apply waits for confirmation, the countdown with CONFIRM and ROLL BACK;
//  - otherwise, while there are unapplied changes, UNDO CHANGES (after asking), Show
//    changes (the review dialog) and APPLY.
// The outcome of each action is shown as a notice at the bottom of the window, while the
// bar still exists when the action ends.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/core/base/async.h"
#include "app/ui/widgets/adaptive_row.h"

namespace velmora {

class ConfigProvider;

class ChangeBar : public Gtk::Box {
 public:
  enum class Form { none, countdown, unapplied };

  explicit ChangeBar(ConfigProvider& provider);

  // Reads the session state anew.
  void update();
  Form form() const { return form_; }

  // The parts, for tests.
  Gtk::Label& countdownText() { return countdownText_; }
  Gtk::Label& unappliedText() { return unappliedText_; }
  Gtk::Button& confirmButton() { return *confirm_; }
  Gtk::Button& rollbackButton() { return *rollback_; }
  Gtk::Button& undoButton() { return *undo_; }
  Gtk::Button& showChangesButton() { return *showChanges_; }
  Gtk::Button& applyButton() { return *apply_; }

 private:
  Task<void> apply();
  Task<void> undo();
  Task<void> confirm();
  Task<void> rollback();
  Task<void> showChanges();
  // The provider's error text, or the text of `fallbackKey` when there is none.
  std::string errorOr(const char* fallbackKey) const;

  ConfigProvider& provider_;
  Form form_ = Form::none;
  Gtk::Box countdown_;
  Gtk::Box countdownLead_;
  Gtk::Label countdownText_;
  Gtk::Box countdownButtons_;
  AdaptiveRow countdownRow_;
  Gtk::Button* confirm_;
  Gtk::Button* rollback_;
  Gtk::Box unapplied_;
  Gtk::Box unappliedLead_;
  Gtk::Label unappliedText_;
  Gtk::Box unappliedButtons_;
  AdaptiveRow unappliedRow_;
  Gtk::Button* undo_;
  Gtk::Button* showChanges_;
  Gtk::Button* apply_;
  bool reviewing_ = false;  // the review is being prepared or open: a second click waits
  Scope scope_;             // last: its coroutines die first
};

}  // namespace velmora
