#pragma once
// The rules of the settings page's administration cards, without a display: the
// configuration history and the backup file, the user table and the rollback time-out,
// the time-zone search, the NTP networks and the syslog section, and the notification
// settings exchanged with the agent.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/models/config_model.h"

namespace velmora {

// A whole decimal integer, with an optional sign, after trimming; none for anything else
// (also when it does not fit into 64 bits).
std::optional<std::int64_t> parseSettingsInteger(std::string_view text);

// --- Configuration history and backups ---------------------------------------------------

struct HistoryEntry {
  std::optional<std::string> id;
  std::optional<std::string> revision;
  std::optional<std::string> archivedAt;
};

struct ConfigHistory {
  std::vector<HistoryEntry> entries;
  std::optional<std::int64_t> currentRevision;
};

// The history reply: "history" (missing means empty) and "current_revision" (a number
// taken as an integer). Members are read as text when present.
ConfigHistory readConfigHistory(const nlohmann::json& reply);

// "Rev {revision}" ("?" when missing).
std::string historyRevisionText(const HistoryEntry& entry);

// The suggested name of a backup made at local time `local`:
// velmora-backup_2025-03-09_0705.vlk.
std::string backupFileName(const std::tm& local);
inline constexpr const char* kBackupExtension = "vlk";

// A pasted or loaded backup as it is sent: without surrounding white space.
std::string restoreText(std::string_view text);

// Largest backup file the card reads (a backup is a few hundred kilobytes at most).
inline constexpr std::size_t kMaxBackupFileBytes = 64u * 1024u * 1024u;

// --- Users and the rollback time-out -------------------------------------------------

struct UserRecord {
  std::string id;
  std::string username;
  std::string role;
  bool isAdmin() const { return role == "admin"; }
};

// The user list as the agent sent it, in its order: "id", "username" and "role" read as
// text ("" when missing); entries that are not objects are left out.
std::vector<UserRecord> readUsers(const std::vector<nlohmann::json>& reply);

// The roles a new user can get, the first being the default.
inline constexpr const char* kUserRoles[] = {"viewer", "admin"};

inline constexpr std::int64_t kMinRollbackTimeout = 10;
inline constexpr std::int64_t kMaxRollbackTimeout = 600;

// The time-out field differs from the synchronised value: it holds an integer other
// than `synced` (a text that is no integer does not differ).
bool rollbackTimeoutDiffers(std::string_view field, std::optional<std::int64_t> synced);

// The time-out to store from the field: an integer from 10 to 600, or none.
std::optional<std::int64_t> rollbackTimeoutToSave(std::string_view field);

// The time-out a viewer sees: the running document's, else the candidate's, else 30.
std::int64_t shownRollbackTimeout(const std::optional<ConfigModel>& running,
                                  const std::optional<ConfigModel>& candidate);

// `document` with `seconds` as its rollback time-out.
ConfigModel withRollbackTimeout(const ConfigModel& document, std::int64_t seconds);

// --- Time zone, NTP and syslog -------------------------------------------------------

// The zones whose lower-case name contains the search text (trimmed, lower-case), in
// their order; all for an empty search text.
std::vector<std::string> filterTimeZones(const std::vector<std::string>& zones,
                                         std::string_view search);

// The configured and the server's zone differ (both set).
bool timeZonesDiffer(const std::string& configured, const std::string& server);

ConfigModel withTimeZone(const ConfigModel& document, const std::string& zone);

// The NTP section of a document (disabled, serving when unsynced, when it has none).
NTPConfigModel ntpOf(const ConfigModel& document);
ConfigModel withNtp(const ConfigModel& document, const NTPConfigModel& ntp);

// The networks that may ask the NTP server: the trimmed "ipv4" of every enabled interface
// outside the WAN zone (compared in capitals) that has one, in document order.
std::vector<std::string> ntpNetworks(const ConfigModel& document);

// The syslog section of a document (disabled, "", 514, "udp" when it has none).
SyslogConfigModel syslogOf(const ConfigModel& document);

// The port field read as an integer (trimmed); 514 when it is not one.
std::int64_t syslogPort(std::string_view field);

// The section a save stores: `enabled`, the host trimmed, the port field read, the
// protocol.
SyslogConfigModel syslogToSave(bool enabled, std::string_view host, std::string_view port,
                               const std::string& protocol);
ConfigModel withSyslog(const ConfigModel& document, const SyslogConfigModel& syslog);

// --- Notifications -------------------------------------------------------------------

// The notification card's fields.
struct NotificationForm {
  bool enabled = false;
  std::string smtpHost;
  std::string smtpPort = "587";
  std::string smtpUser;
  std::string smtpPass;
  std::string fromAddr;
  std::string toAddr;
  std::string security = "starttls";
  bool notifyServiceFailure = true;
  bool notifyAutoBlock = true;
  bool hasPassword = false;
};

// The form filled from the agent's reply; what it lacks keeps its initial value, the
// password field stays empty.
NotificationForm readNotifications(const nlohmann::json& reply);

// The settings object sent for saving and for a test, keys in a fixed order: texts
// trimmed (the password as typed), the port as an integer (587 when the field is not one).
nlohmann::ordered_json notificationSettings(const NotificationForm& form);

// The encryption choices: value and label.
struct NotificationSecurity {
  const char* value;
  const char* label;
};
inline constexpr NotificationSecurity kNotificationSecurities[] = {
    {"starttls", "STARTTLS (587)"}, {"tls", "SSL/TLS (465)"}, {"none", "Ingen (25)"}};

}  // namespace velmora
