#pragma once
// The main screen's navigation: the rail at the left edge of wide windows, the drawer of
// narrow ones, and the logo badge that leads to the device dashboard.
//
// Both take the destination list and the selection from the screen on every rebuild and
// report presses through signals; they keep no state of their own beyond their buttons.

#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/frame/main_rules.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/logo.h"

namespace velmora {

// The icon of a destination's view.
Icon destinationIcon(DestinationView view);

// The application logo in a square of `size` pixels with rounded corners (a shield in
// the accent colour, 2 pixels smaller, when the image cannot be loaded). While the
// device dashboard is shown it has a faint accent background and an accent border;
// during the pulse it grows to 1.12 times its size with an accent glow.
class LogoBadge : public Gtk::DrawingArea {
 public:
  static constexpr double kPulseScale = 1.12;

  explicit LogoBadge(int size);
  void setState(bool active, bool pulse);
  bool active() const { return active_; }
  bool pulse() const { return pulse_; }
  bool hasImage() const { return hasImage_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int size_;
  bool active_ = false;
  bool pulse_ = false;
  bool hasImage_;
  LogoImage logo_;
};

// The rail: the logo button above every destination, each with icon and label. Scrolls
// vertically when the window is too low.
class NavRail : public Gtk::ScrolledWindow {
 public:
  static constexpr int kLogoSize = 24;
  static constexpr int kMinWidth = 56;

  NavRail();
  // Shows `destinations` with `selected` highlighted (none while the device dashboard is
  // shown, `selected` < 0).
  void update(const std::vector<Destination>& destinations, int selected, bool pulse);

  sigc::signal<void(int)>& signalSelected() { return selected_; }
  sigc::signal<void()>& signalDashboard() { return dashboard_; }

  Gtk::Button& dashboardButton() { return logoButton_; }
  LogoBadge& logo() { return logo_; }
  const std::vector<Gtk::Button*>& items() const { return items_; }

 private:
  Gtk::Box column_;
  Gtk::Button logoButton_;
  LogoBadge logo_;
  Gtk::Box list_;
  std::vector<Destination> shown_;
  std::vector<Gtk::Button*> items_;
  sigc::signal<void(int)> selected_;
  sigc::signal<void()> dashboard_;
};

// The drawer of narrow windows: a top row with the logo and the title that opens the
// device dashboard, a divider, and the destinations with icon and label.
class NavDrawer : public Gtk::Box {
 public:
  static constexpr int kLogoSize = 28;
  static constexpr int kWidth = 280;

  NavDrawer();
  void update(const std::vector<Destination>& destinations, int selected);

  sigc::signal<void(int)>& signalSelected() { return selected_; }
  sigc::signal<void()>& signalDashboard() { return dashboard_; }

  Gtk::Button& topRow() { return topRow_; }
  Gtk::Label& title() { return title_; }
  const std::vector<Gtk::Button*>& items() const { return items_; }

 private:
  Gtk::Button topRow_;
  LogoBadge logo_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_;
  std::vector<Destination> shown_;
  std::vector<Gtk::Button*> items_;
  sigc::signal<void(int)> selected_;
  sigc::signal<void()> dashboard_;
};

}  // namespace velmora
