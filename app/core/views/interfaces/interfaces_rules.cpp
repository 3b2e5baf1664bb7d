#include "app/core/views/interfaces/interfaces_rules.h"

#include <algorithm>
#include <array>
#include <chrono>

#include <nlohmann/json.hpp>

#include "app/core/base/match_text.h"
#include "app/core/i18n/localization.h"
#include "app/core/views/interfaces/zone_rules.h"

namespace velmora {

namespace {

std::string textMember(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagMember(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

constexpr std::array<std::string_view, 11> kVirtualPrefixes{
    "wg", "tun", "tap", "docker", "veth", "br-", "virbr", "bond", "kube", "cni", "flannel"};

bool isVirtualDevice(std::string_view name) {
  return std::any_of(kVirtualPrefixes.begin(), kVirtualPrefixes.end(),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

std::string trimmedCopy(std::string_view text) {
  return std::string(trimText(text));
}

}  // namespace

std::string cidrAddress(std::string_view text) {
  return std::string(text.substr(0, text.find('/')));
}

std::string cidrNetmask(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) {
    return {};
  }
  const std::optional<std::int64_t> prefix = parseDecimal(text.substr(slash + 1));
  if (!prefix || *prefix > 32) return {};
  const std::uint32_t mask = prefixMask(static_cast<int>(*prefix));
  return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 0xff) + "." +
         std::to_string((mask >> 8) & 0xff) + "." + std::to_string(mask & 0xff);
}

bool isVlan(const InterfaceModel& ifc) {
  return ifc.vlanId > 0;
}

std::string interfaceLabel(const InterfaceModel& ifc) {
  return ifc.name.empty() ? ifc.device : ifc.name;
}

std::string interfaceTitle(const InterfaceModel& ifc) {
  std::string title = interfaceLabel(ifc);
  if (isVlan(ifc)) title += " [VLAN " + std::to_string(ifc.vlanId) + "]";
  return title;
}

std::string interfaceSubtitle(const InterfaceModel& ifc) {
  std::string type;
  if (ifc.addressType == "static") {
    type = trp("iface.static_ip_paren", {{"ip", ifc.ipv4}});
  } else {
    type = trp("iface.dhcp_client_paren", {{"ip", ifc.ipv4.empty() ? "" : " (" + ifc.ipv4 + ")"}});
  }
  return trp("iface.card_zone_type", {{"device", ifc.device}, {"zone", ifc.zone}, {"type", type}});
}

bool isWanCard(const InterfaceModel& ifc) {
  return ifc.zone == kReservedZone;
}

bool offersDhcpRenew(const InterfaceModel& ifc) {
  return ifc.addressType != "static" && ifc.enabled;
}

std::vector<std::string> splitCommaList(std::string_view text, bool keepEmpty) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string part = trimmedCopy(text.substr(start, comma - start));
    if (keepEmpty || !part.empty()) parts.push_back(std::move(part));
    start = comma + 1;
  }
  return parts;
}

std::string joinList(const ImmutableList<std::string>& items) {
  std::string out;
  bool first = true;
  for (const std::string& item : items) {
    if (!first) out += ", ";
    out += item;
    first = false;
  }
  return out;
}

// --- Network cards ------------------------------------------------------------------------

std::optional<DiscoveredCard> readDiscoveredCard(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  return DiscoveredCard{textMember(record, "name"), textMember(record, "mac"),
                        flagMember(record, "is_up"), flagMember(record, "is_loopback"),
                        flagMember(record, "is_vlan")};
}

std::vector<DiscoveredCard> offeredCards(const std::vector<nlohmann::json>& records,
                                         const ConfigModel& document) {
  std::vector<DiscoveredCard> cards;
  for (const nlohmann::json& record : records) {
    std::optional<DiscoveredCard> card = readDiscoveredCard(record);
    if (!card || card->name.empty() || card->isLoopback || card->isVlan) continue;
    if (isVirtualDevice(card->name)) continue;
    const bool configured =
        std::any_of(document.interfaces.begin(), document.interfaces.end(),
                    [&card](const InterfaceModel& ifc) { return ifc.device == card->name; });
    if (!configured) cards.push_back(std::move(*card));
  }
  return cards;
}

InterfaceModel interfaceForCard(const DiscoveredCard& card, WallTime now) {
  InterfaceModel ifc;
  ifc.id = idMadeAt("if_", now);
  ifc.name = "";
  ifc.device = card.name;
  ifc.parent = "";
  ifc.vlanId = 0;
  ifc.zone = "LAN";
  ifc.enabled = false;
  ifc.addressType = "dhcp";
  ifc.mtu = 1500;
  return ifc;
}

// --- The edit dialog --------------------------------------------------------------------------

InterfaceDraft draftOf(const InterfaceModel& ifc, const ConfigModel& document) {
  InterfaceDraft draft;
  draft.name = ifc.name;
  draft.addressType = ifc.addressType == "static" ? "static" : "dhcp";
  draft.ipv4 = ifc.ipv4;
  draft.gateway = ifc.gateway;
  draft.dnsServers = joinList(ifc.dnsServers);
  draft.macAddress = ifc.macAddress;
  if (isVlan(ifc)) {
    const std::vector<std::string> parents = parentChoices(document, ifc);
    const bool listed = std::find(parents.begin(), parents.end(), ifc.parent) != parents.end();
    draft.parent = listed ? ifc.parent : (parents.empty() ? std::string() : parents.front());
  } else {
    draft.parent = ifc.parent;
  }
  std::string zone;
  if (isHostMode(&document)) {
    zone = std::string(kHostZone);
  } else {
    zone = zoneKey(ifc.zone);
    if (zone.empty()) zone = "LAN";
  }
  if (isHostMode(&document) || zoneExistsInMenu(document, zone)) {
    draft.zoneChoice = zone;
  } else {
    draft.zoneChoice = std::string(kCustomZoneValue);
    draft.customZone = ifc.zone;
  }
  return draft;
}

std::vector<std::string> parentChoices(const ConfigModel& document, const InterfaceModel& vlan) {
  std::vector<std::string> devices;
  for (const InterfaceModel& ifc : document.interfaces) {
    if (!isVlan(ifc) && !ifc.device.empty()) devices.push_back(ifc.device);
  }
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  if (!vlan.parent.empty() &&
      std::find(devices.begin(), devices.end(), vlan.parent) == devices.end()) {
    devices.push_back(vlan.parent);
  }
  return devices;
}

ConfigModel savedInterface(const ConfigModel& document, std::size_t index,
                           const InterfaceDraft& draft, const std::string& customDescription) {
  if (index >= document.interfaces.size()) return document;
  const InterfaceModel& ifc = document.interfaces[index];
  const std::string zone = chosenZone(draft.zoneChoice, draft.customZone);
  const bool isStatic = draft.addressType == "static";
  InterfaceModel next = ifc.copyWith({
      .name = trimmedCopy(draft.name),
      .zone = zone,
      .addressType = isStatic ? "static" : "dhcp",
      .ipv4 = isStatic ? draft.ipv4 : std::string(),
      .gateway = draft.gateway,
      .dnsServers = ImmutableList<std::string>(splitCommaList(draft.dnsServers)),
      .macAddress = trimmedCopy(draft.macAddress),
  });
  if (isVlan(ifc)) {
    next = next.copyWith(
        {.device = draft.parent + "." + std::to_string(ifc.vlanId), .parent = draft.parent});
  }
  return document.copyWith({.interfaces = document.interfaces.with(index, std::move(next)),
                            .zones = zonesWith(document.zones, zone, customDescription)});
}

// --- The VLAN dialog --------------------------------------------------------------------------

std::int64_t parseVlanId(std::string_view text) {
  // A decimal integer with an optional sign; anything else (letters, blanks, an empty
  // field, a number too large for 64 bits) gives the default 10.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  const std::optional<std::int64_t> value = parseDecimal(digits);
  if (!value) return 10;
  return negative ? -*value : *value;
}

ConfigModel createdVlan(const ConfigModel& document, const VlanDraft& draft,
                        const std::string& customDescription) {
  const std::int64_t n = parseVlanId(draft.vlanId);
  const std::string zone = chosenZone(draft.zoneChoice, draft.customZone);
  InterfaceModel vlan;
  vlan.id = "vlan" + std::to_string(n);
  vlan.name = "";
  vlan.device = draft.parent + "." + std::to_string(n);
  vlan.parent = draft.parent;
  vlan.vlanId = n;
  vlan.zone = zone;
  vlan.enabled = true;
  vlan.addressType = "static";
  vlan.ipv4 = draft.ipv4;
  vlan.gateway = "";
  vlan.dnsServers = ImmutableList<std::string>(splitCommaList(draft.dnsServers));
  vlan.mtu = 1500;
  vlan.macAddress = "";
  return document.copyWith({.interfaces = document.interfaces.append(std::move(vlan)),
                            .zones = zonesWith(document.zones, zone, customDescription)});
}

// --- The DHCP scope dialog ----------------------------------------------------------------------

DhcpScopeDraft dhcpDraftOf(const InterfaceModel& ifc) {
  if (!ifc.dhcp)
    return {"192.168.10.100", "192.168.10.200", "192.168.10.1", "192.168.10.1, 1.1.1.1"};
  const DHCPConfigModel& scope = *ifc.dhcp;
  return {
      scope.rangeStart, scope.rangeEnd, scope.gateway,
      scope.dnsServers.empty() ? std::string("192.168.10.1, 1.1.1.1") : joinList(scope.dnsServers)};
}

InterfaceModel withDhcpScope(const InterfaceModel& ifc, const DhcpScopeDraft& draft) {
  DHCPConfigModel scope;
  scope.enabled = ifc.dhcp ? ifc.dhcp->enabled : true;
  scope.rangeStart = draft.rangeStart;
  scope.rangeEnd = draft.rangeEnd;
  scope.gateway = draft.gateway;
  scope.dnsServers = ImmutableList<std::string>(splitCommaList(draft.dnsServers, true));
  // A scope keeps the lease time it has (the dialog does not show it); a new one leases
  // for a day.
  scope.leaseTimeSec = ifc.dhcp ? ifc.dhcp->leaseTimeSec : 86400;
  if (ifc.dhcp) scope.reservations = ifc.dhcp->reservations;
  return ifc.copyWith({.dhcp = share(std::move(scope))});
}

InterfaceModel withDhcpEnabled(const InterfaceModel& ifc, bool enabled) {
  if (!ifc.dhcp) return ifc;
  return ifc.copyWith({.dhcp = share(ifc.dhcp->copyWith({.enabled = enabled}))});
}

}  // namespace velmora
