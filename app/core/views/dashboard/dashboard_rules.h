#pragma once
// The dashboard's live numbers, without any display: which interfaces it watches, how a
// bandwidth answer is matched to them, the per-interface rate histories, and the texts
// and colours of the system cards.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/models/config_model.h"
#include "app/core/theme/theme.h"

namespace velmora {

// One interface the dashboard draws a graph for.
struct MonitoredInterface {
  std::string key;     // the interface's id
  std::string device;  // kernel device name (the id when the device is empty)
  std::string label;   // "id (ZONE)"
  bool operator==(const MonitoredInterface&) const = default;
};

// The interfaces of the document; none without a document (nothing is invented in its
// place: the dashboard says that no configuration could be read).
std::vector<MonitoredInterface> monitoredInterfaces(const std::optional<ConfigModel>& document);

// One device's counters from a bandwidth answer.
struct BandwidthSample {
  std::string device;
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;
};

// The samples of an answer: "device" as text, "rx_bytes"/"tx_bytes" truncated to integers
// (absent or not a number: 0). Entries that are not objects are skipped.
std::vector<BandwidthSample> readBandwidthSamples(const std::vector<nlohmann::json>& answer);

// The sample of an interface: the first whose device equals the interface's device name or
// key; failing that, the first whose device ends in ".10" (".20") for a key that ends in
// "10" ("20"). Null when none matches.
const BandwidthSample* findSample(const std::vector<BandwidthSample>& samples,
                                  const MonitoredInterface& interface);

// The rate history of one interface, kept while the dashboard is open.
struct InterfaceMetricHistory {
  static constexpr std::size_t kLength = 20;

  std::string device;
  std::string label;
  std::int64_t lastRx = 0;
  std::int64_t lastTx = 0;
  // When the answer that gave lastRx/lastTx arrived (the client's clock); none when the
  // caller gave no time.
  std::optional<std::chrono::system_clock::time_point> lastAt;
  double rxRate = 0;  // KB/s
  double txRate = 0;
  // False while the last poll gave no counters for this interface (the agent answered
  // nothing, or nothing that matches it): the rates are then 0 and the card says so.
  bool hasData = false;
  std::vector<double> rxHistory = std::vector<double>(kLength, 0.0);  // oldest first
  std::vector<double> txHistory = std::vector<double>(kLength, 0.0);
};

// The histories of all interfaces seen since the view opened, in the order first seen.
class BandwidthHistories {
 public:
  // Takes one poll's answer, which arrived at `at`, for the interfaces monitored now. A
  // new interface starts with its counters and flat histories; a known one gets its rates
  // appended: the counter deltas in KB (0 after a counter reset or from a stored counter
  // below 1) divided by the seconds between the answer that gave the stored counters and
  // this one. A slow agent thus spreads its late answer's traffic over the time it took.
  // Without both times (or with a clock that went back) the answers count as a second
  // apart.
  void applyPoll(const std::vector<MonitoredInterface>& interfaces,
                 const std::vector<nlohmann::json>& answer,
                 std::optional<std::chrono::system_clock::time_point> at = std::nullopt);

  bool empty() const { return order_.empty(); }
  std::size_t size() const { return order_.size(); }
  // In the order first seen.
  const std::vector<std::string>& keys() const { return order_; }
  const InterfaceMetricHistory& at(const std::string& key) const { return byKey_.at(key); }
  const InterfaceMetricHistory* find(const std::string& key) const;

 private:
  std::vector<std::string> order_;
  std::map<std::string, InterfaceMetricHistory> byKey_;
};

// --- System cards ------------------------------------------------------------------------

// The text of a status value: a text as it is, anything else as its JSON text; "—" when
// the key is missing or the status is none.
std::string statusText(const std::optional<nlohmann::json>& status, const char* key);
// A percentage with one decimal and "%"; "—" when missing or not a number.
std::string statusPercent(const std::optional<nlohmann::json>& status, const char* key);
// The number under `key`, when there is one.
std::optional<double> statusNumber(const std::optional<nlohmann::json>& status, const char* key);
// The disk card's colour: danger from 90 %, warning from 75 %, info below and when absent.
Color diskColor(std::optional<double> diskPercent, const Palette& palette);
// The packages that need a reboot, as texts (empty ones dropped).
std::vector<std::string> rebootPackages(const std::optional<nlohmann::json>& status);
// True when "reboot_required" is exactly true.
bool rebootRequired(const std::optional<nlohmann::json>& status);

}  // namespace velmora
