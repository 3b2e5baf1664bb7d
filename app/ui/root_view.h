#pragma once
// The root view: owns the one session state of the process and shows, according to its
// flags only, a progress page while the saved session is restored, then the login screen
// or, once logged in, the main screen. The choice is made anew on every change
// notification of the session state; the shown screen is replaced only when the choice
// changes, so a screen keeps its state across notifications.

#include <memory>
#include <vector>

#include <gtkmm/box.h>

#include "app/core/base/change_notifier.h"
#include "app/core/base/timer_source.h"

namespace velmora {

class ConfigProvider;
class Preferences;

class VelmoraApp : public Gtk::Box {
 public:
  enum class Page { progress, login, main };

  // `preferences` and `timers` must outlive the view.
  explicit VelmoraApp(Preferences& preferences, TimerSource& timers = TimerSource::system());
  ~VelmoraApp() override;

  ConfigProvider& provider() { return *provider_; }
  Page page() const { return page_; }
  Gtk::Widget* screen() { return screen_.get(); }

 private:
  void choosePage();
  std::unique_ptr<Gtk::Widget> makeScreen(Page page);
  void retire(std::unique_ptr<Gtk::Widget> screen);

  Preferences& preferences_;
  TimerSource& timers_;
  std::unique_ptr<ConfigProvider> provider_;
  Page page_ = Page::progress;
  std::unique_ptr<Gtk::Widget> screen_;
  // Replaced screens, destroyed from the main loop: a screen may be replaced from inside
  // one of its own signal handlers.
  std::vector<std::unique_ptr<Gtk::Widget>> retired_;
  sigc::connection retiredCleanup_;
  sigc::connection focusNewScreen_;
  // Hands the memory freed while a session started back to the system, once per login.
  sigc::connection releaseAfterLogin_;
  bool releasedForSession_ = false;
  Subscription onProviderChange_;
};

}  // namespace velmora
