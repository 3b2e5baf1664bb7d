#pragma once
// The interface editor's rules, without any display: address texts, the network cards
// the appliance reports but the document does not hold, and what the edit, VLAN and DHCP
// scope dialogs store. Nothing typed is judged here: addresses, gateways, MAC addresses
// and zone names are stored as entered (names trimmed), and the agent judges them when it
// stores or applies the candidate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"

namespace velmora {

// The part of an address/prefix text before the first "/" (all of it without one).
std::string cidrAddress(std::string_view text);
// The dotted netmask of the prefix of "a.b.c.d/n" (0 to 32); "" for anything else.
std::string cidrNetmask(std::string_view text);

bool isVlan(const InterfaceModel& ifc);
// The name, or the device when the name is empty.
std::string interfaceLabel(const InterfaceModel& ifc);
// The card's title: the label, for a VLAN followed by " [VLAN n]".
std::string interfaceTitle(const InterfaceModel& ifc);
// "Card: …  |  Zone: …  |  Type: …" in the current display language.
std::string interfaceSubtitle(const InterfaceModel& ifc);
// Drawn as the outside: the stored zone is exactly "WAN".
bool isWanCard(const InterfaceModel& ifc);
// The renew button is offered: a DHCP client that is switched on.
bool offersDhcpRenew(const InterfaceModel& ifc);

// A text split at ",", each part trimmed; empty parts dropped unless `keepEmpty`.
std::vector<std::string> splitCommaList(std::string_view text, bool keepEmpty = false);
// The items joined with ", ", a separator between every two of them, empty items too.
std::string joinList(const ImmutableList<std::string>& items);

// --- Network cards the appliance reports -----------------------------------------------

struct DiscoveredCard {
  std::string name{};
  std::string mac{};
  bool isUp = false;
  bool isLoopback = false;
  bool isVlan = false;
};

// One record of the agent's card list: missing, null or mistyped members read as ""
// and false; none when the record is not an object.
std::optional<DiscoveredCard> readDiscoveredCard(const nlohmann::json& record);
// The cards worth offering, in the agent's order: named, not loopback, not VLAN, not a
// virtual device (wg, tun, tap, docker, veth, br-, virbr, bond, kube, cni, flannel) and
// not already some interface's device.
std::vector<DiscoveredCard> offeredCards(const std::vector<nlohmann::json>& records,
                                         const ConfigModel& document);
// The interface "Add" appends: "if_" and the time in milliseconds, disabled, zone LAN,
// DHCP client, MTU 1500.
InterfaceModel interfaceForCard(const DiscoveredCard& card, WallTime now);

// --- The edit dialog -------------------------------------------------------------------

struct InterfaceDraft {
  std::string name;
  std::string parent;       // a VLAN's parent card
  std::string addressType;  // "static" or "dhcp"
  std::string ipv4;
  std::string gateway;
  std::string dnsServers;  // comma-separated
  std::string macAddress;
  std::string zoneChoice;  // a menu value, or kCustomZoneValue
  std::string customZone;
};

// The dialog's fields as they open for `ifc`.
InterfaceDraft draftOf(const InterfaceModel& ifc, const ConfigModel& document);
// The parent cards a VLAN may move to: the devices of the plain cards (sorted, without
// duplicates), then its current parent when that is not among them.
std::vector<std::string> parentChoices(const ConfigModel& document, const InterfaceModel& vlan);
// The document after "Save Changes" for the interface at `index`: the interface rebuilt
// from the draft and, for a new zone, the zone list with {zone, `customDescription`}.
ConfigModel savedInterface(const ConfigModel& document, std::size_t index,
                           const InterfaceDraft& draft, const std::string& customDescription);

// --- The VLAN dialog -------------------------------------------------------------------

struct VlanDraft {
  std::string parent = "ens19";
  std::string vlanId = "10";
  std::string zoneChoice;  // defaultZone() when the dialog opens
  std::string customZone;
  std::string ipv4 = "192.168.10.1/24";
  std::string dnsServers = "1.1.1.1, 8.8.8.8";
};

// The VLAN number typed: a decimal integer, 10 when it does not parse.
std::int64_t parseVlanId(std::string_view text);
// The document after "Create VLAN": the VLAN appended ("vlan" and its number, device
// parent.n, static, switched on) and a new zone added like the edit dialog does.
ConfigModel createdVlan(const ConfigModel& document, const VlanDraft& draft,
                        const std::string& customDescription);

// --- The DHCP scope dialog ---------------------------------------------------------------

struct DhcpScopeDraft {
  std::string rangeStart;
  std::string rangeEnd;
  std::string gateway;
  std::string dnsServers;
};

DhcpScopeDraft dhcpDraftOf(const InterfaceModel& ifc);
// The interface with its scope replaced: the texts as typed (DNS parts trimmed, empty
// parts kept); the switch, the lease time and the reservations kept (a new scope: on,
// 86400 s, none).
InterfaceModel withDhcpScope(const InterfaceModel& ifc, const DhcpScopeDraft& draft);
// The interface with only its scope's switch changed (itself when it has no scope).
InterfaceModel withDhcpEnabled(const InterfaceModel& ifc, bool enabled);

}  // namespace velmora
