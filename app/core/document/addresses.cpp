#include "app/core/document/addresses.h"

#include <arpa/inet.h>

#include <string>

#include "app/core/base/match_text.h"

namespace velmora {

std::optional<IpAddress> parseIpAddress(std::string_view text) {
  if (text.empty() || text.size() > 45) return std::nullopt;
  IpAddress address;
  if (text.find(':') != std::string_view::npos) {
    const std::string copy(text);
    if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) != 1) return std::nullopt;
    address.v6 = true;
    return address;
  }
  const std::optional<std::uint32_t> v4 = parseIpv4(text);
  if (!v4) return std::nullopt;
  for (int i = 0; i < 4; ++i)
    address.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*v4 >> (24 - 8 * i));
  return address;
}

std::optional<IpNetwork> parseCidr(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<IpAddress> address = parseIpAddress(text.substr(0, slash));
  const std::string_view length = text.substr(slash + 1);
  if (!address || length.empty() || length.size() > 3) return std::nullopt;
  const std::optional<std::int64_t> prefix = parseDecimal(length);
  if (!prefix || *prefix > (address->v6 ? 128 : 32)) return std::nullopt;
  return IpNetwork{*address, static_cast<int>(*prefix)};
}

bool networkContains(const IpNetwork& network, const IpAddress& address) {
  if (network.address.v6 != address.v6) return false;
  int bits = network.prefix;
  for (std::size_t i = 0; bits > 0; ++i, bits -= 8) {
    const std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
    if ((network.address.bytes[i] & mask) != (address.bytes[i] & mask)) return false;
  }
  return true;
}

}  // namespace velmora
