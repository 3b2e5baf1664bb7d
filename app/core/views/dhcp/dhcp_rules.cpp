#include "app/core/views/dhcp/dhcp_rules.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <utility>

#include "app/core/base/match_text.h"
#include "app/core/document/addresses.h"
#include "app/core/i18n/localization.h"

namespace velmora {

namespace {

std::vector<std::string_view> splitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// A part read as a signed decimal integer (blanks around it allowed); 0 when it does not
// read. Kept within 63 bits.
std::uint64_t partValue(std::string_view part) {
  part = trimText(part);
  bool negative = false;
  if (!part.empty() && (part.front() == '-' || part.front() == '+')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  const std::optional<std::int64_t> value = parseDecimal(part);
  if (!value) return 0;
  const auto magnitude = static_cast<std::uint64_t>(*value);
  return negative ? ~magnitude + 1 : magnitude;
}

std::string normalMac(std::string_view mac) {
  return lowerText(trimText(mac));
}

bool contains(std::string_view haystack, const std::string& lowerNeedle) {
  return lowerText(haystack).find(lowerNeedle) != std::string::npos;
}

// The last second the time texts convert (the end of the year 9999).
constexpr std::int64_t kLatestSecond = 253402300799;

}  // namespace

std::int64_t leaseIpKey(std::string_view text) {
  const std::vector<std::string_view> parts = splitDots(text);
  if (parts.size() != 4) return 0;
  // Unsigned arithmetic: out-of-range parts wrap instead of overflowing.
  std::uint64_t key = 0;
  for (std::string_view part : parts)
    key = key * 256 + partValue(part);
  return static_cast<std::int64_t>(key);
}

std::int64_t ipSortKey(std::string_view text) {
  const std::vector<std::string_view> parts = splitDots(text);
  if (parts.size() != 4) return 0;
  std::int64_t key = 0;
  for (std::string_view part : parts) {
    const std::optional<std::int64_t> value = parseDecimal(part);
    if (!value || *value > 255) return 0;
    key = key * 256 + *value;
  }
  return key;
}

bool LeaseFilter::active() const {
  return !trimText(search).empty() || interface != kAllInterfaces;
}

std::vector<DhcpLeaseModel> visibleLeases(const std::vector<DhcpLeaseModel>& leases,
                                          const LeaseFilter& filter, LeaseColumn column,
                                          bool ascending) {
  const std::string needle = lowerText(trimText(filter.search));
  std::vector<DhcpLeaseModel> out;
  for (const DhcpLeaseModel& lease : leases) {
    if (filter.interface != kAllInterfaces && lease.interface != filter.interface) continue;
    if (!needle.empty() && !contains(lease.hostname, needle) && !contains(lease.ip, needle) &&
        !contains(lease.mac, needle)) {
      continue;
    }
    out.push_back(lease);
  }
  auto byText = [](auto member) {
    return [member](const DhcpLeaseModel& a, const DhcpLeaseModel& b) {
      return lowerText(a.*member) < lowerText(b.*member);
    };
  };
  std::function<bool(const DhcpLeaseModel&, const DhcpLeaseModel&)> less;
  switch (column) {
    case LeaseColumn::name:
      less = byText(&DhcpLeaseModel::hostname);
      break;
    case LeaseColumn::ip:
      less = [](const DhcpLeaseModel& a, const DhcpLeaseModel& b) {
        return leaseIpKey(a.ip) < leaseIpKey(b.ip);
      };
      break;
    case LeaseColumn::mac:
      less = byText(&DhcpLeaseModel::mac);
      break;
    case LeaseColumn::interface:
      less = byText(&DhcpLeaseModel::interface);
      break;
    case LeaseColumn::zone:
      less = byText(&DhcpLeaseModel::zone);
      break;
    case LeaseColumn::leasedAt:
      less = [](const DhcpLeaseModel& a, const DhcpLeaseModel& b) { return a.startTs < b.startTs; };
      break;
    case LeaseColumn::expires:
      less = [](const DhcpLeaseModel& a, const DhcpLeaseModel& b) {
        return a.expireTs < b.expireTs;
      };
      break;
  }
  std::stable_sort(out.begin(), out.end(), [&](const DhcpLeaseModel& a, const DhcpLeaseModel& b) {
    return ascending ? less(a, b) : less(b, a);
  });
  return out;
}

std::vector<std::string> leaseInterfaces(const std::vector<DhcpLeaseModel>& leases) {
  std::set<std::string> names;
  for (const DhcpLeaseModel& lease : leases) {
    if (!lease.interface.empty()) names.insert(lease.interface);
  }
  return {names.begin(), names.end()};
}

std::string leaseCountText(std::size_t visible, std::size_t all, bool filterActive) {
  if (filterActive) return std::to_string(visible) + " av " + std::to_string(all) + " klienter";
  return std::to_string(all) + " klienter";
}

std::vector<ReservationEntry> allReservations(const ConfigModel& document) {
  std::vector<ReservationEntry> out;
  for (const InterfaceModel& ifc : document.interfaces) {
    if (!ifc.dhcp) continue;
    for (const DHCPReservationModel& reservation : ifc.dhcp->reservations)
      out.push_back({ifc.device, reservation});
  }
  return out;
}

bool reservationHasLease(const DHCPReservationModel& reservation,
                         const std::vector<DhcpLeaseModel>& leases) {
  const std::string mac = normalMac(reservation.mac);
  return std::any_of(leases.begin(), leases.end(),
                     [&](const DhcpLeaseModel& lease) { return normalMac(lease.mac) == mac; });
}

bool isReserved(std::string_view mac, const ConfigModel& document) {
  const std::string wanted = normalMac(mac);
  if (wanted.empty()) return false;
  for (const InterfaceModel& ifc : document.interfaces) {
    if (!ifc.dhcp) continue;
    for (const DHCPReservationModel& reservation : ifc.dhcp->reservations) {
      if (normalMac(reservation.mac) == wanted) return true;
    }
  }
  return false;
}

void sortReservations(std::vector<ReservationEntry>& entries, ReservationColumn column,
                      bool ascending, const std::vector<DhcpLeaseModel>& leases) {
  auto compare = [&](const ReservationEntry& a, const ReservationEntry& b) -> int {
    auto texts = [](const std::string& x, const std::string& y) {
      const std::string lx = lowerText(x), ly = lowerText(y);
      return lx < ly ? -1 : (ly < lx ? 1 : 0);
    };
    auto numbers = [](std::int64_t x, std::int64_t y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
      case ReservationColumn::name:
        return texts(a.reservation.hostname, b.reservation.hostname);
      case ReservationColumn::ip:
        return numbers(ipSortKey(a.reservation.ip), ipSortKey(b.reservation.ip));
      case ReservationColumn::mac:
        return texts(a.reservation.mac, b.reservation.mac);
      case ReservationColumn::interface:
        return texts(a.device, b.device);
      case ReservationColumn::status:
        return numbers(reservationHasLease(a.reservation, leases) ? 1 : 0,
                       reservationHasLease(b.reservation, leases) ? 1 : 0);
    }
    return 0;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const ReservationEntry& a, const ReservationEntry& b) {
                     const int order = compare(a, b);
                     if (order != 0) return order < 0;
                     return ipSortKey(a.reservation.ip) < ipSortKey(b.reservation.ip);
                   });
  if (!ascending) std::reverse(entries.begin(), entries.end());
}

std::vector<ReservationEntry> visibleReservations(const ConfigModel& document,
                                                  std::string_view search, ReservationColumn column,
                                                  bool ascending,
                                                  const std::vector<DhcpLeaseModel>& leases) {
  const std::string needle = lowerText(trimText(search));
  std::vector<ReservationEntry> out;
  for (ReservationEntry& entry : allReservations(document)) {
    const DHCPReservationModel& r = entry.reservation;
    if (needle.empty() || contains(r.hostname, needle) || contains(r.ip, needle) ||
        contains(r.mac, needle) || contains(entry.device, needle)) {
      out.push_back(std::move(entry));
    }
  }
  sortReservations(out, column, ascending, leases);
  return out;
}

std::vector<InterfaceModel> dhcpInterfaces(const ConfigModel& document) {
  std::vector<InterfaceModel> out;
  for (const InterfaceModel& ifc : document.interfaces) {
    if (ifc.dhcp) out.push_back(ifc);
  }
  return out;
}

std::string dhcpInterfaceLabel(const InterfaceModel& ifc) {
  return ifc.zone.empty() ? ifc.device : ifc.device + " (" + ifc.zone + ")";
}

std::optional<std::string_view> reservationDraftError(const ReservationDraft& draft) {
  if (trimText(draft.mac).empty() || trimText(draft.ip).empty())
    return "dhcp.mac_och_ip_maste_anges";
  return std::nullopt;
}

std::optional<std::string> reservationAddressError(const ReservationDraft& draft,
                                                   const InterfaceModel* scope) {
  const std::string ip(trimText(draft.ip));
  const std::optional<IpAddress> address = parseIpAddress(ip);
  if (!address || address->v6) return std::string(tr("dhcp.error_ip_address"));
  if (scope == nullptr) return std::nullopt;
  const std::string own(trimText(scope->ipv4));
  const std::optional<IpNetwork> network = parseCidr(own);
  if (!network || networkContains(*network, *address)) return std::nullopt;
  return trp("dhcp.error_ip_outside",
             {{"ip", ip}, {"device", scope->device}, {"network", own}});
}

namespace {

// The document with the reservation list of every scope on `device` passed through `edit`.
ConfigModel editScopes(const ConfigModel& document, std::string_view device,
                       const std::function<ImmutableList<DHCPReservationModel>(
                           const ImmutableList<DHCPReservationModel>&)>& edit) {
  ImmutableList<InterfaceModel> interfaces = document.interfaces;
  for (std::size_t i = 0; i < document.interfaces.size(); ++i) {
    const InterfaceModel& ifc = document.interfaces[i];
    if (ifc.device != device || !ifc.dhcp) continue;
    interfaces = interfaces.with(
        i, ifc.copyWith({.dhcp = share(
                             ifc.dhcp->copyWith({.reservations = edit(ifc.dhcp->reservations)}))}));
  }
  return document.copyWith({.interfaces = std::move(interfaces)});
}

ImmutableList<DHCPReservationModel> without(
    const ImmutableList<DHCPReservationModel>& list,
    const std::function<bool(const DHCPReservationModel&)>& drop) {
  std::vector<DHCPReservationModel> kept;
  for (const DHCPReservationModel& r : list) {
    if (!drop(r)) kept.push_back(r);
  }
  if (kept.size() == list.size()) return list;
  return ImmutableList<DHCPReservationModel>(std::move(kept));
}

}  // namespace

ConfigModel withReservationSaved(const ConfigModel& document, const ReservationDraft& draft,
                                 const ReservationEntry* original) {
  const std::string mac(trimText(draft.mac));
  const std::string ip(trimText(draft.ip));
  ConfigModel next = document;
  if (original != nullptr) {
    const DHCPReservationModel old = original->reservation;
    if (original->device != draft.device) {
      next = editScopes(next, original->device, [&](const auto& list) {
        return without(list, [&](const DHCPReservationModel& r) {
          return r.mac == old.mac && r.ip == old.ip;
        });
      });
    } else {
      const std::string oldMac = normalMac(old.mac);
      next = editScopes(next, draft.device, [&](const auto& list) {
        return without(list,
                       [&](const DHCPReservationModel& r) { return normalMac(r.mac) == oldMac; });
      });
    }
  }
  DHCPReservationModel added;
  added.hostname = std::string(trimText(draft.hostname));
  added.mac = mac;
  added.ip = ip;
  const std::string wanted = lowerText(mac);
  return editScopes(next, draft.device, [&](const auto& list) {
    return without(list, [&](const DHCPReservationModel& r) { return normalMac(r.mac) == wanted; })
        .append(added);
  });
}

ConfigModel withReservations(const ConfigModel& document, std::string_view device,
                             ImmutableList<DHCPReservationModel> list) {
  return editScopes(document, device, [&](const auto&) { return list; });
}

std::optional<ConfigModel> withoutReservation(const ConfigModel& document, std::string_view device,
                                              const DHCPReservationModel& reservation) {
  for (const InterfaceModel& ifc : document.interfaces) {
    if (ifc.device != device || !ifc.dhcp) continue;
    return withReservations(document, device,
                            without(ifc.dhcp->reservations, [&](const DHCPReservationModel& r) {
                              return r.mac == reservation.mac && r.ip == reservation.ip;
                            }));
  }
  return std::nullopt;
}

std::string pad2(int n) {
  std::string text = std::to_string(n);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

std::string leaseTimeText(std::int64_t seconds, const TimeZone& zone) {
  if (seconds < 1) return "—";
  if (seconds > kLatestSecond) return std::to_string(seconds);
  const ServerTime time{std::chrono::seconds(seconds)};
  // "YYYY-MM-DD hh:mm:ss" in the zone; the year is written without padding.
  const std::string text = zone.format(time);
  std::size_t yearEnd = text.find('-');
  std::string year = text.substr(0, yearEnd);
  year.erase(0, std::min(year.find_first_not_of('0'), year.size() - 1));
  return year + text.substr(yearEnd, 16 - yearEnd);
}

std::string expiryText(std::int64_t seconds, WallTime now, const TimeZone& zone) {
  if (seconds < 1) return "—";
  const std::int64_t nowSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::int64_t left = seconds - nowSeconds;
  std::string text = leaseTimeText(seconds, zone);
  if (left < 0) return text + " (utgången)";
  if (left < 3600) return text + " (om " + std::to_string(left / 60) + "m)";
  return text + " (om " + std::to_string(left / 3600) + "h)";
}

std::string leaseLabel(const DhcpLeaseModel& lease) {
  return lease.hostname.empty() ? lease.ip : lease.hostname + " (" + lease.ip + ")";
}

}  // namespace velmora
