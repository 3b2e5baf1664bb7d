#pragma once
// Exact sets of addresses of both families, built from the texts that objects, interfaces
// and the trace fields hold: an address ("10.0.0.5", "2001:db8::1"), a network in CIDR
// form ("10.0.0.0/24", "2001:db8::/48") or a range of two addresses joined by "-"
// ("10.0.0.10-10.0.0.20").

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/analysis/interval_set.h"
#include "app/core/document/addresses.h"

namespace velmora::analysis {

// An IPv6 address as one 128-bit number (high half first).
struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  auto operator<=>(const U128&) const = default;
  friend U128 operator+(U128 a, int one) {
    (void)one;  // only ever 1
    return a.lo == UINT64_MAX ? U128{a.hi + 1, 0} : U128{a.hi, a.lo + 1};
  }
  friend U128 operator-(U128 a, int one) {
    (void)one;
    return a.lo == 0 ? U128{a.hi - 1, UINT64_MAX} : U128{a.hi, a.lo - 1};
  }
};

template <>
struct IntervalBound<U128> {
  static constexpr U128 max() { return {UINT64_MAX, UINT64_MAX}; }
};

using V4Set = IntervalSet<std::uint32_t>;
using V6Set = IntervalSet<U128>;

struct AddressSet {
  using Range4 = V4Set::Range;
  using Range6 = V6Set::Range;
  V4Set v4{};
  V6Set v6{};

  static AddressSet all() { return {V4Set::all(), V6Set::all()}; }
  static AddressSet of(const IpAddress& address);
  static AddressSet of(const IpNetwork& network);

  bool empty() const { return v4.empty() && v6.empty(); }
  bool isAll() const { return v4.isAll() && v6.isAll(); }
  bool contains(const IpAddress& address) const;
  bool isSubsetOf(const AddressSet& other) const {
    return v4.isSubsetOf(other.v4) && v6.isSubsetOf(other.v6);
  }
  AddressSet unite(const AddressSet& other) const {
    return {v4.unite(other.v4), v6.unite(other.v6)};
  }
  AddressSet intersect(const AddressSet& other) const {
    return {v4.intersect(other.v4), v6.intersect(other.v6)};
  }
  AddressSet complement() const { return {v4.complement(), v6.complement()}; }
  bool operator==(const AddressSet&) const = default;
};

std::uint32_t v4Number(const IpAddress& address);
U128 v6Number(const IpAddress& address);

// One value text (trimmed first): an address, a CIDR network or a range "a-b" of one
// family with a <= b; none for anything else (a host name, "10.0.0.0/33").
std::optional<AddressSet> parseAddressValue(std::string_view text);

}  // namespace velmora::analysis
