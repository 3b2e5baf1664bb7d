#pragma once
// What the network is used for: a donut of traffic by category with its legend, the
// busiest domains, and a bar per device split by category; a help dialog explains the
// categories. It reads the agent's traffic types every 20 seconds and at once after a
// range change; the poll runs in its own scope and ends with it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/models/monitoring_models.h"
#include "app/ui/widgets/traffic_charts.h"
#include "app/core/views/device_dashboard/traffic_types_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Where the traffic types come from: one answer per call for a range; none on any
// failure (the agent client's traffic-types operation).
using TrafficTypesSource =
    std::function<Task<std::optional<TrafficTypesModel>>(std::string resolution)>;

// A device's bar: one rounded strip of coloured segments, each with a tooltip.
class CategoryBar : public Gtk::DrawingArea {
 public:
  explicit CategoryBar(DeviceBar bar);
  // The segment under x; -1 when none.
  int segmentAt(double x) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool queryTooltip(int x, const Glib::RefPtr<Gtk::Tooltip>& tip);
  DeviceBar bar_;
};

class TrafficTypesView : public Gtk::Box {
 public:
  static constexpr Millis kPeriod{20000};

  TrafficTypesView(ConfigProvider& provider, TimerSource& timers, TrafficTypesSource source = {});
  ~TrafficTypesView() override;

  void chooseRange(const std::string& value);
  void showCategoryHelp();

  bool loading() const { return loading_; }
  bool hasData() const { return data_.has_value(); }
  const std::string& range() const { return range_; }
  bool warningShown() const { return warning_.get_visible(); }
  Gtk::Dialog* helpDialog() { return help_.get(); }
  const InteractivePieChart& donut() const { return *donut_; }
  // The legend's rows as shown ("Streaming ↓ 1.0 kB ↑ 0 B"), the domains, the device bars.
  std::vector<std::string> legendTexts() const;
  int domainCount() const { return domainCount_; }
  const std::vector<DeviceBar>& bars() const { return bars_; }
  Gtk::Widget& noDataCard() { return noData_; }

 private:
  Task<void> load();
  void rebuild();
  void fillOverview();
  void fillDomains();
  void fillDevices();

  ConfigProvider& provider_;
  TrafficTypesSource source_;
  std::optional<TrafficTypesModel> data_;
  bool loading_ = true;
  std::string range_ = "1h";
  std::vector<DeviceBar> bars_;
  int domainCount_ = 0;

  Gtk::Spinner spinner_;
  Gtk::Box noData_;
  Gtk::Label noDataText_;
  Gtk::Box content_;
  Gtk::Box warning_;
  Gtk::Label warningText_;
  Gtk::Box chips_;
  std::vector<Gtk::Button*> chipButtons_;
  Gtk::Box overview_;
  Gtk::Label overviewTitle_;
  Gtk::Button* helpButton_ = nullptr;
  Gtk::Box overviewBody_;
  InteractivePieChart* donut_ = nullptr;
  Gtk::Box legend_;
  Gtk::Label overviewEmpty_;
  Gtk::Box domainsCard_;
  Gtk::Label domainsTitle_;
  Gtk::FlowBox domains_;
  Gtk::Label domainsEmpty_;
  Gtk::Box devicesCard_;
  Gtk::Label devicesTitle_;
  Gtk::Label devicesHelp_;
  Gtk::Box deviceRows_;
  Gtk::Label devicesEmpty_;
  std::unique_ptr<Gtk::Dialog> help_;
  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
