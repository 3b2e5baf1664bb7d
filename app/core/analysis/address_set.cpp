#include "app/core/analysis/address_set.h"

#include "app/core/base/match_text.h"

namespace velmora::analysis {

std::uint32_t v4Number(const IpAddress& address) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i)
    n = (n << 8) | address.bytes[i];
  return n;
}

U128 v6Number(const IpAddress& address) {
  U128 n;
  for (std::size_t i = 0; i < 8; ++i)
    n.hi = (n.hi << 8) | address.bytes[i];
  for (std::size_t i = 8; i < 16; ++i)
    n.lo = (n.lo << 8) | address.bytes[i];
  return n;
}

AddressSet AddressSet::of(const IpAddress& address) {
  AddressSet s;
  if (address.v6) {
    const U128 n = v6Number(address);
    s.v6 = V6Set::of(n, n);
  } else {
    const std::uint32_t n = v4Number(address);
    s.v4 = V4Set::of(n, n);
  }
  return s;
}

AddressSet AddressSet::of(const IpNetwork& network) {
  AddressSet s;
  if (network.address.v6) {
    const U128 base = v6Number(network.address);
    const int host = 128 - network.prefix;
    U128 mask;  // the host bits
    if (host >= 64) {
      mask.lo = UINT64_MAX;
      mask.hi = host >= 128 ? UINT64_MAX : (std::uint64_t{1} << (host - 64)) - 1;
    } else {
      mask.lo = host == 0 ? 0 : (std::uint64_t{1} << host) - 1;
    }
    const U128 first{base.hi & ~mask.hi, base.lo & ~mask.lo};
    s.v6 = V6Set::of(first, {first.hi | mask.hi, first.lo | mask.lo});
  } else {
    const std::uint32_t base = v4Number(network.address);
    const std::uint32_t mask =
        network.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - network.prefix);
    s.v4 = V4Set::of(base & mask, (base & mask) | ~mask);
  }
  return s;
}

bool AddressSet::contains(const IpAddress& address) const {
  return address.v6 ? v6.contains(v6Number(address)) : v4.contains(v4Number(address));
}

std::optional<AddressSet> parseAddressValue(std::string_view text) {
  text = trimText(text);
  if (text.empty()) return std::nullopt;
  if (text.find('/') != std::string_view::npos) {
    const std::optional<IpNetwork> network = parseCidr(text);
    if (!network) return std::nullopt;
    return AddressSet::of(*network);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const auto a = parseIpAddress(trimText(text.substr(0, dash)));
    const auto b = parseIpAddress(trimText(text.substr(dash + 1)));
    if (!a || !b || a->v6 != b->v6) return std::nullopt;
    AddressSet s;
    if (a->v6) {
      if (v6Number(*b) < v6Number(*a)) return std::nullopt;
      s.v6 = V6Set::of(v6Number(*a), v6Number(*b));
    } else {
      if (v4Number(*b) < v4Number(*a)) return std::nullopt;
      s.v4 = V4Set::of(v4Number(*a), v4Number(*b));
    }
    return s;
  }
  const std::optional<IpAddress> address = parseIpAddress(text);
  if (!address) return std::nullopt;
  return AddressSet::of(*address);
}

}  // namespace velmora::analysis
