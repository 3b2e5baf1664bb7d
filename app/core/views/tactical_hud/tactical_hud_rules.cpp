#include "app/core/base/match_text.h"
#include "app/core/views/tactical_hud/tactical_hud_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"

namespace velmora {

namespace {

// A number member of `status`, or none.
std::optional<double> numberOf(const nlohmann::json* status, const char* key) {
  if (!status || !status->is_object()) return std::nullopt;
  auto it = status->find(key);
  if (it == status->end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::string oneDecimal(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::string endpoint(const std::string& address, std::int64_t port) {
  return port >= 1 ? address + ":" + std::to_string(port) : address;
}

}  // namespace

// --- Integrity -------------------------------------------------------------------------

IntegrityInputs IntegrityInputs::of(const nlohmann::json* status) {
  IntegrityInputs inputs;
  inputs.cpu = numberOf(status, "cpu").value_or(numberOf(status, "cpu_percent").value_or(0));
  inputs.memory = numberOf(status, "memory").value_or(numberOf(status, "mem_percent").value_or(0));
  if (status && status->is_object()) {
    auto it = status->find("degraded_backends");
    if (it != status->end() && it->is_array()) inputs.faults = static_cast<int>(it->size());
  }
  return inputs;
}

int integrityScore(const IntegrityInputs& inputs) {
  double score = inputs.faults == 0 ? 100 : 100 - 25.0 * inputs.faults;
  if (inputs.cpu > 85) score -= (inputs.cpu - 85) * 1.5;
  if (inputs.memory > 90) score -= (inputs.memory - 90) * 1.5;
  return static_cast<int>(std::lround(std::clamp(score, 0.0, 100.0)));
}

Color gaugeColor(int score, const Palette& palette) {
  if (score >= 91) return palette.accent;
  if (score < 71) return palette.isDark ? palette.danger : Color{0xffb3261e};
  return palette.warn;
}

Tone scoreTone(int score) {
  return score >= 91 ? Tone::ok : Tone::warn;
}

std::string operationalStatusText(int faults) {
  if (faults <= 0) return std::string(tr("hud.shield.op_status"));
  return trp("hud.shield.op_status_faults", {{"count", std::to_string(faults)}});
}

namespace {
SubsystemState stateOf(const ConfigModel* running, bool present, bool enabled) {
  if (!running) return SubsystemState::unknown;
  return present && enabled ? SubsystemState::active : SubsystemState::disabled;
}
}  // namespace

SubsystemState idsState(const ConfigModel* running) {
  return stateOf(running, running && running->ids,
                 running && running->ids && running->ids->enabled);
}

SubsystemState dnsState(const ConfigModel* running) {
  return stateOf(running, running && running->dns,
                 running && running->dns && running->dns->enabled);
}

std::string subsystemStateText(SubsystemState state) {
  switch (state) {
    case SubsystemState::active:
      return std::string(tr("hud.state.active"));
    case SubsystemState::disabled:
      return std::string(tr("hud.state.disabled"));
    case SubsystemState::unknown:
      break;
  }
  return std::string(tr("hud.state.unknown"));
}

Tone subsystemStateTone(SubsystemState state) {
  return state == SubsystemState::active ? Tone::accent : Tone::faint;
}

std::string cpuBarLabel(const nlohmann::json* status) {
  if (auto cores = numberOf(status, "cpu_cores")) {
    return trp("hud.shield.cpu_cores",
               {{"cores", std::to_string(static_cast<long long>(std::lround(*cores)))}});
  }
  return std::string(tr("hud.shield.cpu"));
}

std::string memoryBarLabel(const nlohmann::json* status) {
  if (auto gb = numberOf(status, "memory_total_gb")) {
    const double whole = std::round(*gb);
    return trp("hud.shield.memory_total",
               {{"gb", std::abs(*gb - whole) < 1e-9 ? std::to_string(static_cast<long long>(whole))
                                                    : oneDecimal(*gb)}});
  }
  return std::string(tr("hud.shield.memory"));
}

std::string percentText(double percent) {
  return oneDecimal(percent) + "%";
}

int litSegments(double fraction) {
  if (!std::isfinite(fraction)) fraction = 0;
  return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kBarSegments));
}

// --- Star field -----------------------------------------------------------------------

std::string warpFactorText(double bps) {
  const char* key = bps >= 200e6  ? "hud.warp.hyperspace"
                    : bps >= 50e6 ? "hud.warp.warp_speed"
                    : bps >= 10e6 ? "hud.warp.warp_flight"
                    : bps >= 1e6  ? "hud.warp.warp_vector"
                    : bps >= 50e3 ? "hud.warp.impulse"
                    : bps >= 1e3  ? "hud.warp.sublight"
                                  : "hud.warp.drift";
  return std::string(tr(key));
}

double starSpeed(double bps) {
  if (!std::isfinite(bps) || bps < 0) bps = 0;
  const double m = bps / 1e6;
  const double k = bps / 1e3;
  if (m >= 100) return 0.08 + std::min((m - 100) / 1000 * 0.04, 0.06);
  if (m >= 20) return 0.04 + (m - 20) / 80 * 0.04;
  if (m >= 1) return 0.012 + (m - 1) / 19 * 0.028;
  if (k >= 50) return 0.005 + (k - 50) / 950 * 0.007;
  return 0.0025 + k / 50 * 0.0025;
}

ScreenPoint projectStar(double x, double y, double z, double width, double height) {
  return {x / z * 0.55 * width + width / 2, y / z * 0.55 * height + height / 2};
}

StarField::StarField() : random_(42) {
  stars_.reserve(kStarCount);
  for (std::size_t i = 0; i < kStarCount; ++i) {
    WarpStar star;
    star.x = 2 * uniform() - 1;
    star.y = 2 * uniform() - 1;
    star.z = 0.95 * uniform() + 0.05;
    star.size = 1.5 * uniform() + 0.6;
    stars_.push_back(star);
  }
}

double StarField::uniform() {
  return unit_(random_);
}

void StarField::step(double speed) {
  for (WarpStar& star : stars_) {
    star.z -= speed;
    if (star.z <= 0.015) {
      star.z = 1;
      star.x = 2 * uniform() - 1;
      star.y = 2 * uniform() - 1;
    }
  }
}

// --- Rates and volume -----------------------------------------------------------------

std::string totalVolumeText(std::int64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (b >= 1073741824.0) return oneDecimal(b / 1073741824.0) + " GB";
  if (b >= 1048576.0) return oneDecimal(b / 1048576.0) + " MB";
  if (bytes < 1024) return std::to_string(bytes) + " B";
  return oneDecimal(b / 1024) + " kB";
}

// --- Log ticker -----------------------------------------------------------------------

std::vector<TickerLine> tickerLines(const std::vector<FirewallLogModel>& entries, bool loading,
                                    bool failed) {
  std::vector<TickerLine> lines;
  if (entries.empty() && failed && !loading) {
    lines.push_back({std::string(tr("hud.log.no_data_tag")), Tone::warn,
                     std::string(tr("hud.log.unavailable"))});
    return lines;
  }
  if (entries.empty()) {
    lines.push_back({std::string(tr("hud.log.quiet_tag")), Tone::faint,
                     std::string(tr(loading ? "hud.log.reading" : "hud.log.empty"))});
    return lines;
  }
  std::vector<const FirewallLogModel*> chosen;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->action == "deny") chosen.push_back(&*it);
  }
  if (chosen.empty()) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      chosen.push_back(&*it);
  }
  if (chosen.size() > kTickerLines) chosen.resize(kTickerLines);
  for (const FirewallLogModel* entry : chosen) {
    const bool denied = entry->action == "deny";
    std::string text =
        endpoint(entry->srcIp, entry->srcPort) + " → " + endpoint(entry->dstIp, entry->dstPort);
    if (!entry->protocol.empty()) text += "  " + upperAscii(entry->protocol);
    if (!entry->inIface.empty()) text += " · " + entry->inIface;
    if (!entry->policyName.empty()) text += " · " + entry->policyName;
    lines.push_back({std::string(tr(denied ? "hud.log.blocked" : "hud.log.allowed")),
                     denied ? Tone::danger : Tone::ok, std::move(text)});
  }
  return lines;
}

// --- Devices and radar ----------------------------------------------------------------

std::vector<DeviceStatModel> deviceRanking(const DashboardDataModel& data) {
  std::vector<DeviceStatModel> ranked(data.devices.begin(), data.devices.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const DeviceStatModel& a, const DeviceStatModel& b) {
                     return a.rxBps + a.txBps > b.rxBps + b.txBps;
                   });
  return ranked;
}

std::size_t onlineCount(const DashboardDataModel& data) {
  return static_cast<std::size_t>(std::count_if(data.devices.begin(), data.devices.end(),
                                                [](const DeviceStatModel& d) { return d.online; }));
}

RadarBlip radarBlip(std::size_t index, std::size_t count) {
  const double n = static_cast<double>(std::max<std::size_t>(count, 1));
  return {2 * std::numbers::pi * static_cast<double>(index) / n + 0.3,
          0.35 + 0.25 * static_cast<double>(index % 3)};
}

std::string radarTargetText(const DeviceStatModel* selected,
                            std::optional<std::size_t> deviceCount) {
  if (selected) {
    return trp("hud.radar.target", {{"name", selected->displayName()}, {"ip", selected->ip}});
  }
  if (!deviceCount) return std::string(tr("hud.radar.no_data"));
  return trp("hud.radar.autoscan", {{"count", std::to_string(*deviceCount)}});
}

// --- Missing data ---------------------------------------------------------------------

std::string hudGapsText(const HudGaps& gaps) {
  std::string parts;
  const std::pair<bool, const char*> named[] = {{gaps.devices, "hud.gap.devices"},
                                                {gaps.status, "hud.gap.status"},
                                                {gaps.log, "hud.gap.log"}};
  for (const auto& [missing, key] : named) {
    if (!missing) continue;
    if (!parts.empty()) parts += " · ";
    parts += tr(key);
  }
  if (parts.empty()) return "";
  return trp("hud.gap.line", {{"parts", parts}});
}

std::string noDataText() {
  return std::string(tr("hud.no_data"));
}

std::string scoreText(std::optional<int> score) {
  return score ? std::to_string(*score) + "%" : noDataText();
}

}  // namespace velmora
