#pragma once
// The security events view's rules, without a display: what a poll asks for and the order
// its answer is shown in, the time window, severity and text filters, the count line, the
// texts of an alert, and the IDS settings card (its choices, when its switch is usable, and
// the document each save stores).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/models/config_model.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/format/time_format.h"

namespace velmora {

// --- Polls -----------------------------------------------------------------------------

inline constexpr const char* kLiveSource = "live";
inline constexpr const char* kHistorySource = "history";

// What the view filters on. Window: "ALL", "15m", "1h", "6h", "24h" or "7d"; severity:
// "ALL", "1", "2" or "3".
struct AlertFilter {
  std::string window = "ALL";
  std::string severity = "ALL";
  bool blockingOnly = false;
  std::string time;
  std::string signature;
  std::string category;
  std::string source;
  std::string destination;
  std::string protocol;
  bool operator==(const AlertFilter&) const = default;
};

// How many alerts a poll asks for: 1000 live, 2000 from the history.
std::int64_t alertLimit(std::string_view source);
// The severity a poll sends: "blocking" with blocking-only on, else the setting, or ""
// for "ALL".
std::string requestedSeverity(const AlertFilter& filter);
// An answer in display order: the newest first for the live stream (the agent sends it
// oldest first), as sent for the history.
std::vector<SecurityEventModel> displayOrder(std::vector<SecurityEventModel> answer,
                                             std::string_view source);

// --- Filtering -------------------------------------------------------------------------

// The window's length; none for "ALL" and for any other text.
std::optional<std::chrono::seconds> windowLength(std::string_view window);

// An alert's time stamp read as a point in time: ISO 8601 (a trailing offset such as
// +0100 read as +01:00) when it holds both "-" and "T", else the history's form
// month/day/year-hour:minute:second.fraction in `zone` (unreadable month or day count as
// 1, an unreadable year as 2026, unreadable time parts as 0); none for anything else and
// for texts shorter than 19 characters.
std::optional<ServerTime> alertTime(std::string_view timestamp, const TimeZone& zone);

// True when the alert lies within the window before `now`, or its time cannot be read,
// or it is dated in the future; always for "ALL".
bool inTimeWindow(const SecurityEventModel& alert, std::string_view window, ServerTime now,
                  const TimeZone& zone);

// The filter's tests one after another: blocking-only drops severity 3 and above, a
// severity other than "ALL" keeps that severity, the time window, then each non-blank text
// (trimmed, compared lower-cased) contained in its field: time stamp, signature, category,
// "address:port" of the source and of the destination, protocol.
bool alertPasses(const SecurityEventModel& alert, const AlertFilter& filter, ServerTime now,
                 const TimeZone& zone);
// The indices of the alerts that pass, in order.
std::vector<std::size_t> shownAlerts(const std::vector<SecurityEventModel>& alerts,
                                     const AlertFilter& filter, ServerTime now,
                                     const TimeZone& zone);

// Where `selected` stands among the alerts shown after a poll: the first shown alert
// equal to it, or none when it is gone. A new alert arriving on top moves the rows; the
// selection stays on the same alert.
std::optional<std::size_t> shownRowOf(const SecurityEventModel& selected,
                                      const std::vector<SecurityEventModel>& alerts,
                                      const std::vector<std::size_t>& shown);

// True when anything filters: blocking-only, a window or severity other than "ALL", or a
// non-blank text.
bool filterActive(const AlertFilter& filter);

// The count over the table (fixed Swedish texts): "<shown> av <received> larm
// (filtrerat)" while a filter is active, else "<received> larm (realtidsström eve.json)"
// live or "<received> larm (larmhistorik fast.log)" for the history.
std::string alertCountText(std::size_t shown, std::size_t received, bool active,
                           std::string_view source);

// --- Texts of an alert -----------------------------------------------------------------

// A table cell's address: the address, ":" and the port (0 included).
std::string endpointText(const std::string& address, std::int64_t port);
// A detail row's address: the port only when it is not 0.
std::string endpointDetail(const std::string& address, std::int64_t port);
// "sec.hog" for 1, "sec.medel" for 2, "sec.lag" for any other severity.
const char* severityWordKey(std::int64_t severity);
// True for severities 1 and 2, which show the blocking shield.
bool blockingSeverity(std::int64_t severity);
// True when the lower-cased category holds "generic protocol command decode".
bool decoderAlert(const SecurityEventModel& alert);

// --- The IDS settings card -------------------------------------------------------------

// The document's IDS section, or the defaults when it has none.
IDSConfigModel idsSectionOf(const ConfigModel& document);

// The card's three choices.
struct IdsChoices {
  std::string interfaceDevice;
  std::string objectId;
  std::optional<std::int64_t> severity;  // none until first settled
  bool operator==(const IdsChoices&) const = default;
};

inline constexpr const char* kAutoBlockObjectName = "IPS - Auto block";

// The choices once the card is built from `document`: an empty interface takes the
// section's; an empty object takes the section's, else the first object named exactly
// "IPS - Auto block"; an unset severity takes the section's, 2 for 0. What was chosen
// stays.
IdsChoices settledChoices(const ConfigModel& document, IdsChoices current);

// The interfaces the card offers: (device, "device (zone)"), in document order.
std::vector<std::pair<std::string, std::string>> interfaceOptions(const ConfigModel& document);
// The objects the card offers: (id, name), in document order.
std::vector<std::pair<std::string, std::string>> objectOptions(const ConfigModel& document);
// True when `device` names an interface of the document.
bool hasInterface(const ConfigModel& document, const std::string& device);
// The enable switch works when the chosen interface is one of the document's, or while
// the engine is enabled (so it can always be turned off).
bool enableSwitchUsable(const ConfigModel& document, const IdsChoices& choices);

// What each save changes in the section.
IDSConfigModel withEnabled(const IDSConfigModel& section, bool enabled, const IdsChoices& choices);
IDSConfigModel withAutoBlock(const IDSConfigModel& section, bool autoBlock,
                             const IdsChoices& choices);
IDSConfigModel withChoices(const IDSConfigModel& section, const IdsChoices& choices);

// The document to store: `working` with `section`, whose empty signature (and category)
// list is replaced by the running document's, or stays empty without one.
ConfigModel documentWithIds(const ConfigModel& working, const std::optional<ConfigModel>& running,
                            const IDSConfigModel& section);

}  // namespace velmora
