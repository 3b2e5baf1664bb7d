#pragma once
// The rule editor's rules, without any display: reading typed addresses, the service
// presets, the address picker's selection, the port-forward fields, and the rule and
// address objects a save writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"

namespace velmora {

// ---- Addresses ------------------------------------------------------------------------

// A typed address: an IPv4 dotted quad (each part 0..255) or an IPv6 address as the
// system's parser reads it, with an optional prefix length (0..32 or 0..128).
struct TypedAddress {
  bool v6 = false;
  std::optional<int> prefix;
};
std::optional<TypedAddress> parseTypedAddress(std::string_view text);

// The zone choices every rule offers and recognises.
inline constexpr std::string_view kFixedZones[] = {"ANY", "Any-External (WAN)",
                                                   "Any-Trusted (LAN)"};

// The picker's choices: the fixed zones, then the names of the document's zones and
// objects without duplicates (and without the fixed ones), sorted case-insensitively.
std::vector<std::string> pickerChoices(const ConfigModel& document);
// The choices containing the trimmed search text, case-insensitively.
std::vector<std::string> filteredChoices(const std::vector<std::string>& choices,
                                         std::string_view search);
// The selection with `entry` (trimmed) added at the end; unchanged when it is blank or
// already there.
std::vector<std::string> withEntry(std::vector<std::string> selection, std::string_view entry);

// ---- Services -------------------------------------------------------------------------

inline constexpr std::string_view kServicePresets[] = {"ANY", "HTTP", "HTTPS", "SSH",
                                                       "DNS", "RDP",  "ICMP",  "CUSTOM"};
// The translation key of a preset's dropdown entry.
std::string_view servicePresetKey(std::string_view preset);
// The preset a stored service shows as: itself when it is one, else "CUSTOM".
std::string presetOfService(std::string_view service);
// The service a save writes: the trimmed custom text when not blank, else "ANY" for
// "CUSTOM", else the preset.
std::string serviceOf(std::string_view preset, std::string_view customText);

// ---- Port forwards --------------------------------------------------------------------

// A port field's number: the trimmed text as a decimal integer, else `fallback`.
std::int64_t portOrDefault(std::string_view text, std::int64_t fallback = 443);

// The fields of the port-forwarding dialog, with their initial texts.
struct PortForwardDraft {
  std::string name = "Web Server HTTPS Forward";
  std::string wanPort = "443";
  std::string internalIp = "192.168.10.10";
  std::string internalPort = "443";
  std::string protocol = "tcp";
};

// The rule the port-forwarding dialog appends: "dnat_" and the time in milliseconds,
// WAN to LAN, the service the protocol upper-cased, ports 443 where a text is no number.
PolicyModel portForwardRule(const PortForwardDraft& draft, WallTime now);

// ---- Schedule -------------------------------------------------------------------------

// The days of the week as stored, Monday first, with the keys of their chips.
struct Weekday {
  std::string_view name;
  std::string_view key;
};
inline constexpr Weekday kWeekdays[] = {{"Monday", "pol.day_mon"},    {"Tuesday", "pol.day_tue"},
                                        {"Wednesday", "pol.day_wed"}, {"Thursday", "pol.day_thu"},
                                        {"Friday", "pol.day_fri"},    {"Saturday", "pol.day_sat"},
                                        {"Sunday", "pol.day_sun"}};
// The day set after pressing the chip of `day`: taken out when it is in, else added at
// the end (the set keeps the order in which days were added).
std::vector<std::string> toggledDay(std::vector<std::string> days, std::string_view day);

// ---- Saving ---------------------------------------------------------------------------

struct EditorDraft {
  std::string name;
  bool enabled = true;
  std::string action = "accept";
  std::vector<std::string> source{"LAN"};
  std::vector<std::string> destination{"ANY"};
  bool local = false;
  std::string servicePreset = "ANY";
  std::string customService;
  bool scheduleOn = false;
  std::vector<std::string> days{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
  std::string startTime = "08:00";
  std::string endTime = "17:00";
  std::string wanPort = "443";
  std::string internalIp = "192.168.10.10";
  std::string internalPort = "443";
  std::string protocol = "tcp";
};

// The draft of an existing rule (or of a new one, when `policy` is null; its name the
// text of "pol.ny_brandvaggsregel").
EditorDraft editorDraftOf(const PolicyModel* policy, const ConfigModel& document);

// A save refused because a side names more than one object.
struct MultipleObjects {
  bool source = true;  // else the destination
  std::vector<std::string> names;
};

// What a save writes: the rule and the address objects made for typed addresses.
struct EditorSave {
  PolicyModel policy;
  std::vector<ObjectModel> newObjects;
};

// The rule a save writes, or the side naming several objects. `existing` is the edited
// rule (null for a new one).
std::variant<EditorSave, MultipleObjects> saveDraft(const EditorDraft& draft,
                                                    const PolicyModel* existing,
                                                    const ConfigModel& document, WallTime now);

// The document after a save: the rule replaced at `index` (or appended) and the new
// objects after the old ones.
ConfigModel withSavedRule(const ConfigModel& document, std::optional<std::size_t> index,
                          const EditorSave& save);

}  // namespace velmora
