#include "app/core/views/vpn/vpn_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/base/match_text.h"

namespace velmora {

namespace {

constexpr std::string_view kEndpointPlaceholder = "<SÄTT-ENDPOINT-I-SERVERINSTÄLLNINGAR>";

long long millisOf(WallTime now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

// A decimal number of digits only, up to `max`; none otherwise.
std::optional<std::uint32_t> decimal(std::string_view text, std::uint32_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// "a.b.c.d" as a number; none unless it is four decimal parts up to 255.
std::optional<std::uint32_t> ipv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto octet = decimal(text.substr(0, dot), 255);
    if (!octet || dot > 3) return std::nullopt;
    address = (address << 8) | *octet;
    text.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return address;
}

std::string dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
         std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

struct Network {
  std::uint32_t address;  // as written, host part included
  int prefix;
};

// "a.b.c.d/p" (or "a.b.c.d", read as /24).
std::optional<Network> network(std::string_view text) {
  const std::string clean = trimmed(text);
  const std::size_t slash = clean.find('/');
  const auto address = ipv4(std::string_view(clean).substr(0, slash));
  if (!address) return std::nullopt;
  if (slash == std::string::npos) return Network{*address, 24};
  const auto prefix = decimal(std::string_view(clean).substr(slash + 1), 32);
  if (!prefix) return std::nullopt;
  return Network{*address, static_cast<int>(*prefix)};
}

// The IPv4 addresses an allowed-ips text holds ("10.66.66.2/32, fd00::2/128").
void collectAddresses(std::string_view text, std::set<std::uint32_t>& into) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string item = trimmed(text.substr(0, comma));
    item = item.substr(0, item.find('/'));
    if (auto address = ipv4(item)) into.insert(*address);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

// The text up to its first line break or other control character.
std::string_view oneLine(std::string_view text) {
  const auto end = std::find_if(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

WireGuardConfigModel defaultWireGuard() {
  return WireGuardConfigModel{}.copyWith({.enabled = false,
                                          .listenPort = std::int64_t{51820},
                                          .address = std::string("10.66.66.1/24"),
                                          .endpoint = std::string()});
}

OpenVPNConfigModel defaultOpenVpn() {
  return OpenVPNConfigModel{}.copyWith({.enabled = false,
                                        .listenPort = std::int64_t{1194},
                                        .protocol = std::string("udp"),
                                        .address = std::string("10.77.77.0/24"),
                                        .endpoint = std::string()});
}

WireGuardConfigModel currentWireGuard(const ConfigModel& document) {
  return document.wireguard ? *document.wireguard : defaultWireGuard();
}

OpenVPNConfigModel currentOpenVpn(const ConfigModel& document) {
  return document.openvpn ? *document.openvpn : defaultOpenVpn();
}

std::int64_t portFromText(std::string_view text, std::int64_t stored) {
  const auto port = decimal(trimmed(text), 65535);
  return port && *port > 0 ? *port : stored;
}

std::optional<std::string> suggestNextClientIp(const WireGuardConfigModel& section) {
  const Network net = network(section.address).value_or(Network{0x0a424201, 24});
  const std::uint64_t size = std::uint64_t{1} << (32 - net.prefix);
  const std::uint32_t mask = net.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - net.prefix);
  const std::uint32_t base = net.address & mask;
  // The server's address is taken, also when it does not read as a network.
  std::set<std::uint32_t> taken{net.address};
  collectAddresses(section.address, taken);
  for (const WireGuardPeerModel& peer : section.peers)
    collectAddresses(peer.allowedIps, taken);
  // A /31 is a point-to-point link with two hosts; otherwise the first and last address
  // of the network are not hosts.
  const std::uint64_t first = size <= 2 ? 0 : 1;
  const std::uint64_t last = size <= 2 ? size - 1 : size - 2;
  if (size == 1) return std::nullopt;
  for (std::uint64_t offset = first; offset <= last; ++offset) {
    const std::uint32_t candidate = base + static_cast<std::uint32_t>(offset);
    if (!taken.count(candidate)) return dotted(candidate) + "/32";
  }
  return std::nullopt;
}

WireGuardPeerModel newPeer(std::string_view name, std::string_view address, std::string publicKey,
                           WallTime now, std::string_view fallbackName) {
  return WireGuardPeerModel{}.copyWith({.id = idMadeAt("peer-", now),
                                        .name = clientNameOrDefault(name, fallbackName),
                                        .publicKey = std::move(publicKey),
                                        .allowedIps = trimmed(address),
                                        .enabled = true});
}

OpenVPNClientModel newOpenVpnClient(std::string name, std::string serial, std::string certPem,
                                    WallTime now, const TimeZone& zone) {
  const long long millis = millisOf(now);
  std::string issued = zone.format(ServerTime(std::chrono::milliseconds(millis)));
  std::replace(issued.begin(), issued.end(), ' ', 'T');
  const int fraction = static_cast<int>(((millis % 1000) + 1000) % 1000);
  issued += "." + std::string(fraction < 100 ? (fraction < 10 ? "00" : "0") : "") +
            std::to_string(fraction);
  return OpenVPNClientModel{}.copyWith({.id = "ovpn-client-" + std::to_string(millis),
                                        .name = std::move(name),
                                        .enabled = true,
                                        .revoked = false,
                                        .certSerial = std::move(serial),
                                        .certPem = std::move(certPem),
                                        .issuedAt = std::move(issued)});
}

std::string clientNameOrDefault(std::string_view name, std::string_view fallbackName) {
  std::string clean = trimmed(name);
  return clean.empty() ? std::string(fallbackName) : clean;
}

std::string wireGuardEndpoint(const WireGuardConfigModel& section) {
  const std::string endpoint = trimmed(oneLine(section.endpoint));
  const std::string port = ":" + std::to_string(section.listenPort);
  if (endpoint.empty()) return std::string(kEndpointPlaceholder) + port;
  if (endpoint.front() == '[') {
    const std::size_t close = endpoint.find(']');
    if (close != std::string::npos && close + 1 < endpoint.size() && endpoint[close + 1] == ':' &&
        allDigits(std::string_view(endpoint).substr(close + 2))) {
      return endpoint;
    }
    return endpoint + port;
  }
  const std::size_t colons =
      static_cast<std::size_t>(std::count(endpoint.begin(), endpoint.end(), ':'));
  if (colons >= 2) return "[" + endpoint + "]" + port;  // a bare IPv6 address
  if (colons == 1 && allDigits(std::string_view(endpoint).substr(endpoint.find(':') + 1))) {
    return endpoint;  // the administrator named the port clients reach
  }
  return endpoint + port;
}

std::optional<std::string> serverKeyOf(const nlohmann::json& info) {
  if (!info.is_object()) return std::nullopt;
  const auto key = info.find("public_key");
  if (key == info.end() || !key->is_string()) return std::nullopt;
  return key->get<std::string>();
}

std::string serverKeyFor(const WireGuardConfigModel& section,
                         const std::optional<std::string>& runningKey) {
  return runningKey && !runningKey->empty() ? *runningKey : section.serverPublicKey;
}

std::string wireGuardClientConfig(const WireGuardPeerModel& peer, std::string_view privateKey,
                                  const WireGuardConfigModel& section,
                                  const std::optional<std::string>& runningServerKey) {
  std::string text;
  text += "[Interface]\n";
  text += "PrivateKey = " + std::string(oneLine(privateKey)) + "\n";
  text += "Address = " + std::string(oneLine(peer.allowedIps)) + "\n";
  text += "DNS = 1.1.1.1\n";
  text += "\n";
  text += "[Peer]\n";
  text += "PublicKey = " + std::string(oneLine(serverKeyFor(section, runningServerKey))) + "\n";
  text += "Endpoint = " + wireGuardEndpoint(section) + "\n";
  text += "AllowedIPs = 0.0.0.0/0, ::/0\n";
  text += "PersistentKeepalive = 25\n";
  return text;
}

std::string safeFileName(std::string_view name) {
  const std::string clean = trimmed(name);
  std::string stem;
  bool inRun = false;
  for (char c : clean) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '.' || c == '-';
    if (kept) {
      stem += c;
      inRun = false;
    } else if (!inRun) {
      stem += '_';
      inRun = true;
    }
  }
  stem.erase(0, stem.find_first_not_of('.'));
  if (stem.size() > 64) stem.resize(64);
  return stem.empty() ? std::string("klient") : stem;
}

}  // namespace velmora
