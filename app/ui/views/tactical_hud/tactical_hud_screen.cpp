#include "app/ui/views/tactical_hud/tactical_hud_screen.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/frameclock.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/core/format/traffic_format.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/tactical_hud/tactical_hud_painters.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

// The three answers of one poll, gathered as they arrive.
struct HudPollRound {
  std::optional<DashboardDataModel> devices;
  std::optional<nlohmann::json> status;
  std::optional<FirewallLogResult> log;
  int answered = 0;
};

namespace {

// Glyphs only this view uses.
constexpr Icon kTargetIcon = static_cast<Icon>(0xe8e1);     // track_changes
constexpr Icon kCrosshairIcon = static_cast<Icon>(0xe55c);  // my_location

std::string hudStyle(const Palette& p) {
  return ".hud-card { background-color: " + p.surface.withAlpha(p.isDark ? 0.88 : 0.94).css() +
         "; border: 1px solid " + p.border.withAlpha(0.6).css() +
         "; border-radius: 10px; padding: 12px; }\n"
         ".hud-title { font-weight: bold; letter-spacing: 1px; }\n"
         ".hud-small { font-size: 8pt; letter-spacing: 1px; }\n"
         ".hud-mono { font-family: monospace; font-size: 8.5pt; }\n"
         ".hud-pill { border-radius: 10px; padding: 2px 10px; font-size: 8.5pt; font-weight: "
         "bold; }\n"
         ".hud-pill.ok { background-color: " +
         p.ok.withAlpha(0.15).css() + "; color: " + p.ok.css() +
         "; }\n"
         ".hud-pill.warn { background-color: " +
         p.warn.withAlpha(0.15).css() + "; color: " + p.warn.css() +
         "; }\n"
         ".hud-pill.accent { background-color: " +
         p.accent.withAlpha(0.15).css() + "; color: " + p.accent.css() +
         "; }\n"
         ".hud-box { background-color: " +
         p.surfaceDeep.withAlpha(0.7).css() +
         "; border-radius: 8px; padding: 8px; }\n"
         ".hud-selected { background-color: " +
         p.accent.withAlpha(0.15).css() + "; }\n";
}

Gtk::Label& styled(Gtk::Label& label, const char* styleClass, float xalign = 0) {
  label.set_xalign(xalign);
  if (styleClass) label.get_style_context()->add_class(styleClass);
  return label;
}

void setToned(Gtk::Label& label, const std::string& value, Tone tone, bool bold = false) {
  label.set_markup(coloredMarkup(value, toneColor(tone, AppColors::current()), bold));
}

Gtk::Label* pill(Gtk::Label& label, const char* tone) {
  label.get_style_context()->add_class("hud-pill");
  label.get_style_context()->add_class(tone);
  label.set_ellipsize(Pango::ELLIPSIZE_END);
  return &label;
}

void drawWith(Gtk::DrawingArea& area,
              std::function<void(const Cairo::RefPtr<Cairo::Context>&, double, double)> paint) {
  area.signal_draw().connect([&area, paint](const Cairo::RefPtr<Cairo::Context>& cr) {
    paint(cr, area.get_allocated_width(), area.get_allocated_height());
    return true;
  });
}

}  // namespace

// --- Panels ------------------------------------------------------------------------------

HudPanels::HudPanels() {
  set_has_window(false);
  set_redraw_on_allocate(false);
}

HudPanels::~HudPanels() {
  for (Gtk::Widget*& panel : panels_) {
    if (panel) panel->unparent();
    panel = nullptr;
  }
}

void HudPanels::setPanels(Gtk::Widget& left, Gtk::Widget& centre, Gtk::Widget& right) {
  panels_[0] = &left;
  panels_[1] = &centre;
  panels_[2] = &right;
  for (Gtk::Widget* panel : panels_)
    panel->set_parent(*this);
}

void HudPanels::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  for (Gtk::Widget* panel : panels_) {
    if (panel) callback(panel->gobj(), data);
  }
}

void HudPanels::on_add(Gtk::Widget*) {}

void HudPanels::on_remove(Gtk::Widget* child) {
  for (Gtk::Widget*& panel : panels_) {
    if (panel == child) {
      panel->unparent();
      panel = nullptr;
    }
  }
}

GType HudPanels::child_type_vfunc() const {
  return G_TYPE_NONE;
}

Gtk::SizeRequestMode HudPanels::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void HudPanels::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
  for (Gtk::Widget* panel : panels_) {
    if (!panel || !panel->get_visible()) continue;
    int min = 0;
    int nat = 0;
    panel->get_preferred_width(min, nat);
    minimum = std::max(minimum, min);
    natural += nat;
  }
  natural = std::max(natural + 2 * kGap, minimum);
}

void HudPanels::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int min = 0;
  int nat = 0;
  get_preferred_width_vfunc(min, nat);
  get_preferred_height_for_width_vfunc(nat, minimum, natural);
}

int HudPanels::stackedHeight(int index, int width) const {
  int min = 0;
  int nat = 0;
  panels_[index]->get_preferred_height_for_width(width, min, nat);
  if (index == 1) return std::max(min, kStackedCentreHeight);
  if (index == 2) return std::max(min, kStackedRightHeight);
  return std::max(min, nat);
}

void HudPanels::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = 0;
  if (!panels_[0] || !panels_[1] || !panels_[2]) return;
  if (panelsSideBySide(width)) {
    const int available = width - 2 * kGap;
    const int widths[3] = {available * 3 / 10, available * 4 / 10,
                           available - available * 3 / 10 - available * 4 / 10};
    for (int i = 0; i < 3; ++i) {
      int min = 0;
      int nat = 0;
      panels_[i]->get_preferred_height_for_width(widths[i], min, nat);
      minimum = std::max(minimum, min);
      natural = std::max(natural, nat);
    }
    return;
  }
  for (int i = 0; i < 3; ++i)
    minimum += stackedHeight(i, width);
  minimum += 2 * kGap;
  natural = minimum;
}

void HudPanels::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (!panels_[0] || !panels_[1] || !panels_[2]) return;
  const int width = allocation.get_width();
  sideBySide_ = panelsSideBySide(width);
  if (sideBySide_) {
    const int available = width - 2 * kGap;
    const int widths[3] = {available * 3 / 10, available * 4 / 10,
                           available - available * 3 / 10 - available * 4 / 10};
    int x = allocation.get_x();
    for (int i = 0; i < 3; ++i) {
      Gtk::Allocation child(x, allocation.get_y(), widths[i], allocation.get_height());
      panels_[i]->size_allocate(child);
      x += widths[i] + kGap;
    }
    return;
  }
  int y = allocation.get_y();
  for (int i = 0; i < 3; ++i) {
    const int height = stackedHeight(i, width);
    Gtk::Allocation child(allocation.get_x(), y, width, height);
    panels_[i]->size_allocate(child);
    y += height + kGap;
  }
}

// --- The view ----------------------------------------------------------------------------

namespace {
// The page paints the grid under everything.
class HudPage : public Gtk::Box {
 public:
  HudPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) { set_app_paintable(true); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    paintHudGrid(cr, get_allocated_width(), get_allocated_height());
    return Gtk::Box::on_draw(cr);
  }
};
}  // namespace

TacticalHudScreen::TacticalHudScreen(ConfigProvider& provider, TimerSource& timers,
                                     HudSources sources)
    : provider_(provider),
      sources_(std::move(sources)),
      page_(Gtk::ORIENTATION_VERTICAL, 12),
      topBar_(Gtk::ORIENTATION_HORIZONTAL, 10),
      calibrating_(Gtk::ORIENTATION_VERTICAL, 12),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  if (!sources_.devices)
    sources_.devices = [&provider] { return provider.api.getDashboardDevices("5m", 1, true); };
  if (!sources_.status) sources_.status = [&provider] { return provider.api.getSystemStatus(); };
  if (!sources_.log) sources_.log = [&provider] { return provider.api.fetchFirewallLog("15m"); };
  installViewStyle(hudStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

  auto* page = Gtk::make_managed<HudPage>();
  page->property_margin() = 16;

  // Top bar.
  dot_.set_size_request(8, 8);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  drawWith(dot_, [this](const auto& cr, double w, double h) {
    paintStatusDot(cr, w, h, provider_.isLoggedIn(), phase_);
  });
  topBar_.pack_start(dot_, Gtk::PACK_SHRINK);
  styled(title_, "heading").get_style_context()->add_class("hud-title");
  topBar_.pack_start(title_, Gtk::PACK_SHRINK);
  topBar_.pack_start(*pill(fwBadge_, "accent"), Gtk::PACK_SHRINK);
  auto* pills = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  pills->set_halign(Gtk::ALIGN_END);
  pills->set_valign(Gtk::ALIGN_CENTER);
  pills->pack_start(*pill(onlinePill_, "ok"), Gtk::PACK_SHRINK);
  pills->pack_start(*pill(defensePill_, "accent"), Gtk::PACK_SHRINK);
  // The pills stand right of the title, or below it when the window is narrow.
  auto* head = Gtk::make_managed<Gtk::FlowBox>();
  head->set_selection_mode(Gtk::SELECTION_NONE);
  head->set_max_children_per_line(2);
  head->set_row_spacing(6);
  head->set_column_spacing(10);
  topBar_.set_halign(Gtk::ALIGN_START);
  head->add(topBar_);
  head->add(*pills);
  page->pack_start(*head, Gtk::PACK_SHRINK);
  // What the last round could not read: the panels show "no data" there, never zeros.
  styled(gapsText_, "hud-small").get_style_context()->add_class("caution-text");
  gapsText_.set_line_wrap(true);
  gapsText_.set_no_show_all(true);
  page->pack_start(gapsText_, Gtk::PACK_SHRINK);

  calibratingSpinner_.set_size_request(32, 32);
  calibrating_.pack_start(calibratingSpinner_, Gtk::PACK_SHRINK);
  styled(calibratingText_, "muted", 0.5).get_style_context()->add_class("hud-title");
  calibratingText_.set_line_wrap(true);
  calibrating_.pack_start(calibratingText_, Gtk::PACK_SHRINK);
  calibrating_.set_valign(Gtk::ALIGN_CENTER);
  calibrating_.set_vexpand(true);
  page->pack_start(calibrating_, Gtk::PACK_EXPAND_WIDGET);

  // Left panel: integrity.
  left_ =
      panelCard(Icon::shield, "hud.shield.title", "hud.shield.subtitle", leftTitle_, leftSubtitle_);
  gauge_.set_size_request(170, 170);
  gauge_.set_halign(Gtk::ALIGN_CENTER);
  drawWith(gauge_, [this](const auto& cr, double w, double h) {
    paintShieldGauge(cr, w, h, currentStatus() ? std::optional<int>(score()) : std::nullopt,
                     phase_);
  });
  left_->pack_start(gauge_, Gtk::PACK_SHRINK);
  auto* opRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  styled(opStatus_, "hud-small").set_ellipsize(Pango::ELLIPSIZE_END);
  opRow->pack_start(opStatus_, Gtk::PACK_EXPAND_WIDGET);
  opRow->pack_end(styled(scoreValue_, "hud-title", 1), Gtk::PACK_SHRINK);
  left_->pack_start(*opRow, Gtk::PACK_SHRINK);
  for (int i = 0; i < 3; ++i) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    styled(subsystemNames_[i], "hud-small").set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(subsystemNames_[i], Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(styled(subsystemStates_[i], "hud-small", 1), Gtk::PACK_SHRINK);
    left_->pack_start(*row, Gtk::PACK_SHRINK);
  }
  left_->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  for (int i = 0; i < 3; ++i) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    styled(barLabels_[i], "hud-small").set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(barLabels_[i], Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(styled(barValues_[i], "hud-small", 1), Gtk::PACK_SHRINK);
    left_->pack_start(*row, Gtk::PACK_SHRINK);
    bars_[i].set_size_request(-1, 6);
    drawWith(bars_[i], [this, i](const auto& cr, double w, double h) {
      const Palette& p = AppColors::current();
      const nlohmann::json* status = currentStatus();
      const IntegrityInputs in = IntegrityInputs::of(status);
      const double fraction = i == 0 ? in.cpu / 100 : i == 1 ? in.memory / 100 : 1;
      paintSegments(cr, w, h, litSegments(fraction), i == 0 ? p.accent : i == 1 ? p.info : p.ok);
    });
    left_->pack_start(bars_[i], Gtk::PACK_SHRINK);
  }

  // Centre panel: velocity and targeting.
  centre_ = panelCard(kTargetIcon, "hud.center.title", "hud.center.subtitle", centreTitle_,
                      centreSubtitle_);
  starArea_.set_size_request(-1, 180);
  starArea_.set_vexpand(true);
  drawWith(starArea_, [this](const auto& cr, double w, double h) {
    paintStarField(cr, w, h, stars_, starSpeed(receiveBitsPerSecond()), phase_, warpText_);
  });
  centre_->pack_start(starArea_, Gtk::PACK_EXPAND_WIDGET);
  auto* spectrumBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  spectrumBox->get_style_context()->add_class("hud-box");
  auto* spectrumRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  styled(spectrum_, "hud-small").set_ellipsize(Pango::ELLIPSIZE_END);
  spectrumRow->pack_start(spectrum_, Gtk::PACK_EXPAND_WIDGET);
  spectrumRow->pack_end(styled(total_, "hud-mono", 1), Gtk::PACK_SHRINK);
  spectrumBox->pack_start(*spectrumRow, Gtk::PACK_SHRINK);
  auto* rateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  rateRow->set_homogeneous(true);
  rateRow->pack_start(*pill(downPill_, "ok"), Gtk::PACK_EXPAND_WIDGET);
  rateRow->pack_start(*pill(upPill_, "warn"), Gtk::PACK_EXPAND_WIDGET);
  spectrumBox->pack_start(*rateRow, Gtk::PACK_SHRINK);
  centre_->pack_start(*spectrumBox, Gtk::PACK_SHRINK);
  auto* logBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  logBox->get_style_context()->add_class("hud-box");
  logBox->pack_start(styled(logTitle_, "hud-small"), Gtk::PACK_SHRINK);
  for (Gtk::Label& line : ticker_) {
    styled(line, "hud-mono").set_ellipsize(Pango::ELLIPSIZE_END);
    line.set_no_show_all(true);
    logBox->pack_start(line, Gtk::PACK_SHRINK);
  }
  centre_->pack_start(*logBox, Gtk::PACK_SHRINK);

  // Right panel: radar.
  right_ =
      panelCard(Icon::radar, "hud.radar.title", "hud.radar.subtitle", rightTitle_, rightSubtitle_);
  radar_.set_size_request(170, 170);
  radar_.set_halign(Gtk::ALIGN_CENTER);
  drawWith(radar_, [this](const auto& cr, double w, double h) {
    paintRadar(cr, w, h, ranked_, selectedIp_.value_or(""), phase_);
  });
  right_->pack_start(radar_, Gtk::PACK_SHRINK);
  auto* targetRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  Gtk::Label* crosshair = iconLabel(kCrosshairIcon, 16);
  crosshair->get_style_context()->add_class("accent-text");
  targetRow->pack_start(*crosshair, Gtk::PACK_SHRINK);
  styled(target_, "hud-small").set_line_wrap(true);
  targetRow->pack_start(target_, Gtk::PACK_EXPAND_WIDGET);
  right_->pack_start(*targetRow, Gtk::PACK_SHRINK);
  auto* matrixBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  matrixBox->get_style_context()->add_class("hud-box");
  matrixBox->pack_start(styled(matrixTitle_, "hud-small"), Gtk::PACK_SHRINK);
  styled(scanning_, "faint").get_style_context()->add_class("hud-small");
  scanning_.set_no_show_all(true);
  matrixBox->pack_start(scanning_, Gtk::PACK_SHRINK);
  matrix_.set_selection_mode(Gtk::SELECTION_NONE);
  matrix_.set_activate_on_single_click(true);
  matrix_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const int index = row->get_index();
    if (index < 0 || static_cast<std::size_t>(index) >= ranked_.size()) return;
    const std::string& ip = ranked_[static_cast<std::size_t>(index)].ip;
    if (selectedIp_ == ip) {
      selectedIp_.reset();
    } else {
      selectedIp_ = ip;
    }
    rebuild();
  });
  matrixBox->pack_start(matrix_, Gtk::PACK_SHRINK);
  right_->pack_start(*matrixBox, Gtk::PACK_SHRINK);

  panels_.setPanels(*left_, *centre_, *right_);
  page->pack_start(panels_, Gtk::PACK_EXPAND_WIDGET);
  add(*page);
  show_all();
  calibrating_.set_no_show_all(true);
  panels_.set_no_show_all(true);
  onlinePill_.set_no_show_all(true);
  defensePill_.set_no_show_all(true);

  hierarchy_ = signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchToplevel(); });
  rebuild();
  poller_.start(kPeriod, [this]() -> Task<void> {
    startPoll();
    co_return;
  });
}

TacticalHudScreen::~TacticalHudScreen() {
  if (tickId_ != 0) remove_tick_callback(tickId_);
  toplevelState_.disconnect();
  hierarchy_.disconnect();
}

Gtk::Box* TacticalHudScreen::panelCard(Icon icon, const char* titleKey, const char* subtitleKey,
                                       Gtk::Label*& title, Gtk::Label*& subtitle) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  card->get_style_context()->add_class("hud-card");
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* mark = iconLabel(icon, 22);
  mark->get_style_context()->add_class("accent-text");
  mark->set_valign(Gtk::ALIGN_START);
  head->pack_start(*mark, Gtk::PACK_SHRINK);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  title = Gtk::make_managed<Gtk::Label>(text(titleKey));
  styled(*title, "hud-title").get_style_context()->add_class("accent-text");
  title->set_line_wrap(true);
  subtitle = Gtk::make_managed<Gtk::Label>(text(subtitleKey));
  styled(*subtitle, "hud-small").get_style_context()->add_class("muted");
  subtitle->set_line_wrap(true);
  titles->pack_start(*title, Gtk::PACK_SHRINK);
  titles->pack_start(*subtitle, Gtk::PACK_SHRINK);
  head->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*head, Gtk::PACK_SHRINK);
  return card;
}

// --- Polling -----------------------------------------------------------------------------

void TacticalHudScreen::startPoll() {
  if (!provider_.isLoggedIn() || busy_) return;
  busy_ = true;
  auto round = std::make_shared<HudPollRound>();
  scope_.spawn(fetchDevices(round));
  scope_.spawn(fetchStatus(round));
  scope_.spawn(fetchLog(round));
}

Task<void> TacticalHudScreen::fetchDevices(std::shared_ptr<HudPollRound> round) {
  Task<std::optional<DashboardDataModel>> request = sources_.devices();
  round->devices = co_await request;
  if (++round->answered == 3) finishPoll(*round);
}

Task<void> TacticalHudScreen::fetchStatus(std::shared_ptr<HudPollRound> round) {
  Task<std::optional<nlohmann::json>> request = sources_.status();
  round->status = co_await request;
  if (++round->answered == 3) finishPoll(*round);
}

Task<void> TacticalHudScreen::fetchLog(std::shared_ptr<HudPollRound> round) {
  Task<std::optional<FirewallLogResult>> request = sources_.log();
  round->log = co_await request;
  if (++round->answered == 3) finishPoll(*round);
}

void TacticalHudScreen::finishPoll(HudPollRound& round) {
  // Only reached while the view is open: closing it destroys the three fetches.
  devices_ = std::move(round.devices);
  status_ = std::move(round.status);
  if (round.log) logEntries_ = std::move(round.log->entries);
  if (status_) provider_.storeSystemStatusQuietly(status_);
  gaps_ = HudGaps{.devices = !devices_, .status = currentStatus() == nullptr, .log = !round.log};
  ranked_ = devices_ ? deviceRanking(*devices_) : std::vector<DeviceStatModel>{};
  loading_ = false;
  busy_ = false;
  rebuild();
}

const nlohmann::json* TacticalHudScreen::currentStatus() const {
  if (status_) return &*status_;
  const auto& shared = provider_.systemStatus();
  return shared ? &*shared : nullptr;
}

double TacticalHudScreen::receiveBitsPerSecond() const {
  return devices_ ? 8.0 * static_cast<double>(devices_->totalRxBps) : 0;
}

int TacticalHudScreen::score() const {
  return integrityScore(IntegrityInputs::of(currentStatus()));
}

// --- Showing -----------------------------------------------------------------------------

void TacticalHudScreen::rebuild() {
  const Palette& p = AppColors::current();
  const nlohmann::json* status = currentStatus();
  const IntegrityInputs inputs = IntegrityInputs::of(status);
  const int value = integrityScore(inputs);

  title_.set_text(text("hud.title"));
  std::string version = "0.40.1";
  if (status && status->is_object() && status->contains("version") &&
      (*status)["version"].is_string()) {
    version = (*status)["version"].get<std::string>();
  }
  fwBadge_.set_text(trp("hud.fw_os", {{"version", version}}));
  onlinePill_.set_visible(devices_.has_value());
  defensePill_.set_visible(devices_.has_value());
  if (devices_) {
    onlinePill_.set_text(
        trp("hud.online_nodes", {{"online", std::to_string(onlineCount(*devices_))},
                                 {"total", std::to_string(devices_->devices.size())}}));
    defensePill_.set_text(text("hud.defense_matrix"));
  }
  gapsText_.set_text(hudGapsText(gaps_));
  gapsText_.set_visible(!loading_ && gaps_.any());
  const bool waiting = loading_ && !devices_;
  calibrating_.set_visible(waiting);
  panels_.set_visible(!waiting);
  calibratingText_.set_text(text("hud.calibrating_telemetry"));
  if (waiting) {
    calibratingSpinner_.start();
  } else {
    calibratingSpinner_.stop();
  }

  // Left panel.
  leftTitle_->set_text(text("hud.shield.title"));
  leftSubtitle_->set_text(text("hud.shield.subtitle"));
  opStatus_.set_text(operationalStatusText(inputs.faults));
  // Without any status there is no score: "no data", not a perfect 100%.
  const std::optional<int> shownScore = status ? std::optional<int>(value) : std::nullopt;
  setToned(scoreValue_, velmora::scoreText(shownScore), status ? scoreTone(value) : Tone::faint,
           true);
  const ConfigModel* running = provider_.runningConfig() ? &*provider_.runningConfig() : nullptr;
  const SubsystemState states[3] = {idsState(running), dnsState(running), SubsystemState::active};
  const char* names[3] = {"hud.shield.ids", "hud.shield.dns", "hud.shield.nftables"};
  for (int i = 0; i < 3; ++i) {
    subsystemNames_[i].set_text(text(names[i]));
    setToned(subsystemStates_[i], subsystemStateText(states[i]), subsystemStateTone(states[i]),
             true);
  }
  barLabels_[0].set_text(cpuBarLabel(status));
  barLabels_[1].set_text(memoryBarLabel(status));
  barLabels_[2].set_text(text("hud.shield.flow"));
  barValues_[0].set_markup(coloredMarkup(status ? percentText(inputs.cpu) : noDataText(),
                                         status ? p.accent : p.textFaint, true));
  barValues_[1].set_markup(coloredMarkup(status ? percentText(inputs.memory) : noDataText(),
                                         status ? p.info : p.textFaint, true));
  barValues_[2].set_markup(coloredMarkup("100%", p.ok, true));
  gauge_.get_accessible()->set_name(operationalStatusText(inputs.faults) + ": " +
                                    velmora::scoreText(shownScore));
  for (Gtk::DrawingArea& bar : bars_)
    bar.queue_draw();

  // Centre panel.
  centreTitle_->set_text(text("hud.center.title"));
  centreSubtitle_->set_text(text("hud.center.subtitle"));
  // Without the devices there are no rates: "no data", not zeros.
  warpText_ =
      devices_ ? warpFactorText(receiveBitsPerSecond()) : std::string(text("hud.warp.no_data"));
  starArea_.get_accessible()->set_name(warpText_);
  spectrum_.set_text(text("hud.center.spectrum"));
  total_.set_text(
      trp("hud.center.total",
          {{"volume", devices_ ? totalVolumeText(devices_->totals.rx + devices_->totals.tx)
                               : noDataText()}}));
  downPill_.set_text("↓ " +
                     trp("hud.center.down",
                         {{"rate", devices_ ? formatBps(devices_->totalRxBps) : noDataText()}}));
  upPill_.set_text("↑ " + trp("hud.center.up", {{"rate", devices_ ? formatBps(devices_->totalTxBps)
                                                                  : noDataText()}}));
  logTitle_.set_text(text("hud.log.title"));
  const auto lines = tickerLines(logEntries_, loading_, gaps_.log);
  for (std::size_t i = 0; i < kTickerLines; ++i) {
    ticker_[i].set_visible(i < lines.size());
    if (i >= lines.size()) continue;
    const TickerLine& line = lines[i];
    ticker_[i].set_markup(
        coloredMarkup(line.tag, toneColor(line.tagTone, p), true) + " " +
        coloredMarkup(line.text, line.tagTone == Tone::faint ? p.textFaint : p.text));
    ticker_[i].set_tooltip_text(line.tag + " " + line.text);
  }

  // Right panel.
  rightTitle_->set_text(text("hud.radar.title"));
  rightSubtitle_->set_text(text("hud.radar.subtitle"));
  const DeviceStatModel* selected = nullptr;
  if (selectedIp_) {
    for (const DeviceStatModel& d : ranked_) {
      if (d.ip == *selectedIp_) selected = &d;
    }
  }
  target_.set_text(radarTargetText(
      selected, devices_ ? std::optional<std::size_t>(devices_->devices.size()) : std::nullopt));
  radar_.get_accessible()->set_name(text("hud.radar.title"));
  matrixTitle_.set_text(text("hud.radar.matrix"));
  rebuildMatrix();
  queue_draw();
}

void TacticalHudScreen::rebuildMatrix() {
  removeChildren(matrix_);
  const Palette& p = AppColors::current();
  const std::size_t shown = std::min(ranked_.size(), kMatrixDevices);
  scanning_.set_visible(ranked_.empty());
  scanning_.set_text(text(gaps_.devices ? "hud.radar.no_devices" : "hud.radar.scanning"));
  for (std::size_t i = 0; i < shown; ++i) {
    const DeviceStatModel& d = ranked_[i];
    const bool isSelected = selectedIp_ && *selectedIp_ == d.ip;
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    content->property_margin() = 3;
    auto* mark = Gtk::make_managed<Gtk::Label>();
    mark->set_markup("<span size=\"6000\">" + coloredMarkup("●", d.online ? p.ok : p.textFaint) +
                     "</span>");
    content->pack_start(*mark, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>();
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_markup(coloredMarkup(d.displayName(), isSelected ? p.accent : p.text, isSelected));
    content->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    const std::string rate = formatBps(d.rxBps + d.txBps);
    auto* value = Gtk::make_managed<Gtk::Label>();
    value->get_style_context()->add_class("hud-mono");
    value->set_markup(coloredMarkup(rate, isSelected ? p.accent : p.textMuted, isSelected));
    content->pack_end(*value, Gtk::PACK_SHRINK);
    Gtk::ListBoxRow* row = namedListRow(*content, d.displayName(), d.ip + " · " + rate);
    if (isSelected) row->get_style_context()->add_class("hud-selected");
    matrix_.append(*row);
  }
  matrix_.show_all();
}

std::vector<std::string> TacticalHudScreen::subsystemTexts() const {
  std::vector<std::string> out;
  for (int i = 0; i < 3; ++i)
    out.push_back(subsystemNames_[i].get_text() + ": " + subsystemStates_[i].get_text());
  return out;
}

std::vector<std::string> TacticalHudScreen::barTexts() const {
  std::vector<std::string> out;
  for (int i = 0; i < 3; ++i)
    out.push_back(barLabels_[i].get_text() + ": " + barValues_[i].get_text());
  return out;
}

std::vector<std::string> TacticalHudScreen::tickerTexts() const {
  std::vector<std::string> out;
  for (const Gtk::Label& line : ticker_) {
    if (line.get_visible()) out.push_back(line.get_text());
  }
  return out;
}

std::vector<std::string> TacticalHudScreen::pillTexts() const {
  std::vector<std::string> out;
  for (const Gtk::Label* label : {&fwBadge_, &onlinePill_, &defensePill_, &downPill_, &upPill_}) {
    if (label->get_visible()) out.push_back(label->get_text());
  }
  return out;
}

std::vector<std::string> TacticalHudScreen::matrixTexts() const {
  std::vector<std::string> out;
  for (const Gtk::Widget* child : matrix_.get_children()) {
    const auto* row = dynamic_cast<const Gtk::ListBoxRow*>(child);
    if (!row) continue;
    std::string line;
    const auto* box = dynamic_cast<const Gtk::Box*>(row->get_child());
    if (!box) continue;
    for (const Gtk::Widget* part : box->get_children()) {
      if (const auto* label = dynamic_cast<const Gtk::Label*>(part)) {
        line += (line.empty() ? "" : " ") + label->get_text();
      }
    }
    out.push_back(line);
  }
  return out;
}

// --- Animation ---------------------------------------------------------------------------

void TacticalHudScreen::animateFrame(std::int64_t frameTimeMicros) {
  // The phase counts from the first frame; a clock that went back starts it over.
  if (firstFrame_ < 0 || frameTimeMicros < firstFrame_) firstFrame_ = frameTimeMicros;
  const double seconds = static_cast<double>(frameTimeMicros - firstFrame_) / 1e6;
  phase_ = std::fmod(seconds / kPhaseSeconds, 1.0);
  stars_.step(starSpeed(receiveBitsPerSecond()));
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&dot_, &gauge_, &starArea_, &radar_})
    part->queue_draw();
}

void TacticalHudScreen::on_map() {
  Gtk::ScrolledWindow::on_map();
  updateAnimation();
}

void TacticalHudScreen::on_unmap() {
  Gtk::ScrolledWindow::on_unmap();
  updateAnimation();
}

void TacticalHudScreen::updateAnimation() {
  const bool wanted = get_mapped() && !iconified_;
  if (wanted && tickId_ == 0) {
    tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      animateFrame(clock->get_frame_time());
      return true;
    });
  } else if (!wanted && tickId_ != 0) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
}

void TacticalHudScreen::watchToplevel() {
  toplevelState_.disconnect();
  iconified_ = false;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (window && window->get_is_toplevel()) {
    if (auto gdk = window->get_window())
      iconified_ = (gdk->get_state() & Gdk::WINDOW_STATE_ICONIFIED) != 0;
    toplevelState_ = window->signal_window_state_event().connect(
        [this](GdkEventWindowState* event) {
          iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
          updateAnimation();
          return false;
        },
        false);
  }
  updateAnimation();
}

}  // namespace velmora
