#pragma once
// The settings page's rules without a display: which cards a session sees and in which
// order, and the updates card's reading of the agent's update check and retained versions.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmora {

// The cards of the settings page, top to bottom.
enum class SettingsCard {
  updates,
  language,
  timeZone,
  ntp,
  changePassword,
  users,
  configHistory,
  syslog,
  notifications,
  backup,
  factoryReset,
  theme,
  login,
};

// The cards a session sees, in page order: language, theme and login always; the change
// of one's own password whenever logged in; everything else only for an administrator.
std::vector<SettingsCard> visibleSettingsCards(bool loggedIn, bool admin);

// One component row of the update check ("agent" or "webui").
struct ComponentVersions {
  std::optional<std::string> current;
  std::optional<std::string> available;
  // Its "available" exists and differs from "current".
  bool updatable = false;
};

// The component `key` of an update check reply (values read as text).
ComponentVersions componentVersions(const nlohmann::json& check, const char* key);

// Firmware is offered when "update_available" is true or either component is updatable.
bool firmwareOffered(const nlohmann::json& check);

// The version the agent should run after an installation: the check's "agent"
// "available" as text, or none.
std::optional<std::string> upgradeTarget(const std::optional<nlohmann::json>& check);

// "Now: {current}{latest}" for a component ("—" when current is missing; the latest part
// only when there is an available version).
std::string nowLatestText(const std::optional<std::string>& current,
                          const std::optional<std::string>& available);

struct RetainedVersion {
  std::string version;     // "?" when missing
  std::string archivedAt;  // "" when missing
};

struct RetainedVersions {
  std::vector<RetainedVersion> versions;
  std::optional<std::string> current;
};

// The reply of the retained-versions query: "versions" (missing means none) and
// "current" (as text).
RetainedVersions readRetainedVersions(const nlohmann::json& reply);

// Following an agent restart: after `elapsed` (3, 6, ... seconds counted by polls) the
// poll is done when a version answered and it is the target (or there is none).
bool restartReached(const std::optional<std::string>& answered,
                    const std::optional<std::string>& target);
// The status line while waiting: installing (no answer) or waiting for the new version.
std::string restartProgressText(const std::optional<std::string>& answered, int elapsed);

// Polls are counted 3, 6, ... and given up after this count.
inline constexpr int kRestartPollStep = 3;
inline constexpr int kRestartPollLimit = 240;

}  // namespace velmora
