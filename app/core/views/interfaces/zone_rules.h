#pragma once
// Zones without a display: the zone menu of the interface dialogs (and of any editor that
// lets the administrator pick a zone), the zone names in use, and the rewrites that rename
// or delete a zone across the zone list, the interfaces and both zone fields of every
// rule.
//
// Zone names are compared by one normalised form, zoneKey(): trimmed and upper-cased.
// Every name these rules write is upper-case. A rule's zone field is a comma-separated
// list of zone names, or "ANY".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/models/config_model.h"

namespace velmora {

// The value of the zone menu's last entry: a new zone name typed by the user.
inline constexpr std::string_view kCustomZoneValue = "CUSTOM";
// The zone of the outside: never renamed, deleted or chosen as a new name.
inline constexpr std::string_view kReservedZone = "WAN";
// The only zone of an appliance in host mode.
inline constexpr std::string_view kHostZone = "HOST";

// `name` trimmed and upper-cased (Unicode upper case: "kameror" and "Lan " give
// "KAMEROR" and "LAN").
std::string zoneKey(std::string_view name);

// True when the document's "settings.mode" is "host"; false without a document.
bool isHostMode(const ConfigModel* document);
// The zone a new VLAN starts in: "HOST" in host mode, else "SERVERS".
std::string defaultZone(bool hostMode);

struct ZoneMenuItem {
  std::string value;  // the zone name stored when chosen; kCustomZoneValue for the last
  std::string label;
  bool custom = false;  // the "+ Create new / Custom zone..." entry
};

// The zone menu: in host mode only "HOST"; otherwise every zone of the document (a later
// entry of the same name replaces the label in the first one's place), then the zones
// that only interfaces name ("(Aktiv zon)"), LAN and WAN when nothing else is known, and
// last the custom entry. Labels come from the current display language.
std::vector<ZoneMenuItem> zoneMenuItems(const ConfigModel& document);
// Whether a zone of the document or an interface's zone has this name (the LAN/WAN
// fallback of an empty menu does not count).
bool zoneExistsInMenu(const ConfigModel& document, std::string_view zone);

// The zone a dialog stores: the typed name (trimmed, upper-cased) when the choice is the
// custom entry, else the choice.
std::string chosenZone(std::string_view choice, std::string_view customText);
// `zones` with an entry {zone, description} appended when `zone` is not empty and no
// zone has that name yet.
ImmutableList<ZoneModel> zonesWith(const ImmutableList<ZoneModel>& zones, const std::string& zone,
                                   const std::string& description);

// Every zone name in use (zones and interfaces), normalised, blank ones skipped, sorted by
// character code.
std::vector<std::string> allZoneNames(const ConfigModel& document);
// The number of interfaces in `zone`, compared by the same normalised name.
std::size_t zoneUsageCount(const ConfigModel& document, std::string_view zone);
// Whether the zone list offers renaming / deleting `zone` (reserved name, interfaces).
bool isReservedZone(std::string_view zone);
bool canDeleteZone(const ConfigModel& document, std::string_view zone);

// A rule's zone list with every part named `oldKey` (normalised) replaced by `newName`,
// joined with ", "; the text unchanged (spacing included) when no part matched.
std::string replaceZonePart(std::string_view list, std::string_view oldKey,
                            std::string_view newName);
// A rule's zone list without the parts named `zone`; "ANY" when none remain; the text
// unchanged when nothing was removed.
std::string removeZonePart(std::string_view list, std::string_view zone);

// What "Save" of the rename dialog does with the typed text.
enum class ZoneRenameCheck {
  rename,     // go ahead with zoneKey(typed)
  unchanged,  // empty, or the current name: nothing happens
  reserved,   // "WAN": refused with "The name WAN is reserved."
  invalid,    // "ANY" or a name holding a comma: it would change what rules match
};
ZoneRenameCheck checkZoneRename(std::string_view current, std::string_view typed);

// The document with zone `oldName` renamed to `newName` in the zones (an entry
// {newName, `description`} added when none has that name), the interfaces and both zone
// fields of every rule. Rules and interfaces that do not name it are shared unchanged.
ConfigModel renameZone(const ConfigModel& document, std::string_view oldName,
                       const std::string& newName, const std::string& description);
// The document without zone `zone` in the zones and the rules (a rule left without zones
// gets "ANY"); the interfaces are not touched.
ConfigModel deleteZone(const ConfigModel& document, std::string_view zone);

}  // namespace velmora
