#include "app/core/views/security_events/security_events_rules.h"

#include <algorithm>

#include "app/core/base/match_text.h"

namespace velmora {

namespace {

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(at, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

int numberOr(std::string_view text, int fallback) {
  const std::optional<std::int64_t> n = parseDecimal(trimText(text));
  return n && *n <= 1000000 ? static_cast<int>(*n) : fallback;
}

// True when the filter text is blank or contained in the field (both lower-cased).
bool contains(const std::string& field, const std::string& filter) {
  const std::string_view needle = trimText(filter);
  if (needle.empty()) return true;
  return lowerText(field).find(lowerText(needle)) != std::string::npos;
}

}  // namespace

// --- Polls -----------------------------------------------------------------------------

std::int64_t alertLimit(std::string_view source) {
  return source == kHistorySource ? 2000 : 1000;
}

std::string requestedSeverity(const AlertFilter& filter) {
  if (filter.blockingOnly) return "blocking";
  return filter.severity == "ALL" ? "" : filter.severity;
}

std::vector<SecurityEventModel> displayOrder(std::vector<SecurityEventModel> answer,
                                             std::string_view source) {
  if (source == kLiveSource) std::reverse(answer.begin(), answer.end());
  return answer;
}

// --- Filtering -------------------------------------------------------------------------

std::optional<std::chrono::seconds> windowLength(std::string_view window) {
  using std::chrono::seconds;
  if (window == "15m") return seconds(900);
  if (window == "1h") return seconds(3600);
  if (window == "6h") return seconds(21600);
  if (window == "24h") return seconds(86400);
  if (window == "7d") return seconds(604800);
  return std::nullopt;
}

std::optional<ServerTime> alertTime(std::string_view timestamp, const TimeZone& zone) {
  if (timestamp.find('-') != std::string_view::npos &&
      timestamp.find('T') != std::string_view::npos) {
    // The time reader takes an offset written +0100 as +01:00.
    return parseServerTime(timestamp, zone);
  }
  if (timestamp.size() < 19 || timestamp.find('/') == std::string_view::npos) return std::nullopt;
  const std::vector<std::string_view> halves = split(timestamp, '-');
  if (halves.size() < 2) return std::nullopt;
  const std::vector<std::string_view> date = split(halves[0], '/');
  if (date.size() != 3) return std::nullopt;
  const int month = numberOr(date[0], 1);
  const int day = numberOr(date[1], 1);
  const int year = numberOr(date[2], 2026);
  const std::vector<std::string_view> time = split(halves[1], ':');
  const int hour = numberOr(time[0], 0);
  const int minute = time.size() > 1 ? numberOr(time[1], 0) : 0;
  const int second = time.size() > 2 ? numberOr(time[2].substr(0, time[2].find('.')), 0) : 0;
  return zone.fromFields(year, month, day, hour, minute, second, 0);
}

bool inTimeWindow(const SecurityEventModel& alert, std::string_view window, ServerTime now,
                  const TimeZone& zone) {
  const std::optional<std::chrono::seconds> length = windowLength(window);
  if (!length) return true;
  const std::optional<ServerTime> at = alertTime(alert.timestamp, zone);
  if (!at) return true;
  return now - *at <= *length;  // a future alert has a negative age
}

bool alertPasses(const SecurityEventModel& alert, const AlertFilter& filter, ServerTime now,
                 const TimeZone& zone) {
  if (filter.blockingOnly && alert.severity >= 3) return false;
  if (filter.severity != "ALL" && std::to_string(alert.severity) != filter.severity) return false;
  if (!inTimeWindow(alert, filter.window, now, zone)) return false;
  return contains(alert.timestamp, filter.time) && contains(alert.signature, filter.signature) &&
         contains(alert.category, filter.category) &&
         contains(endpointText(alert.srcIp, alert.srcPort), filter.source) &&
         contains(endpointText(alert.dstIp, alert.dstPort), filter.destination) &&
         contains(alert.protocol, filter.protocol);
}

std::vector<std::size_t> shownAlerts(const std::vector<SecurityEventModel>& alerts,
                                     const AlertFilter& filter, ServerTime now,
                                     const TimeZone& zone) {
  std::vector<std::size_t> shown;
  shown.reserve(alerts.size());
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    if (alertPasses(alerts[i], filter, now, zone)) shown.push_back(i);
  }
  return shown;
}

bool filterActive(const AlertFilter& filter) {
  if (filter.blockingOnly || filter.window != "ALL" || filter.severity != "ALL") return true;
  for (const std::string* text : {&filter.time, &filter.signature, &filter.category, &filter.source,
                                  &filter.destination, &filter.protocol}) {
    if (!trimText(*text).empty()) return true;
  }
  return false;
}

std::optional<std::size_t> shownRowOf(const SecurityEventModel& selected,
                                      const std::vector<SecurityEventModel>& alerts,
                                      const std::vector<std::size_t>& shown) {
  for (std::size_t row = 0; row < shown.size(); ++row) {
    if (shown[row] < alerts.size() && alerts[shown[row]] == selected) return row;
  }
  return std::nullopt;
}

std::string alertCountText(std::size_t shown, std::size_t received, bool active,
                           std::string_view source) {
  if (active) {
    return std::to_string(shown) + " av " + std::to_string(received) + " larm (filtrerat)";
  }
  return std::to_string(received) + (source == kLiveSource ? " larm (realtidsström eve.json)"
                                                           : " larm (larmhistorik fast.log)");
}

// --- Texts of an alert -----------------------------------------------------------------

std::string endpointText(const std::string& address, std::int64_t port) {
  return address + ":" + std::to_string(port);
}

std::string endpointDetail(const std::string& address, std::int64_t port) {
  return port == 0 ? address : endpointText(address, port);
}

const char* severityWordKey(std::int64_t severity) {
  if (severity == 1) return "sec.hog";
  if (severity == 2) return "sec.medel";
  return "sec.lag";
}

bool blockingSeverity(std::int64_t severity) {
  return severity <= 2;
}

bool decoderAlert(const SecurityEventModel& alert) {
  return lowerText(alert.category).find("generic protocol command decode") != std::string::npos;
}

// --- The IDS settings card -------------------------------------------------------------

IDSConfigModel idsSectionOf(const ConfigModel& document) {
  return document.ids ? *document.ids : IDSConfigModel{};
}

IdsChoices settledChoices(const ConfigModel& document, IdsChoices current) {
  const IDSConfigModel section = idsSectionOf(document);
  if (current.interfaceDevice.empty() && !section.interfaceDevice.empty()) {
    current.interfaceDevice = section.interfaceDevice;
  }
  if (current.objectId.empty()) {
    if (!section.autoBlockObjectId.empty()) {
      current.objectId = section.autoBlockObjectId;
    } else {
      for (const ObjectModel& o : document.objects) {
        if (o.name == kAutoBlockObjectName) {
          current.objectId = o.id;
          break;
        }
      }
    }
  }
  if (!current.severity) {
    current.severity = section.autoBlockSeverity == 0 ? 2 : section.autoBlockSeverity;
  }
  return current;
}

std::vector<std::pair<std::string, std::string>> interfaceOptions(const ConfigModel& document) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const InterfaceModel& i : document.interfaces)
    out.emplace_back(i.device, i.device + " (" + i.zone + ")");
  return out;
}

std::vector<std::pair<std::string, std::string>> objectOptions(const ConfigModel& document) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ObjectModel& o : document.objects)
    out.emplace_back(o.id, o.name);
  return out;
}

bool hasInterface(const ConfigModel& document, const std::string& device) {
  return std::any_of(document.interfaces.begin(), document.interfaces.end(),
                     [&](const InterfaceModel& i) { return i.device == device; });
}

bool enableSwitchUsable(const ConfigModel& document, const IdsChoices& choices) {
  return hasInterface(document, choices.interfaceDevice) || idsSectionOf(document).enabled;
}

IDSConfigModel withEnabled(const IDSConfigModel& section, bool enabled, const IdsChoices& choices) {
  IDSConfigModel::Changes c;
  c.enabled = enabled;
  c.interfaceDevice = choices.interfaceDevice;
  return section.copyWith(c);
}

IDSConfigModel withAutoBlock(const IDSConfigModel& section, bool autoBlock,
                             const IdsChoices& choices) {
  IDSConfigModel::Changes c;
  c.autoBlock = autoBlock;
  c.autoBlockObjectId = choices.objectId;
  c.autoBlockSeverity = choices.severity.value_or(2);
  return section.copyWith(c);
}

IDSConfigModel withChoices(const IDSConfigModel& section, const IdsChoices& choices) {
  IDSConfigModel::Changes c;
  c.interfaceDevice = choices.interfaceDevice;
  c.autoBlockObjectId = choices.objectId;
  c.autoBlockSeverity = choices.severity.value_or(2);
  return section.copyWith(c);
}

ConfigModel documentWithIds(const ConfigModel& working, const std::optional<ConfigModel>& running,
                            const IDSConfigModel& section) {
  IDSConfigModel::Changes lists;
  const IDSConfigModel runningSection = running ? idsSectionOf(*running) : IDSConfigModel{};
  if (section.disabledSignatures.empty())
    lists.disabledSignatures = runningSection.disabledSignatures;
  if (section.disabledCategories.empty())
    lists.disabledCategories = runningSection.disabledCategories;
  ConfigModel::Changes changes;
  changes.ids = std::make_shared<const IDSConfigModel>(section.copyWith(lists));
  return working.copyWith(changes);
}

}  // namespace velmora
