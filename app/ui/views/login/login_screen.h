#pragma once
// The login view: shown while no session is open. The user enters the agent's address,
// user name and password, chooses whether the session is remembered, and logs in; before
// any credentials are sent the agent's certificate is checked (tls_trust_dialogs.h). It
// also switches between Swedish and English.
//
// The view only reads the session state and calls its operations; when a login succeeds
// the root view replaces it by the main screen.

#include <memory>
#include <optional>

#include <gtkmm/scrolledwindow.h>

#include "app/core/base/async.h"
#include "app/core/base/change_notifier.h"
#include "app/core/i18n/localization.h"
#include "app/core/base/timer_source.h"
#include "app/ui/widgets/icons.h"

namespace Gtk {
class Box;
class Button;
class CheckButton;
class Entry;
class Label;
class Popover;
class Spinner;
class Stack;
}  // namespace Gtk

namespace velmora {

class ConfigProvider;
class Preferences;

class LoginScreen : public Gtk::ScrolledWindow {
 public:
  // How long the remember-me help stays up after a tap on its icon.
  static constexpr Millis kHelpShownFor{6000};
  // The widest the view's column gets.
  static constexpr int kMaxWidth = 420;

  // Reads the remembered choice and user name from `preferences`. `provider` and `timers`
  // must outlive the view.
  LoginScreen(ConfigProvider& provider, const Preferences& preferences,
              TimerSource& timers = TimerSource::system());
  ~LoginScreen() override;

  // A login attempt (certificate check, then the login) is under way.
  bool attemptRunning() const { return attemptRunning_; }

 private:
  struct Field {
    Gtk::Box* root = nullptr;
    Gtk::Label* label = nullptr;
    Gtk::Entry* entry = nullptr;
  };

  void buildLayout();
  Field makeField(Icon icon, Gtk::Widget* trailing);
  void applyTexts();
  void refresh();
  void startLogin();
  Task<void> attemptLogin();
  void setPasswordHidden(bool hidden);
  void showRememberHelp();

  ConfigProvider& provider_;
  TimerSource& timers_;
  Subscription onProviderChange_;

  Gtk::Stack* pages_ = nullptr;
  Gtk::Label* subtitle_ = nullptr;
  Gtk::Button* swedish_ = nullptr;
  Gtk::Button* english_ = nullptr;
  Field address_;
  Field username_;
  Field password_;
  Gtk::Button* eye_ = nullptr;
  Gtk::CheckButton* remember_ = nullptr;
  Gtk::Button* rememberHelp_ = nullptr;
  Gtk::Popover* rememberHelpPopover_ = nullptr;  // owned by the help button
  Gtk::Label* rememberHelpText_ = nullptr;
  Gtk::Button* loginButton_ = nullptr;
  Gtk::Label* loginIcon_ = nullptr;
  Gtk::Spinner* loginProgress_ = nullptr;
  Gtk::Label* loginLabel_ = nullptr;
  Gtk::Label* loginStatus_ = nullptr;
  Gtk::Box* errorRow_ = nullptr;
  Gtk::Label* errorText_ = nullptr;

  bool addressFilled_ = false;
  bool usernameRestored_ = false;
  bool passwordHidden_ = true;
  bool attemptRunning_ = false;
  bool revealError_ = false;  // scroll the error row into view at its next allocation
  std::optional<AppLanguage> textsLanguage_;
  Timer helpTimer_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
