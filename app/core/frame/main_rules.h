#pragma once
// What the main screen shows, worked out from the session state without any widget: the
// destinations of the navigation, the WAN address of the header chip, the texts of the
// degraded-components and failed-services banners and the firewall version chip.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/services/transfer_progress.h"

namespace velmora {

struct ConfigModel;

// The views the navigation leads to. `deviceDashboard` is reached through the logo
// button, not through the destination list.
enum class DestinationView {
  dashboard,
  tacticalHud,
  interfaces,
  policies,
  objects,
  staticRoutes,
  sniRoutes,
  vpn,
  dns,
  dnsDevices,
  dhcp,
  firewallLog,
  securityEvents,
  idsRules,
  services,
  networkHealth,
  tools,
  settings,
  deviceDashboard,
};

struct Destination {
  DestinationView view;
  std::string_view labelKey;  // translation key of the label ("nav.dashboard")
  bool inHostMode;            // still offered when the firewall runs in host mode

  bool operator==(const Destination&) const = default;
};

// Every destination in navigation order.
std::span<const Destination> allDestinations();

// The destination list for a running document (none: not loaded, counts as normal mode).
// Host mode leaves out SNI, VPN, DNS, DNS devices, DHCP, IDS and IDS rules.
std::vector<Destination> destinationsFor(const ConfigModel* running);

// The selection after the destination list was rebuilt with `count` entries: a position
// that is no longer in the list falls back to 0 (Dashboard); a negative position (the
// device dashboard) and any position still in the list stay.
int clampSelection(int selected, std::size_t count);

// The position of the first destination showing `view`; none when the list has none.
std::optional<int> positionOf(const std::vector<Destination>& destinations, DestinationView view);

// The address of the firewall's WAN side: the first enabled interface of the running
// document (the candidate when no running document is loaded) in zone "WAN" (any case)
// with a non-blank "ipv4", up to the first "/". None when there is no such interface.
std::optional<std::string> wanAddress(const ConfigModel* running, const ConfigModel* candidate);

// The degraded-components banner: one line per element of the status's
// "degraded_backends" (its "message" as text; other elements give nothing), empty lines
// dropped, joined by line breaks. None when the status has no such non-empty list.
std::optional<std::string> degradedComponentsText(const std::optional<nlohmann::json>& status);

// The failed-services banner for the names of the failed services, in the order given;
// "" for none.
std::string failedServicesText(const std::vector<std::string>& names);

// How much of a slow answer has arrived, for the status line: "3.5 kB of 3.9 kB received",
// or without the whole when the agent did not announce it.
std::string transferProgressText(const TransferProgress& progress);

// The version chip: "FIREWALL OS " and the status's "version", or "—" in its place when
// there is no status (or no version in it).
std::string firewallVersionText(const std::optional<nlohmann::json>& status);

}  // namespace velmora
