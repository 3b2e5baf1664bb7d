#include "app/core/views/settings/settings_cards_rules.h"

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/core/base/match_text.h"
#include "app/core/models/record_codec.h"

namespace velmora {

namespace {

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return records::plainText(*it, "");
}

}  // namespace

std::optional<std::int64_t> parseSettingsInteger(std::string_view text) {
  std::string_view s = trimText(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  }
  std::int64_t value = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// --- History and backups ---------------------------------------------------------------

ConfigHistory readConfigHistory(const nlohmann::json& reply) {
  ConfigHistory history;
  if (!reply.is_object()) return history;
  if (auto current = reply.find("current_revision"); current != reply.end()) {
    if (current->is_number_integer()) {
      history.currentRevision = current->get<std::int64_t>();
    } else if (current->is_number_float()) {
      const double value = current->get<double>();
      if (value > -9.2e18 && value < 9.2e18) {
        history.currentRevision = static_cast<std::int64_t>(value);
      }
    } else if (current->is_string()) {
      history.currentRevision = parseSettingsInteger(current->get<std::string>());
    }
  }
  auto entries = reply.find("history");
  if (entries == reply.end() || !entries->is_array()) return history;
  for (const auto& entry : *entries) {
    history.entries.push_back(HistoryEntry{textMember(entry, "id"), textMember(entry, "revision"),
                                           textMember(entry, "archived_at")});
  }
  return history;
}

std::string historyRevisionText(const HistoryEntry& entry) {
  return entry.revision.value_or("?");
}

std::string backupFileName(const std::tm& local) {
  char text[64];
  std::snprintf(text, sizeof text, "velmora-backup_%04d-%02d-%02d_%02d%02d.%s",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                kBackupExtension);
  return text;
}

std::string restoreText(std::string_view text) {
  return std::string(trimText(text));
}

// --- Users and the rollback time-out ---------------------------------------------------

std::vector<UserRecord> readUsers(const std::vector<nlohmann::json>& reply) {
  std::vector<UserRecord> users;
  for (const auto& entry : reply) {
    if (!entry.is_object()) continue;
    users.push_back(UserRecord{textMember(entry, "id").value_or(""),
                               textMember(entry, "username").value_or(""),
                               textMember(entry, "role").value_or("")});
  }
  return users;
}

bool rollbackTimeoutDiffers(std::string_view field, std::optional<std::int64_t> synced) {
  const std::optional<std::int64_t> value = parseSettingsInteger(field);
  return value.has_value() && value != synced;
}

std::optional<std::int64_t> rollbackTimeoutToSave(std::string_view field) {
  const std::optional<std::int64_t> value = parseSettingsInteger(field);
  if (!value || *value < kMinRollbackTimeout || *value > kMaxRollbackTimeout) return std::nullopt;
  return value;
}

std::int64_t shownRollbackTimeout(const std::optional<ConfigModel>& running,
                                  const std::optional<ConfigModel>& candidate) {
  if (running) return running->settings->rollbackTimeoutSec;
  if (candidate) return candidate->settings->rollbackTimeoutSec;
  return 30;
}

ConfigModel withRollbackTimeout(const ConfigModel& document, std::int64_t seconds) {
  return document.copyWith(
      {.settings = share(document.settings->copyWith({.rollbackTimeoutSec = seconds}))});
}

// --- Time zone, NTP and syslog ---------------------------------------------------------

std::vector<std::string> filterTimeZones(const std::vector<std::string>& zones,
                                         std::string_view search) {
  const std::string needle = lowerText(trimText(search));
  if (needle.empty()) return zones;
  std::vector<std::string> shown;
  std::string lowered;
  for (const std::string& zone : zones) {
    lowerTextInto(zone, lowered);
    if (lowered.find(needle) != std::string::npos) shown.push_back(zone);
  }
  return shown;
}

bool timeZonesDiffer(const std::string& configured, const std::string& server) {
  return !configured.empty() && !server.empty() && configured != server;
}

ConfigModel withTimeZone(const ConfigModel& document, const std::string& zone) {
  return document.copyWith({.settings = share(document.settings->copyWith({.timezone = zone}))});
}

NTPConfigModel ntpOf(const ConfigModel& document) {
  return document.ntp ? *document.ntp : NTPConfigModel{};
}

ConfigModel withNtp(const ConfigModel& document, const NTPConfigModel& ntp) {
  return document.copyWith({.ntp = share(ntp)});
}

std::vector<std::string> ntpNetworks(const ConfigModel& document) {
  std::vector<std::string> networks;
  for (const InterfaceModel& ifc : document.interfaces) {
    if (!ifc.enabled || upperAscii(ifc.zone) == "WAN") continue;
    const std::string_view address = trimText(ifc.ipv4);
    if (!address.empty()) networks.emplace_back(address);
  }
  return networks;
}

SyslogConfigModel syslogOf(const ConfigModel& document) {
  return document.syslog ? *document.syslog : SyslogConfigModel{};
}

std::int64_t syslogPort(std::string_view field) {
  return parseSettingsInteger(field).value_or(514);
}

SyslogConfigModel syslogToSave(bool enabled, std::string_view host, std::string_view port,
                               const std::string& protocol) {
  SyslogConfigModel syslog;
  syslog.enabled = enabled;
  syslog.host = std::string(trimText(host));
  syslog.port = syslogPort(port);
  syslog.protocol = protocol;
  return syslog;
}

ConfigModel withSyslog(const ConfigModel& document, const SyslogConfigModel& syslog) {
  return document.copyWith({.syslog = share(syslog)});
}

// --- Notifications ---------------------------------------------------------------------

NotificationForm readNotifications(const nlohmann::json& reply) {
  NotificationForm form;
  if (!reply.is_object()) return form;
  auto flag = [&](const char* key) -> std::optional<bool> {
    auto it = reply.find(key);
    if (it == reply.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  form.enabled = flag("enabled") == true;
  form.smtpHost = textMember(reply, "smtp_host").value_or("");
  form.smtpPort = textMember(reply, "smtp_port").value_or("587");
  form.smtpUser = textMember(reply, "smtp_user").value_or("");
  form.fromAddr = textMember(reply, "from_addr").value_or("");
  form.toAddr = textMember(reply, "to_addr").value_or("");
  form.security = textMember(reply, "security").value_or("starttls");
  form.notifyServiceFailure = flag("notify_service_failure") != false;
  form.notifyAutoBlock = flag("notify_auto_block") != false;
  form.hasPassword = flag("has_password") == true;
  return form;
}

nlohmann::ordered_json notificationSettings(const NotificationForm& form) {
  nlohmann::ordered_json settings;
  settings["enabled"] = form.enabled;
  settings["smtp_host"] = std::string(trimText(form.smtpHost));
  settings["smtp_port"] = parseSettingsInteger(form.smtpPort).value_or(587);
  settings["smtp_user"] = std::string(trimText(form.smtpUser));
  settings["smtp_pass"] = form.smtpPass;
  settings["from_addr"] = std::string(trimText(form.fromAddr));
  settings["to_addr"] = std::string(trimText(form.toAddr));
  settings["security"] = form.security;
  settings["notify_service_failure"] = form.notifyServiceFailure;
  settings["notify_auto_block"] = form.notifyAutoBlock;
  return settings;
}

}  // namespace velmora
