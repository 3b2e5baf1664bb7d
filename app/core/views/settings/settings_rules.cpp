#include "app/core/views/settings/settings_rules.h"

#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/models/record_codec.h"

namespace velmora {

namespace {

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return records::plainText(*it, "null");
}

}  // namespace

std::vector<SettingsCard> visibleSettingsCards(bool loggedIn, bool admin) {
  const bool administrator = loggedIn && admin;
  std::vector<SettingsCard> cards;
  if (administrator) cards.push_back(SettingsCard::updates);
  cards.push_back(SettingsCard::language);
  if (administrator) {
    cards.push_back(SettingsCard::timeZone);
    cards.push_back(SettingsCard::ntp);
  }
  if (loggedIn) cards.push_back(SettingsCard::changePassword);
  if (administrator) {
    for (SettingsCard card :
         {SettingsCard::users, SettingsCard::configHistory, SettingsCard::syslog,
          SettingsCard::notifications, SettingsCard::backup, SettingsCard::factoryReset}) {
      cards.push_back(card);
    }
  }
  cards.push_back(SettingsCard::theme);
  cards.push_back(SettingsCard::login);
  return cards;
}

ComponentVersions componentVersions(const nlohmann::json& check, const char* key) {
  ComponentVersions versions;
  if (!check.is_object()) return versions;
  auto component = check.find(key);
  if (component == check.end() || !component->is_object()) return versions;
  versions.current = textMember(*component, "current");
  versions.available = textMember(*component, "available");
  versions.updatable = versions.available.has_value() && versions.available != versions.current;
  return versions;
}

bool firmwareOffered(const nlohmann::json& check) {
  if (!check.is_object()) return false;
  auto flag = check.find("update_available");
  if (flag != check.end() && flag->is_boolean() && flag->get<bool>()) return true;
  return componentVersions(check, "agent").updatable || componentVersions(check, "webui").updatable;
}

std::optional<std::string> upgradeTarget(const std::optional<nlohmann::json>& check) {
  if (!check) return std::nullopt;
  return componentVersions(*check, "agent").available;
}

std::string nowLatestText(const std::optional<std::string>& current,
                          const std::optional<std::string>& available) {
  const std::string latest =
      available ? trp("settings.latest_suffix", {{"available", *available}}) : std::string();
  return trp("settings.now_latest", {{"current", current.value_or("—")}, {"latest", latest}});
}

RetainedVersions readRetainedVersions(const nlohmann::json& reply) {
  RetainedVersions result;
  if (!reply.is_object()) return result;
  result.current = textMember(reply, "current");
  auto versions = reply.find("versions");
  if (versions == reply.end() || !versions->is_array()) return result;
  for (const auto& entry : *versions) {
    RetainedVersion version{"?", ""};
    if (entry.is_object()) {
      if (auto v = entry.find("version"); v != entry.end() && !v->is_null()) {
        version.version = records::plainText(*v, "?");
      }
      if (auto at = entry.find("archived_at"); at != entry.end() && at->is_string()) {
        version.archivedAt = at->get<std::string>();
      }
    }
    result.versions.push_back(std::move(version));
  }
  return result;
}

bool restartReached(const std::optional<std::string>& answered,
                    const std::optional<std::string>& target) {
  return answered.has_value() && (!target || *answered == *target);
}

std::string restartProgressText(const std::optional<std::string>& answered, int elapsed) {
  const std::string seconds = std::to_string(elapsed);
  if (!answered) return trp("settings.upgrading_installing", {{"s", seconds}});
  return trp("settings.upgrading_waiting", {{"ver", *answered}, {"s", seconds}});
}

}  // namespace velmora
