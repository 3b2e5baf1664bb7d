#pragma once
// The tactical HUD: an animated cockpit view of the appliance. Every 2 seconds it reads
// the devices, the system status and the last 15 minutes of the firewall log, all three
// at once, and shows them in three panels: the integrity gauge with the subsystems and
// load bars, the star field that flies at the download rate with the rate pills and a
// ticker of blocked traffic, and a radar of the busiest devices.
//
// The animation runs on the window's frame clock while the view is on screen: it pauses
// when the view is hidden or the window is minimised, and ends with the view, like the
// polls (they run in the view's scope).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <nlohmann/json.hpp>

#include "app/core/base/async.h"
#include "app/core/views/tactical_hud/tactical_hud_rules.h"
#include "app/core/services/api_results.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;

// Where the HUD's data come from; each gives none on a failure. By default the agent
// client's operations.
struct HudSources {
  std::function<Task<std::optional<DashboardDataModel>>()> devices;
  std::function<Task<std::optional<nlohmann::json>>()> status;
  std::function<Task<std::optional<FirewallLogResult>>()> log;
};

// The three panels: side by side in widths 3 : 4 : 3 from kSideBySideWidth on, else
// stacked (the centre panel kStackedCentreHeight high, the right one kStackedRightHeight).
class HudPanels : public Gtk::Container {
 public:
  static constexpr int kGap = 12;
  static constexpr int kStackedCentreHeight = 620;
  static constexpr int kStackedRightHeight = 560;

  HudPanels();
  ~HudPanels() override;
  void setPanels(Gtk::Widget& left, Gtk::Widget& centre, Gtk::Widget& right);
  bool sideBySide() const { return sideBySide_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;

 private:
  int stackedHeight(int index, int width) const;
  Gtk::Widget* panels_[3] = {nullptr, nullptr, nullptr};
  bool sideBySide_ = true;
};

class TacticalHudScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr Millis kPeriod{2000};
  // One turn of the reticle, the radar beam and the gauge's pulse.
  static constexpr double kPhaseSeconds = 6;

  TacticalHudScreen(ConfigProvider& provider, TimerSource& timers, HudSources sources = {});
  ~TacticalHudScreen() override;

  // What the view shows, for tests.
  bool loading() const { return loading_; }
  int score() const;
  // What the last round could not read, and the line that says so ("" when nothing).
  const HudGaps& gaps() const { return gaps_; }
  Glib::ustring gapsText() const { return gapsText_.get_visible() ? gapsText_.get_text() : ""; }
  Glib::ustring radarStatusText() const {
    return scanning_.get_visible() ? scanning_.get_text() : "";
  }
  Glib::ustring scoreText() const { return scoreValue_.get_text(); }
  Glib::ustring operationalStatusLabel() const { return opStatus_.get_text(); }
  std::vector<std::string> subsystemTexts() const;
  std::vector<std::string> barTexts() const;
  std::vector<std::string> tickerTexts() const;
  std::vector<std::string> pillTexts() const;
  Glib::ustring warpText() const { return warpText_; }
  Glib::ustring targetText() const { return target_.get_text(); }
  std::vector<std::string> matrixTexts() const;
  Gtk::ListBox& matrix() { return matrix_; }
  bool calibrating() const { return calibrating_.get_visible(); }
  const std::optional<std::string>& selectedDevice() const { return selectedIp_; }
  const StarField& stars() const { return stars_; }
  HudPanels& panels() { return panels_; }

  // The animation: running while the view is on screen and its window not minimised.
  bool animating() const { return tickId_ != 0; }
  // One animation frame at `frameTimeMicros` (the frame clock's time): moves the stars
  // and redraws the animated parts.
  void animateFrame(std::int64_t frameTimeMicros);
  double phase() const { return phase_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void startPoll();
  Task<void> fetchDevices(std::shared_ptr<struct HudPollRound> round);
  Task<void> fetchStatus(std::shared_ptr<struct HudPollRound> round);
  Task<void> fetchLog(std::shared_ptr<struct HudPollRound> round);
  void finishPoll(struct HudPollRound& round);
  void rebuild();
  void rebuildMatrix();
  void updateAnimation();
  void watchToplevel();
  const nlohmann::json* currentStatus() const;
  double receiveBitsPerSecond() const;
  Gtk::Box* panelCard(Icon icon, const char* titleKey, const char* subtitleKey, Gtk::Label*& title,
                      Gtk::Label*& subtitle);

  ConfigProvider& provider_;
  HudSources sources_;
  std::optional<DashboardDataModel> devices_;
  std::optional<nlohmann::json> status_;
  std::vector<FirewallLogModel> logEntries_;
  std::vector<DeviceStatModel> ranked_;
  HudGaps gaps_;
  bool loading_ = true;
  bool busy_ = false;
  std::optional<std::string> selectedIp_;
  StarField stars_;
  double phase_ = 0;
  std::int64_t firstFrame_ = -1;
  guint tickId_ = 0;
  bool iconified_ = false;
  sigc::connection toplevelState_;
  sigc::connection hierarchy_;
  Glib::ustring warpText_;

  // Top bar.
  Gtk::Box page_;
  Gtk::Box topBar_;
  Gtk::DrawingArea dot_;
  Gtk::Label title_;
  Gtk::Label fwBadge_;
  Gtk::Label onlinePill_;
  Gtk::Label defensePill_;
  Gtk::Label gapsText_;
  Gtk::Box calibrating_;
  Gtk::Spinner calibratingSpinner_;
  Gtk::Label calibratingText_;
  HudPanels panels_;
  // Left panel.
  Gtk::Box* left_ = nullptr;
  Gtk::Label* leftTitle_ = nullptr;
  Gtk::Label* leftSubtitle_ = nullptr;
  Gtk::DrawingArea gauge_;
  Gtk::Label opStatus_;
  Gtk::Label scoreValue_;
  Gtk::Label subsystemNames_[3];
  Gtk::Label subsystemStates_[3];
  Gtk::Label barLabels_[3];
  Gtk::Label barValues_[3];
  Gtk::DrawingArea bars_[3];
  // Centre panel.
  Gtk::Box* centre_ = nullptr;
  Gtk::Label* centreTitle_ = nullptr;
  Gtk::Label* centreSubtitle_ = nullptr;
  Gtk::DrawingArea starArea_;
  Gtk::Label spectrum_;
  Gtk::Label total_;
  Gtk::Label downPill_;
  Gtk::Label upPill_;
  Gtk::Label logTitle_;
  Gtk::Label ticker_[kTickerLines];
  // Right panel.
  Gtk::Box* right_ = nullptr;
  Gtk::Label* rightTitle_ = nullptr;
  Gtk::Label* rightSubtitle_ = nullptr;
  Gtk::DrawingArea radar_;
  Gtk::Label target_;
  Gtk::Label matrixTitle_;
  Gtk::Label scanning_;
  Gtk::ListBox matrix_;

  ViewBinding binding_;
  Scope scope_;  // the polls run here; it must die before what they touch
  Poller poller_;
};

}  // namespace velmora
