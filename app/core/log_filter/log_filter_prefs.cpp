#include "app/core/log_filter/log_filter_prefs.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "app/core/services/preferences.h"

namespace velmora {
namespace {

const LogFilterPrefs::Value* find(const LogFilterPrefs::Map& map, std::string_view name) {
  const LogFilterPrefs::Value* found = nullptr;
  for (const auto& [key, value] : map) {
    if (key == name) found = &value;  // a later entry replaces an earlier one
  }
  return found;
}

// The first `max` characters of a UTF-8 text (whole characters, not bytes).
std::string firstCharacters(const std::string& text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == max) return text.substr(0, i);
    ++chars;
  }
  return text;
}

std::string textField(const LogFilterPrefs::Map& map, std::string_view name) {
  const auto* value = find(map, name);
  if (!value || !std::holds_alternative<std::string>(*value)) return "";
  return firstCharacters(std::get<std::string>(*value), LogFilterPrefs::kMaxTextLength);
}

std::string choiceField(const LogFilterPrefs::Map& map, std::string_view name,
                        std::initializer_list<std::string_view> allowed,
                        const std::string& fallback) {
  const auto* value = find(map, name);
  if (!value || !std::holds_alternative<std::string>(*value)) return fallback;
  const auto& text = std::get<std::string>(*value);
  if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) return fallback;
  return text;
}

constexpr std::string_view kHideDefaultDeny = "hideDefaultDeny";

}  // namespace

const LogFilterPrefs& LogFilterPrefs::defaults() {
  static const LogFilterPrefs value;
  return value;
}

LogFilterPrefs::Map LogFilterPrefs::toMap() const {
  return {
      {"expression", expression},
      {"ip", ip},
      {"mac", mac},
      {"name", name},
      {"directionField", directionField},
      {"trafficDirection", trafficDirection},
      {"action", action},
      {"ipVersion", ipVersion},
      {"window", window},
      {std::string(kHideDefaultDeny), hideDefaultDeny},
  };
}

LogFilterPrefs LogFilterPrefs::fromMap(const Map& map) {
  const LogFilterPrefs& d = defaults();
  LogFilterPrefs p;
  p.expression = textField(map, "expression");
  p.ip = textField(map, "ip");
  p.mac = textField(map, "mac");
  p.name = textField(map, "name");
  p.directionField = choiceField(map, "directionField", {"ANY", "FROM", "TO"}, d.directionField);
  p.trafficDirection =
      choiceField(map, "trafficDirection", {"ALL", "IN", "OUT", "INTERNAL"}, d.trafficDirection);
  p.action = choiceField(map, "action", {"ALL", "ACCEPT", "DENY"}, d.action);
  p.ipVersion = choiceField(map, "ipVersion", {"ALL", "IPV4", "IPV6"}, d.ipVersion);
  p.window = choiceField(map, "window", {"5m", "15m", "1h", "6h", "24h", "7d"}, d.window);
  const auto* hide = find(map, kHideDefaultDeny);
  p.hideDefaultDeny = hide && std::holds_alternative<bool>(*hide) && std::get<bool>(*hide);
  return p;
}

LogFilterPrefs LogFilterPrefs::load(const Preferences& prefs) {
  try {
    auto stored = prefs.getStringList(kPreferenceKey);
    if (!stored) return defaults();
    const Map fields = defaults().toMap();
    Map decoded;
    for (const auto& element : *stored) {
      std::size_t eq = element.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      std::string key = element.substr(0, eq);
      std::string value = element.substr(eq + 1);
      bool known = std::any_of(fields.begin(), fields.end(),
                               [&key](const auto& field) { return field.first == key; });
      if (!known) continue;
      if (key == kHideDefaultDeny) {
        decoded.emplace_back(std::move(key), value == "true");
      } else {
        decoded.emplace_back(std::move(key), std::move(value));
      }
    }
    return fromMap(decoded);
  } catch (...) {
    return defaults();
  }
}

void LogFilterPrefs::save(Preferences& prefs) const {
  try {
    if (isDefault()) {
      prefs.remove(kPreferenceKey);
      return;
    }
    std::vector<std::string> elements;
    for (const auto& [key, value] : toMap()) {
      if (std::holds_alternative<bool>(value)) {
        elements.push_back(key + "=" + (std::get<bool>(value) ? "true" : "false"));
      } else {
        elements.push_back(key + "=" + std::get<std::string>(value));
      }
    }
    prefs.setStringList(kPreferenceKey, elements);
  } catch (...) {
    // The settings are a convenience: a store that fails keeps the old ones.
  }
}

}  // namespace velmora
