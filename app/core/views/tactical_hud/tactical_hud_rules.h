#pragma once
// The tactical HUD's rules, without a display: the integrity score and its colours, the
// subsystem states, the segmented bars, the warp factor and the star field's motion, the
// total volume, the log ticker's lines, the device ranking and the radar's blips.
//
// The star field is a fixed set of records moved in place on every animation frame; a
// star that passes the viewer is reborn far away in a new direction, so the set never
// grows or shrinks while the view is open.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/models/firewall_log_model.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/theme/theme.h"
#include "app/core/theme/tone.h"

namespace velmora {

struct ConfigModel;

// --- Integrity -------------------------------------------------------------------------

// What the score is made of, read from a status map (absent members count as 0).
struct IntegrityInputs {
  double cpu = 0;     // "cpu", else "cpu_percent"
  double memory = 0;  // "memory", else "mem_percent"
  int faults = 0;     // the length of "degraded_backends"

  static IntegrityInputs of(const nlohmann::json* status);
};

// 100, less 25 per fault, less 1.5 per point of CPU above 85 and of memory above 90;
// clamped to 0…100 and rounded.
int integrityScore(const IntegrityInputs& inputs);
// The gauge: accent from 91, red below 71, the warning colour between. The red is the
// theme's own on dark themes and a deeper one on light themes.
Color gaugeColor(int score, const Palette& palette);
// The status row's score: success from 91, else the warning colour.
Tone scoreTone(int score);
// "OPERATIONAL STATUS" or "OPERATIONAL STATUS (2 FAULTS)".
std::string operationalStatusText(int faults);

// A subsystem's state: its section enabled in the running document, disabled or absent,
// or unknown without a running document.
enum class SubsystemState { active, disabled, unknown };
SubsystemState idsState(const ConfigModel* running);
SubsystemState dnsState(const ConfigModel* running);
std::string subsystemStateText(SubsystemState state);
Tone subsystemStateTone(SubsystemState state);

// The CPU and memory bars' labels and values ("CPU REACTOR CORE (4 CORES)", "12.5%").
std::string cpuBarLabel(const nlohmann::json* status);
std::string memoryBarLabel(const nlohmann::json* status);
std::string percentText(double percent);

// --- Segmented bars ------------------------------------------------------------------

inline constexpr int kBarSegments = 16;
// The segments lit from the left for `fraction` (clamped to 0…1, nearest integer).
int litSegments(double fraction);

// --- Star field -----------------------------------------------------------------------

inline constexpr std::size_t kStarCount = 110;

struct WarpStar {
  double x = 0;  // direction from the centre, -1…1
  double y = 0;
  double z = 1;     // depth, (0, 1]; smaller is closer
  double size = 1;  // 0.6…2.1
};

// The warp-factor text for a receive rate in bits per second.
std::string warpFactorText(double bitsPerSecond);
// The stars' movement per frame for a receive rate in bits per second: 0.0025 when idle,
// up to 0.14.
double starSpeed(double bitsPerSecond);

// Where a star or its tail falls on a canvas of width × height.
struct ScreenPoint {
  double x = 0;
  double y = 0;
};
ScreenPoint projectStar(double x, double y, double z, double width, double height);

// The 110 stars and the random numbers that place them, seeded with 42 for every view.
class StarField {
 public:
  StarField();
  // Moves every star by `speed`; a star at depth 0.015 or nearer is reborn at depth 1.
  void step(double speed);
  const std::vector<WarpStar>& stars() const { return stars_; }

 private:
  double uniform();
  std::mt19937 random_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  std::vector<WarpStar> stars_;
};

// --- Rates and volume -----------------------------------------------------------------

// "512 B", "1.5 kB", "2.0 MB", "1.2 GB" for a byte count.
std::string totalVolumeText(std::int64_t bytes);

// --- Log ticker -----------------------------------------------------------------------

inline constexpr std::size_t kTickerLines = 12;

struct TickerLine {
  std::string tag;  // "[BLOCKED]", "[ALLOWED]", "[QUIET]"
  Tone tagTone = Tone::faint;
  std::string text;  // the rest of the line
};

// The ticker's lines: newest first, only denied entries unless there are none, at most
// twelve; with no entries one line: reading while loading, that the log could not be read
// when its last read `failed`, else quiet.
std::vector<TickerLine> tickerLines(const std::vector<FirewallLogModel>& entries, bool loading,
                                    bool failed = false);

// --- Devices and radar ----------------------------------------------------------------

inline constexpr std::size_t kRadarDevices = 12;
inline constexpr std::size_t kMatrixDevices = 8;

// All devices, busiest (receive plus transmit rate) first; ties keep the agent's order.
std::vector<DeviceStatModel> deviceRanking(const DashboardDataModel& data);
// Devices whose "online" is true.
std::size_t onlineCount(const DashboardDataModel& data);

// A blip's place as an angle (radians, clockwise from 3 o'clock) and a distance as a
// fraction of the radar's radius.
struct RadarBlip {
  double angle = 0;
  double distance = 0;
};
RadarBlip radarBlip(std::size_t index, std::size_t count);
// The line under the radar: the selected device, else the sector auto-scan with the
// number of devices, or that there is no device data (none: the devices could not be read).
std::string radarTargetText(const DeviceStatModel* selected,
                            std::optional<std::size_t> deviceCount);

// --- Missing data ---------------------------------------------------------------------

// What the last round could not read. The HUD shows "no data" where a value would come
// from a read that failed, never a zero.
struct HudGaps {
  bool devices = false;
  bool status = false;  // neither the round nor the session has a status
  bool log = false;
  bool any() const { return devices || status || log; }
  bool operator==(const HudGaps&) const = default;
};
// The line under the title: "NO DATA FROM THE FIREWALL: DEVICES · LOG"; "" when
// nothing is missing.
std::string hudGapsText(const HudGaps& gaps);
// "NO DATA", in place of a value.
std::string noDataText();
// The score's text: "87%", or "NO DATA" without a status.
std::string scoreText(std::optional<int> score);

// --- Layout ---------------------------------------------------------------------------

// From this width on the three panels stand side by side; narrower they are stacked.
inline constexpr int kSideBySideWidth = 900;
inline bool panelsSideBySide(int width) {
  return width >= kSideBySideWidth;
}

}  // namespace velmora
