#pragma once
// The DHCP view's rules, without any display: the address sort keys, the lease table's
// filter and order, the reservations of every scope with their order and cross-checks
// against the leases, what a reservation save or delete writes, and the time texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"
#include "app/core/models/editor_models.h"
#include "app/core/format/time_format.h"

namespace velmora {

// The interface filter that passes every lease.
inline constexpr std::string_view kAllInterfaces = "ALL";

// The lease table's sortable columns, in their order.
enum class LeaseColumn { name, ip, mac, interface, zone, leasedAt, expires };
// The reservation table's sortable columns, in their order.
enum class ReservationColumn { name, ip, mac, interface, status };

// An IPv4 address as a number for the lease order: four parts split at ".", each read as a
// decimal integer (0 when it does not read), ((a·256+b)·256+c)·256+d without a range
// check; 0 unless there are exactly four parts.
std::int64_t leaseIpKey(std::string_view text);
// An IPv4 address as a number for the reservation order: exactly four decimal parts from
// 0 to 255, a·2^24 + b·2^16 + c·2^8 + d; anything else 0.
std::int64_t ipSortKey(std::string_view text);

// The search and interface filter of both tables.
struct LeaseFilter {
  std::string search;                        // as typed
  std::string interface { kAllInterfaces };  // a device name, or "ALL"
  bool active() const;                       // a trimmed search, or an interface chosen
};

// The leases that pass the filter, in the order of `column` (no second key; the agent's
// order among equals).
std::vector<DhcpLeaseModel> visibleLeases(const std::vector<DhcpLeaseModel>& leases,
                                          const LeaseFilter& filter, LeaseColumn column,
                                          bool ascending);
// The distinct non-empty interfaces of the leases, sorted.
std::vector<std::string> leaseInterfaces(const std::vector<DhcpLeaseModel>& leases);
// "3 av 12 klienter" while a filter is active, else "12 klienter".
std::string leaseCountText(std::size_t visible, std::size_t all, bool filterActive);

// A header click: the same column flips the direction, another column sorts ascending.
template <class Column>
void clickSort(Column clicked, Column& column, bool& ascending) {
  if (clicked == column) {
    ascending = !ascending;
  } else {
    column = clicked;
    ascending = true;
  }
}

// One reservation with the device of the interface whose scope holds it.
struct ReservationEntry {
  std::string device;
  DHCPReservationModel reservation;
};

// The reservations of every interface with a DHCP section (switched on or not), in the
// order of the interfaces and then of their reservations.
std::vector<ReservationEntry> allReservations(const ConfigModel& document);
// Some lease has the reservation's MAC (both trimmed and lower-cased).
bool reservationHasLease(const DHCPReservationModel& reservation,
                         const std::vector<DhcpLeaseModel>& leases);
// Some reservation of any interface has this MAC (trimmed, lower-cased); false for a blank
// MAC.
bool isReserved(std::string_view mac, const ConfigModel& document);
// Sorts by `column` (name, address key, MAC, device, without lease before with lease),
// equal entries by address key; descending reverses the whole result.
void sortReservations(std::vector<ReservationEntry>& entries, ReservationColumn column,
                      bool ascending, const std::vector<DhcpLeaseModel>& leases);
// The reservations whose lower-cased name, address, MAC or device contains the trimmed,
// lower-cased search (the interface filter does not apply), sorted.
std::vector<ReservationEntry> visibleReservations(const ConfigModel& document,
                                                  std::string_view search, ReservationColumn column,
                                                  bool ascending,
                                                  const std::vector<DhcpLeaseModel>& leases);

// The interfaces that have a DHCP section, in document order.
std::vector<InterfaceModel> dhcpInterfaces(const ConfigModel& document);
// An interface's entry in the reservation dialog: device, and " (zone)" with a zone.
std::string dhcpInterfaceLabel(const InterfaceModel& ifc);

// What the reservation dialog holds.
struct ReservationDraft {
  std::string hostname;
  std::string mac;
  std::string ip;
  std::string device;  // the chosen scope
};

// The translation key of the reason the draft cannot be saved (MAC or address blank).
std::optional<std::string_view> reservationDraftError(const ReservationDraft& draft);

// What is wrong with the reserved address, as a text to show beside it; none when it can
// be saved. It must be an IPv4 address, and inside the network of `scope` (its "ipv4",
// address and prefix) when that is known: the appliance hands out no address elsewhere.
std::optional<std::string> reservationAddressError(const ReservationDraft& draft,
                                                   const InterfaceModel* scope);
// The document after "Save reservation": an edited entry (`original`) removed first, then
// on the chosen scope every reservation of the MAC replaced by the new one at the end, so
// one MAC has one reservation per scope. Only the scopes' reservation lists change.
ConfigModel withReservationSaved(const ConfigModel& document, const ReservationDraft& draft,
                                 const ReservationEntry* original);
// The document with the reservations of every scope on `device` replaced by `list`.
ConfigModel withReservations(const ConfigModel& document, std::string_view device,
                             ImmutableList<DHCPReservationModel> list);
// The document without the reservations of the first scope on `device` whose MAC and
// address both equal the given one's; none when no scope has that device.
std::optional<ConfigModel> withoutReservation(const ConfigModel& document, std::string_view device,
                                              const DHCPReservationModel& reservation);

// A number padded with "0" to two characters.
std::string pad2(int n);
// Seconds since the epoch as local "2025-3-09"-style "year-MM-DD hh:mm" ("—" below 1).
std::string leaseTimeText(std::int64_t seconds, const TimeZone& zone = TimeZone::local());
// The expiry with what remains: " (utgången)", " (om 12m)" under an hour, " (om 5h)".
std::string expiryText(std::int64_t seconds, WallTime now,
                       const TimeZone& zone = TimeZone::local());
// How the release question names a lease: "name (ip)", or the address alone.
std::string leaseLabel(const DhcpLeaseModel& lease);

}  // namespace velmora
