#pragma once
// Addresses as the dialogs check them before anything is stored: IPv4 and IPv6 addresses
// and networks in CIDR form, and whether a network holds an address.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// An address of either family, as 16 bytes (IPv4 in the first four).
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const IpAddress&) const = default;
};

// A network: an address and a prefix length (0 to 32 for IPv4, 0 to 128 for IPv6).
struct IpNetwork {
  IpAddress address;
  int prefix = 0;
  bool operator==(const IpNetwork&) const = default;
};

// A dotted IPv4 address or an IPv6 address (no blanks, no prefix); none for anything else.
std::optional<IpAddress> parseIpAddress(std::string_view text);

// "address/prefix" with an address of either family and a prefix in its range; none for
// anything else ("10.99.0.0/33", "10.0.0.0", "10.0.0.0/", "/24").
std::optional<IpNetwork> parseCidr(std::string_view text);

// Whether `address` is of the network's family and its first `prefix` bits are the
// network's.
bool networkContains(const IpNetwork& network, const IpAddress& address);

}  // namespace velmora
