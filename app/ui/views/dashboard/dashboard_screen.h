#pragma once
// The dashboard: five system cards, a reboot banner while the appliance needs one, and a
// live bandwidth graph per interface, sampled once a second. The system status is the
// provider's (refreshed every 3 seconds); the rate histories are the view's own and end
// with it. Both polls run in the view's scope, so closing the view stops them and drops
// an answer still on its way.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <nlohmann/json_fwd.hpp>

#include "app/core/base/async.h"
#include "app/core/views/dashboard/dashboard_rules.h"
#include "app/ui/widgets/traffic_charts.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Where the bandwidth counters come from: one answer per call, an empty list on any
// failure (the agent client's bandwidth operation).
using BandwidthSource = std::function<Task<std::vector<nlohmann::json>>()>;

// Cards in equal widths, as many per line as fit at kMinCardWidth each (at least one, at
// most kMaxPerLine): a narrow window wraps them to fewer columns instead of squeezing
// their texts.
class CardFlow : public Gtk::FlowBox {
 public:
  CardFlow(int minCardWidth, guint maxPerLine);
  // The cards per line at `width` pixels.
  guint perLineAt(int width) const;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int minCardWidth_;
  guint maxPerLine_;
};

// An interface card: kAspect times as wide as high, or higher when its content needs it.
class InterfaceCardBox : public Gtk::Box {
 public:
  static constexpr double kAspect = 2.2;
  InterfaceCardBox() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

class DashboardScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kBandwidthPeriod{1000};
  static constexpr Millis kStatusPeriod{3000};

  // Without a source the agent client's fetchBandwidthStats() answers the polls.
  DashboardScreen(ConfigProvider& provider, TimerSource& timers, BandwidthSource source = {});
  ~DashboardScreen() override;

  const BandwidthHistories& histories() const { return histories_; }
  // The texts of an interface card's badges ("IN: 0.5 KB/s", "UT: —").
  std::pair<Glib::ustring, Glib::ustring> badgeTexts(const std::string& key) const;
  // The value and sub-line of a system card (0 System ... 4 Disk).
  std::pair<Glib::ustring, Glib::ustring> systemCardTexts(int card) const;
  bool rebootBannerShown() const { return rebootBanner_.get_visible(); }
  // The cards, for looking at their layout.
  Gtk::Widget& systemCard(int card) { return *cards_[card].box; }
  CardFlow& systemCardFlow() { return systemCards_; }
  CardFlow& interfaceCardFlow() { return interfaceGrid_; }
  // The text shown instead of the graphs when no configuration could be read.
  Gtk::Label& noConfigurationText() { return noConfiguration_; }
  // The tinted square behind a system card's icon.
  Gtk::Widget& systemCardIconTile(int card) { return *cards_[card].tile; }
  Gtk::Widget& interfaceCard(const std::string& key) { return *interfaceCards_.at(key).box; }
  Gtk::Widget& interfaceGraph(const std::string& key) { return *interfaceCards_.at(key).graph; }

  // Width of a system card below which the cards wrap to fewer per line, and of a chart.
  static constexpr int kMinSystemCardWidth = 150;
  static constexpr int kMinChartCardWidth = 340;

 private:
  struct SystemCard {
    Gtk::Box* box = nullptr;
    Gtk::Box* tile = nullptr;  // the icon's square, tinted in the card's colour
    Glib::RefPtr<Gtk::CssProvider> tileStyle;
    std::string tileCss;
    Gtk::Label* icon = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* value = nullptr;
    Gtk::Label* sub = nullptr;
  };
  struct InterfaceCard {
    Gtk::Box* box = nullptr;
    Gtk::Label* icon = nullptr;
    Gtk::Label* label = nullptr;
    Gtk::Label* in = nullptr;
    Gtk::Label* out = nullptr;
    BandwidthGraph* graph = nullptr;
  };

  Task<void> pollBandwidth();
  void rebuild();
  void updateInterfaceCards();
  InterfaceCard& cardFor(const std::string& key);

  ConfigProvider& provider_;
  TimerSource& timers_;
  BandwidthSource source_;
  BandwidthHistories histories_;
  Gtk::Box content_;
  Gtk::Box rebootBanner_;
  Gtk::Label rebootTitle_;
  Gtk::Label rebootText_;
  CardFlow systemCards_;
  SystemCard cards_[5];
  Gtk::Box heading_;
  Gtk::Label headingText_;
  Gtk::Label legendIn_;
  Gtk::Label legendOut_;
  Gtk::Spinner waiting_;
  Gtk::Label noConfiguration_;
  CardFlow interfaceGrid_;
  std::map<std::string, InterfaceCard> interfaceCards_;
  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller bandwidthPoller_;
  Poller statusPoller_;
};

}  // namespace velmora
