// The readers of the intrusion-detection answers: any text either parses as JSON or is
// refused; an array is read as alert records (a record of the wrong shape refuses the
// whole answer) and any value as the rule selection. What is read then goes through the
// view's rules: the display order, every filter with every time window (both time stamp
// forms), the count line and the texts of each alert. The first byte picks the filter.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/models/editor_models.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/views/ids_rules/ids_rules_rules.h"
#include "app/core/views/security_events/security_events_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;

  if (auto rules = IdsRulesModel::fromJson(value)) {
    (void)rules->isUpdating();
    for (const IdsCategoryModel& c : rules->categories)
      (void)ruleCountText(c.enabled, c.total, "active", "rules");
    for (const IdsDisabledSignatureModel& s : rules->disabledSignatures) {
      (void)signatureText(s.signature);
      (void)unsilenceChange(s.sid);
    }
  }
  if (!value.is_array()) return 0;
  std::vector<SecurityEventModel> alerts;
  for (const auto& item : value) {
    auto alert = SecurityEventModel::fromJson(item);
    if (!alert) return 0;  // one bad record fails the answer
    alerts.push_back(std::move(*alert));
  }
  static const TimeZone zone = TimeZone::fixedOffset(std::chrono::hours(1));
  static const char* const windows[] = {"ALL", "15m", "1h", "6h", "24h", "7d"};
  static const char* const severities[] = {"ALL", "1", "2", "3"};
  alerts = displayOrder(std::move(alerts), (pick & 1) ? kLiveSource : kHistorySource);
  AlertFilter filter;
  filter.window = windows[(pick >> 1) % 6];
  filter.severity = severities[(pick >> 4) % 4];
  filter.blockingOnly = pick & 0x40;
  if ((pick & 0x80) && !alerts.empty()) {
    // Texts taken from the first alert, so that they match something.
    filter.signature = alerts.front().signature;
    filter.source = endpointText(alerts.front().srcIp, alerts.front().srcPort);
    filter.time = alerts.front().timestamp.substr(0, 5);
  }
  const ServerTime now = *zone.fromFields(2026, 1, 15, 12, 0, 0, 0);
  const std::vector<std::size_t> shown = shownAlerts(alerts, filter, now, zone);
  (void)alertCountText(shown.size(), alerts.size(), filterActive(filter), kLiveSource);
  for (const SecurityEventModel& a : alerts) {
    (void)alertTime(a.timestamp, zone);
    (void)endpointDetail(a.dstIp, a.dstPort);
    (void)severityWordKey(a.severity);
    (void)decoderAlert(a);
  }
  return 0;
}
