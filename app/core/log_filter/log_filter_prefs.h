#pragma once
// The firewall log view's filter settings, kept in the preferences store between runs
// under "log_filter_prefs_v1" as a list of "name=value" texts.

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

class Preferences;

struct LogFilterPrefs {
  // A field's value in toMap and fromMap: a text, or a flag for hideDefaultDeny.
  using Value = std::variant<std::string, bool>;
  // Field name to value, in field order. fromMap takes the last entry of a name.
  using Map = std::vector<std::pair<std::string, Value>>;

  static constexpr const char* kPreferenceKey = "log_filter_prefs_v1";
  // Text fields keep at most this many characters when loaded.
  static constexpr std::size_t kMaxTextLength = 512;

  std::string expression = "";
  std::string ip = "";
  std::string mac = "";
  std::string name = "";
  std::string directionField = "ANY";    // "ANY", "FROM", "TO"
  std::string trafficDirection = "ALL";  // "ALL", "IN", "OUT", "INTERNAL"
  std::string action = "ALL";            // "ALL", "ACCEPT", "DENY"
  std::string ipVersion = "IPV4";        // "ALL", "IPV4", "IPV6"
  std::string window = "15m";            // "5m", "15m", "1h", "6h", "24h", "7d"
  bool hideDefaultDeny = false;

  // The record with every field at its default.
  static const LogFilterPrefs& defaults();

  // The saved record; the defaults when nothing usable is stored or the store fails.
  static LogFilterPrefs load(const Preferences& prefs);
  // Stores this record, or removes the key when it is the default. Store failures are
  // ignored.
  void save(Preferences& prefs) const;

  // The ten fields in order.
  Map toMap() const;
  // A record from such a map: texts cut to 512 characters, unknown enumerated values
  // and anything of the wrong type replaced by the default.
  static LogFilterPrefs fromMap(const Map& map);

  bool isDefault() const { return *this == defaults(); }
  bool operator==(const LogFilterPrefs&) const = default;
};

}  // namespace velmora
