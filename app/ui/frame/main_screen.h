#pragma once
// The view shown while a session is open. It frames every other view: the header, the
// banners (degraded components, failed services, progress, the change bar), and the
// navigation — a rail at the left edge of windows 700 pixels wide or more, a drawer
// opened from the header's menu button on narrower ones — beside the selected view.
//
// It reads everything from the session state and updates on every change notification
// of the state and of the theme; it keeps no copy of the state. Its own state is the
// selected destination, the logo button's pulse and the failed services of the last
// poll (every 20 seconds while logged in).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/separator.h>

#include "app/core/analysis/rule_engine.h"
#include "app/core/base/async.h"
#include "app/core/base/timer_source.h"
#include "app/core/frame/main_rules.h"
#include "app/ui/widgets/notice.h"

namespace velmora {

class ChangeBar;
class ConfigProvider;
class MainHeader;
class NavDrawer;
class NavRail;
class StatusBanners;
class ViewBinding;

class MainScreen : public Gtk::Box {
 public:
  static constexpr int kWideLayoutMinWidth = 700;
  static constexpr Millis kServicePollPeriod{20000};
  static constexpr Millis kPulseDuration{450};

  // `provider` and `timers` must outlive the view.
  explicit MainScreen(ConfigProvider& provider, TimerSource& timers = TimerSource::system());
  ~MainScreen() override;

  // The selected destination: a position in destinations(), or -1 for the device
  // dashboard.
  int selected() const { return selected_; }
  const std::vector<Destination>& destinations() const { return destinations_; }
  void selectDestination(int position);
  // The logo button: the device dashboard, with the pulse.
  void showDeviceDashboard();
  bool pulse() const { return pulse_; }
  bool wideLayout() const { return wide_; }
  // The names of the services that the last poll found failed.
  const std::vector<std::string>& failedServices() const;
  // How many service polls have been answered so far.
  int servicePollsAnswered() const { return servicePollsAnswered_; }

  void openDrawer();
  void closeDrawer();
  bool drawerOpen() const;

  // The parts, for tests.
  MainHeader& header() { return *header_; }
  StatusBanners& banners() { return *banners_; }
  ChangeBar& changeBar() { return *changeBar_; }
  NavRail& rail() { return *rail_; }
  NavDrawer& drawer() { return *drawer_; }
  NoticeArea& notices() { return notices_; }
  Gtk::Widget* view() { return view_.get(); }
  std::optional<DestinationView> viewKind() const { return viewKind_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // Reads the session state anew and brings every part up to date.
  void rebuild();
  void applyLayout();
  void showView(DestinationView kind);
  void showServices();
  Task<void> pollServices();

  ConfigProvider& provider_;
  TimerSource& timers_;

  int selected_ = -1;
  bool pulse_ = false;
  bool wide_ = true;
  std::vector<Destination> destinations_;
  int servicePollsAnswered_ = 0;

  NoticeArea notices_;
  Gtk::Box column_;
  std::unique_ptr<MainHeader> header_;
  std::unique_ptr<StatusBanners> banners_;
  std::unique_ptr<ChangeBar> changeBar_;
  Gtk::Overlay body_;
  Gtk::Box row_;
  std::unique_ptr<NavRail> rail_;
  Gtk::Separator railLine_;
  Gtk::Box content_;
  Gtk::EventBox scrim_;
  Gtk::Revealer drawerRevealer_;
  std::unique_ptr<NavDrawer> drawer_;

  std::unique_ptr<Gtk::Widget> view_;
  std::optional<DestinationView> viewKind_;
  std::optional<analysis::Connection> pendingTrace_;  // for the rule table about to open
  // Replaced views, destroyed from the main loop (a view may be replaced from inside one
  // of its own signal handlers).
  std::vector<std::unique_ptr<Gtk::Widget>> retired_;
  sigc::connection retiredCleanup_;

  std::unique_ptr<ViewBinding> binding_;
  Timer pulseTimer_;
  std::unique_ptr<Poller> servicePoll_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
