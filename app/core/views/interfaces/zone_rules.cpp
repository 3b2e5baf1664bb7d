#include "app/core/views/interfaces/zone_rules.h"

#include <algorithm>
#include <set>

#include <glib.h>

#include "app/core/base/match_text.h"
#include "app/core/i18n/localization.h"

namespace velmora {

namespace {

// The parts of a zone list: split at ",", trimmed, empty parts dropped.
std::vector<std::string> zoneParts(std::string_view list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string part(trimText(list.substr(start, comma - start)));
    if (!part.empty()) parts.push_back(std::move(part));
    start = comma + 1;
  }
  return parts;
}

std::string joinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

bool isBlank(std::string_view text) {
  return trimText(text).empty();
}

std::string labelled(const std::string& value, std::string_view description) {
  const std::string_view trimmedDescription = trimText(description);
  if (trimmedDescription.empty()) return value;
  return value + " (" + std::string(trimmedDescription) + ")";
}

// The rules with both zone fields passed through `rewrite`; a rule in which neither
// changed is shared unchanged.
template <class Rewrite>
ImmutableList<PolicyModel> rewriteZoneFields(const ImmutableList<PolicyModel>& rules,
                                             Rewrite rewrite) {
  auto elements = rules.sharedElements();
  bool changed = false;
  for (auto& rule : elements) {
    std::string source = rewrite(rule->sourceZone);
    std::string dest = rewrite(rule->destZone);
    if (source == rule->sourceZone && dest == rule->destZone) continue;
    rule = share(rule->copyWith({.sourceZone = std::move(source), .destZone = std::move(dest)}));
    changed = true;
  }
  return changed ? ImmutableList<PolicyModel>::fromShared(std::move(elements)) : rules;
}

}  // namespace

std::string zoneKey(std::string_view name) {
  const std::string_view trimmedName = trimText(name);
  if (trimmedName.empty()) return {};
  gchar* upper = g_utf8_strup(trimmedName.data(), static_cast<gssize>(trimmedName.size()));
  std::string key(upper);
  g_free(upper);
  return key;
}

bool isHostMode(const ConfigModel* document) {
  return document != nullptr && document->settings->isHostMode();
}

std::string defaultZone(bool hostMode) {
  return hostMode ? std::string(kHostZone) : "SERVERS";
}

std::vector<ZoneMenuItem> zoneMenuItems(const ConfigModel& document) {
  std::vector<ZoneMenuItem> items;
  const ZoneMenuItem custom{std::string(kCustomZoneValue),
                            std::string(tr("iface.skapa_ny_anpassad_zon")), true};
  if (isHostMode(&document)) {
    std::string description;
    for (const ZoneModel& zone : document.zones) {
      if (zoneKey(zone.name) == kHostZone) {
        description = zone.description;
        break;
      }
    }
    items.push_back({std::string(kHostZone), labelled(std::string(kHostZone), description)});
    return items;
  }
  auto find = [&items](const std::string& value) {
    return std::find_if(items.begin(), items.end(),
                        [&value](const ZoneMenuItem& item) { return item.value == value; });
  };
  for (const ZoneModel& zone : document.zones) {
    std::string value = zoneKey(zone.name);
    if (value.empty()) continue;
    std::string label = labelled(value, zone.description);
    if (auto at = find(value); at != items.end()) {
      at->label = std::move(label);
    } else {
      items.push_back({std::move(value), std::move(label)});
    }
  }
  for (const InterfaceModel& ifc : document.interfaces) {
    std::string value = zoneKey(ifc.zone);
    if (value.empty() || find(value) != items.end()) continue;
    items.push_back({value, value + " (Aktiv zon)"});
  }
  if (items.empty()) {
    items.push_back({"LAN", std::string(tr("iface.lan_internt"))});
    items.push_back({"WAN", std::string(tr("iface.wan_utsida"))});
  }
  items.push_back(custom);
  return items;
}

bool zoneExistsInMenu(const ConfigModel& document, std::string_view zone) {
  const std::string key = zoneKey(zone);
  if (key.empty()) return false;
  for (const ZoneModel& z : document.zones) {
    if (zoneKey(z.name) == key) return true;
  }
  for (const InterfaceModel& ifc : document.interfaces) {
    if (zoneKey(ifc.zone) == key) return true;
  }
  return false;
}

std::string chosenZone(std::string_view choice, std::string_view customText) {
  if (choice == kCustomZoneValue) return zoneKey(customText);
  return std::string(choice);
}

ImmutableList<ZoneModel> zonesWith(const ImmutableList<ZoneModel>& zones, const std::string& zone,
                                   const std::string& description) {
  if (zone.empty()) return zones;
  const std::string key = zoneKey(zone);
  for (const ZoneModel& z : zones) {
    if (zoneKey(z.name) == key) return zones;
  }
  return zones.append(ZoneModel{.name = zone, .description = description});
}

std::vector<std::string> allZoneNames(const ConfigModel& document) {
  std::set<std::string> names;
  for (const ZoneModel& zone : document.zones) {
    if (std::string key = zoneKey(zone.name); !key.empty()) names.insert(std::move(key));
  }
  for (const InterfaceModel& ifc : document.interfaces) {
    if (std::string key = zoneKey(ifc.zone); !key.empty()) names.insert(std::move(key));
  }
  return {names.begin(), names.end()};
}

std::size_t zoneUsageCount(const ConfigModel& document, std::string_view zone) {
  // The same normalised name as allZoneNames(): a zone stored as "Lan " is in use by the
  // interface that names it, so it cannot be deleted from under it.
  const std::string key = zoneKey(zone);
  return static_cast<std::size_t>(
      std::count_if(document.interfaces.begin(), document.interfaces.end(),
                    [&key](const InterfaceModel& ifc) { return zoneKey(ifc.zone) == key; }));
}

bool isReservedZone(std::string_view zone) {
  return zoneKey(zone) == kReservedZone;
}

bool canDeleteZone(const ConfigModel& document, std::string_view zone) {
  return !isReservedZone(zone) && zoneUsageCount(document, zone) == 0;
}

std::string replaceZonePart(std::string_view list, std::string_view oldKey,
                            std::string_view newName) {
  if (isBlank(list)) return std::string(list);
  const std::string key = zoneKey(oldKey);
  std::vector<std::string> parts = zoneParts(list);
  bool replaced = false;
  for (std::string& part : parts) {
    if (zoneKey(part) == key) {
      part = std::string(newName);
      replaced = true;
    }
  }
  return replaced ? joinParts(parts) : std::string(list);
}

std::string removeZonePart(std::string_view list, std::string_view zone) {
  if (isBlank(list)) return std::string(list);
  const std::string key = zoneKey(zone);
  std::vector<std::string> parts = zoneParts(list);
  const auto kept = std::remove_if(
      parts.begin(), parts.end(), [&key](const std::string& part) { return zoneKey(part) == key; });
  if (kept == parts.end()) return std::string(list);
  parts.erase(kept, parts.end());
  return parts.empty() ? std::string("ANY") : joinParts(parts);
}

ZoneRenameCheck checkZoneRename(std::string_view current, std::string_view typed) {
  const std::string next = zoneKey(typed);
  if (next.empty() || next == zoneKey(current)) return ZoneRenameCheck::unchanged;
  if (next == kReservedZone) return ZoneRenameCheck::reserved;
  // A rule's zone field "ANY" matches every zone, and a comma separates zones: a zone of
  // either name would silently change what the rules that name it match.
  if (next == "ANY" || next.find(',') != std::string::npos) return ZoneRenameCheck::invalid;
  return ZoneRenameCheck::rename;
}

ConfigModel renameZone(const ConfigModel& document, std::string_view oldName,
                       const std::string& newName, const std::string& description) {
  const std::string oldKey = zoneKey(oldName);
  std::vector<ZoneModel> zones;
  for (const ZoneModel& zone : document.zones) {
    zones.push_back(zoneKey(zone.name) == oldKey ? zone.copyWith({.name = newName}) : zone);
  }
  ImmutableList<ZoneModel> nextZones =
      zonesWith(ImmutableList<ZoneModel>(std::move(zones)), newName, description);

  auto interfaces = document.interfaces.sharedElements();
  for (auto& ifc : interfaces) {
    if (zoneKey(ifc->zone) == oldKey) ifc = share(ifc->copyWith({.zone = newName}));
  }
  ImmutableList<PolicyModel> policies =
      rewriteZoneFields(document.policies, [&oldKey, &newName](const std::string& list) {
        return replaceZonePart(list, oldKey, newName);
      });
  return document.copyWith(
      {.interfaces = ImmutableList<InterfaceModel>::fromShared(std::move(interfaces)),
       .zones = std::move(nextZones),
       .policies = std::move(policies)});
}

ConfigModel deleteZone(const ConfigModel& document, std::string_view zone) {
  const std::string key = zoneKey(zone);
  std::vector<ZoneModel> zones;
  for (const ZoneModel& z : document.zones) {
    if (zoneKey(z.name) != key) zones.push_back(z);
  }
  ImmutableList<PolicyModel> policies = rewriteZoneFields(
      document.policies, [&key](const std::string& list) { return removeZonePart(list, key); });
  return document.copyWith(
      {.zones = ImmutableList<ZoneModel>(std::move(zones)), .policies = std::move(policies)});
}

}  // namespace velmora
