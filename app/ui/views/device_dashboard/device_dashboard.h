#pragma once
// Traffic per device: four figures and the resolution chips, three donuts of who uses
// the bandwidth, and the sortable, searchable device table with a sparkline per device.
// It reads the agent's device record every 10 seconds and at once after a resolution
// change; the poll runs in its own scope and ends with it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/views/device_dashboard/device_dashboard_rules.h"
#include "app/ui/widgets/traffic_charts.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Where the device record comes from: one answer per call for a resolution; none on any
// failure (the agent client's device operation).
using DeviceDataSource =
    std::function<Task<std::optional<DashboardDataModel>>(std::string resolution)>;

// Cards in equal widths: `columns` per line from `wideFrom` pixels, one per line below;
// it never asks for more width than one card needs.
class ColumnFlow : public Gtk::FlowBox {
 public:
  ColumnFlow(int columns, int wideFrom);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  // The height of the arrangement used at `width` (the flow's own guess may place the
  // cards otherwise than the allocation then does).
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  int columns_;
  int wideFrom_;
};

class DeviceDashboard : public Gtk::Box {
 public:
  static constexpr Millis kPeriod{10000};

  DeviceDashboard(ConfigProvider& provider, TimerSource& timers, DeviceDataSource source = {});
  ~DeviceDashboard() override;

  // What a user does, public for the tests (no pointer device there).
  void chooseResolution(const std::string& value);
  void chooseSortColumn(DeviceSortColumn column);
  Gtk::Entry& searchEntry() { return search_; }

  bool loading() const { return loading_; }
  bool hasData() const { return data_.has_value(); }
  const std::string& resolution() const { return resolution_; }
  DeviceSort sort() const { return sort_; }
  // The addresses of the table's rows, top to bottom.
  std::vector<std::string> rowAddresses() const { return rowAddresses_; }
  Glib::ustring tableTitle() const { return tableTitle_.get_text(); }
  Glib::ustring headerText(DeviceSortColumn column) const;
  // A figure card's value and sub-line (0 devices, 1 download, 2 upload, 3 new).
  std::pair<Glib::ustring, Glib::ustring> figure(int card) const;
  const InteractivePieChart& donut(int index) const { return *donuts_[index].chart; }
  Gtk::Widget& noDataCard() { return noData_; }

 private:
  struct Figure {
    Gtk::Label* icon = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* value = nullptr;
    Gtk::Label* sub = nullptr;
  };
  struct Donut {
    Gtk::Label* title = nullptr;
    InteractivePieChart* chart = nullptr;
    Gtk::Box* legend = nullptr;
    Gtk::Label* empty = nullptr;
  };

  Task<void> load();
  void rebuild();
  void updateFigures();
  void updateDonut(Donut& donut, std::vector<PieSlice> slices, std::int64_t total);
  void updateTable();

  ConfigProvider& provider_;
  DeviceDataSource source_;
  std::optional<DashboardDataModel> data_;
  bool loading_ = true;
  std::string resolution_ = "5m";
  DeviceSort sort_;
  std::vector<std::string> rowAddresses_;

  Gtk::Spinner spinner_;
  Gtk::Box noData_;
  Gtk::Label noDataText_;
  Gtk::Box content_;
  Gtk::FlowBox header_;
  Figure figures_[4];
  Gtk::Box chips_;
  std::vector<Gtk::Button*> chipButtons_;
  ColumnFlow donutFlow_;
  Donut donuts_[3];
  Gtk::Box tableCard_;
  Gtk::Box tableTop_;
  Gtk::Label tableTitle_;
  Gtk::Entry search_;
  Gtk::ScrolledWindow tableScroll_;
  Gtk::Grid table_;
  std::vector<Gtk::Button*> headers_;
  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
