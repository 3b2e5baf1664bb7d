#include "app/core/views/dashboard/dashboard_rules.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {

namespace {

constexpr const char* kMissing = "—";

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string jsonText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::int64_t counter(const nlohmann::json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  const double value = it->get<double>();
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  return static_cast<std::int64_t>(value);  // truncated
}

// The delta of a counter since the last poll; 0 after a reset or from nothing stored.
std::int64_t delta(std::int64_t now, std::int64_t stored) {
  if (stored < 1 || now < stored) return 0;
  return now - stored;
}

void append(std::vector<double>& history, double value) {
  history.push_back(value);
  if (history.size() > InterfaceMetricHistory::kLength) history.erase(history.begin());
}

const nlohmann::json* member(const std::optional<nlohmann::json>& status, const char* key) {
  if (!status || !status->is_object()) return nullptr;
  auto it = status->find(key);
  return it == status->end() ? nullptr : &*it;
}

}  // namespace

std::vector<MonitoredInterface> monitoredInterfaces(const std::optional<ConfigModel>& document) {
  std::vector<MonitoredInterface> result;
  if (document) {
    for (const InterfaceModel& ifc : document->interfaces) {
      const std::string zone =
          ifc.zone.empty() ? std::string(tr("dashboard.okonfigurerad")) : ifc.zone;
      result.push_back(
          {ifc.id, ifc.device.empty() ? ifc.id : ifc.device, ifc.id + " (" + zone + ")"});
    }
  }
  return result;
}

std::vector<BandwidthSample> readBandwidthSamples(const std::vector<nlohmann::json>& answer) {
  std::vector<BandwidthSample> samples;
  samples.reserve(answer.size());
  for (const nlohmann::json& entry : answer) {
    if (!entry.is_object()) continue;
    auto device = entry.find("device");
    samples.push_back({device == entry.end() ? "null" : jsonText(*device),
                       counter(entry, "rx_bytes"), counter(entry, "tx_bytes")});
  }
  return samples;
}

const BandwidthSample* findSample(const std::vector<BandwidthSample>& samples,
                                  const MonitoredInterface& interface) {
  for (const BandwidthSample& sample : samples) {
    if (sample.device == interface.device || sample.device == interface.key) return &sample;
  }
  // A VLAN sub-device ("eth0.10") for an interface whose key ends in its number. Keys of
  // new entries end in millisecond time stamps, so only the end of the key counts.
  for (const BandwidthSample& sample : samples) {
    if ((endsWith(sample.device, ".10") && endsWith(interface.key, "10")) ||
        (endsWith(sample.device, ".20") && endsWith(interface.key, "20"))) {
      return &sample;
    }
  }
  return nullptr;
}

const InterfaceMetricHistory* BandwidthHistories::find(const std::string& key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : &it->second;
}

void BandwidthHistories::applyPoll(const std::vector<MonitoredInterface>& interfaces,
                                   const std::vector<nlohmann::json>& answer,
                                   std::optional<std::chrono::system_clock::time_point> at) {
  const std::vector<BandwidthSample> samples = readBandwidthSamples(answer);
  for (const MonitoredInterface& ifc : interfaces) {
    const BandwidthSample* sample = findSample(samples, ifc);
    auto it = byKey_.find(ifc.key);
    if (it == byKey_.end()) {
      InterfaceMetricHistory history;
      history.device = ifc.device;
      history.label = ifc.label;
      history.lastRx = sample ? sample->rxBytes : 0;
      history.lastTx = sample ? sample->txBytes : 0;
      history.hasData = sample != nullptr;
      if (sample) history.lastAt = at;
      byKey_.emplace(ifc.key, std::move(history));
      order_.push_back(ifc.key);
      continue;
    }
    InterfaceMetricHistory& history = it->second;
    double rx = 0;
    double tx = 0;
    if (sample) {
      double seconds = 1;
      if (at && history.lastAt && *at > *history.lastAt) {
        seconds = std::chrono::duration<double>(*at - *history.lastAt).count();
      }
      rx = static_cast<double>(delta(sample->rxBytes, history.lastRx)) / 1024 / seconds;
      tx = static_cast<double>(delta(sample->txBytes, history.lastTx)) / 1024 / seconds;
      history.lastRx = sample->rxBytes;
      history.lastTx = sample->txBytes;
      history.lastAt = at;
    }
    history.hasData = sample != nullptr;
    history.rxRate = rx;
    history.txRate = tx;
    append(history.rxHistory, rx);
    append(history.txHistory, tx);
  }
}

std::string statusText(const std::optional<nlohmann::json>& status, const char* key) {
  const nlohmann::json* value = member(status, key);
  return value ? jsonText(*value) : kMissing;
}

std::optional<double> statusNumber(const std::optional<nlohmann::json>& status, const char* key) {
  const nlohmann::json* value = member(status, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::string statusPercent(const std::optional<nlohmann::json>& status, const char* key) {
  const auto value = statusNumber(status, key);
  if (!value) return kMissing;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%", *value);
  return buffer;
}

Color diskColor(std::optional<double> diskPercent, const Palette& palette) {
  if (diskPercent && *diskPercent >= 90) return palette.danger;
  if (diskPercent && *diskPercent >= 75) return palette.warn;
  return palette.info;
}

std::vector<std::string> rebootPackages(const std::optional<nlohmann::json>& status) {
  std::vector<std::string> names;
  const nlohmann::json* list = member(status, "reboot_required_pkgs");
  if (!list || !list->is_array()) return names;
  for (const nlohmann::json& entry : *list) {
    std::string name = jsonText(entry);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool rebootRequired(const std::optional<nlohmann::json>& status) {
  const nlohmann::json* value = member(status, "reboot_required");
  return value && value->is_boolean() && value->get<bool>();
}

}  // namespace velmora
