#pragma once
// The device dashboard, the main screen's start view: two tabs, traffic per device and
// traffic types, with the chosen tab's subtitle above it. Switching tabs makes the other
// tab's content afresh (its poll starts anew) and ends the one left (its poll with it).

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/ui/views/device_dashboard/device_dashboard.h"
#include "app/ui/views/device_dashboard/traffic_types_view.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

class DeviceDashboardScreen : public Gtk::ScrolledWindow {
 public:
  DeviceDashboardScreen(ConfigProvider& provider, TimerSource& timers,
                        DeviceDataSource devices = {}, TrafficTypesSource types = {});
  ~DeviceDashboardScreen() override;

  // Shows tab 0 (traffic per device) or 1 (traffic types).
  void selectTab(int tab);
  int selectedTab() const { return tab_; }
  Gtk::Button& tabButton(int tab) { return *tabs_[tab]; }
  Glib::ustring subtitle() const { return subtitle_.get_text(); }
  // The content of the selected tab.
  DeviceDashboard* deviceDashboard() { return dynamic_cast<DeviceDashboard*>(content_.get()); }
  TrafficTypesView* trafficTypes() { return dynamic_cast<TrafficTypesView*>(content_.get()); }

 private:
  void rebuild();

  ConfigProvider& provider_;
  TimerSource& timers_;
  DeviceDataSource devices_;
  TrafficTypesSource types_;
  int tab_ = -1;
  Gtk::Box page_;
  Gtk::Box tabRow_;
  Gtk::Button* tabs_[2] = {nullptr, nullptr};
  Gtk::Label* tabLabels_[2] = {nullptr, nullptr};
  Gtk::Label subtitle_;
  std::unique_ptr<Gtk::Widget> content_;
  ViewBinding binding_;
};

}  // namespace velmora
