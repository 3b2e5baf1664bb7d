// Reading the agent's replies for the settings page from any input: the configuration
// history, the user list and the notification settings. A result, never a crash; the
// notification settings read back from what the card sends are the same form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/views/settings/settings_cards_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  velmora::restoreText(text);
  velmora::parseSettingsInteger(text);
  velmora::syslogPort(text);
  velmora::rollbackTimeoutToSave(text);

  const auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return 0;
  const velmora::ConfigHistory history = velmora::readConfigHistory(json);
  for (const velmora::HistoryEntry& entry : history.entries) velmora::historyRevisionText(entry);
  if (json.is_array()) {
    velmora::readUsers(std::vector<nlohmann::json>(json.begin(), json.end()));
  }
  const velmora::NotificationForm form = velmora::readNotifications(json);
  const nlohmann::ordered_json sent = velmora::notificationSettings(form);
  const velmora::NotificationForm again =
      velmora::readNotifications(nlohmann::json::parse(sent.dump()));
  if (velmora::notificationSettings(again) != sent) std::abort();
  return 0;
}
