#include "app/core/frame/management_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "app/core/analysis/address_set.h"
#include "app/core/base/match_text.h"

namespace velmora {

std::optional<AgentEndpoint> agentEndpointOf(std::string_view url) {
  url = trimText(url);
  AgentEndpoint out;
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    out.port = url.substr(0, scheme) == "http" ? 80 : 443;
    url.remove_prefix(scheme + 3);
  }
  url = url.substr(0, url.find_first_of("/?#"));
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos)
    url.remove_prefix(at + 1);
  std::string_view host = url, port;
  if (!url.empty() && url.front() == '[') {
    const std::size_t close = url.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = url.substr(1, close - 1);
    if (close + 1 < url.size() && url[close + 1] == ':') port = url.substr(close + 2);
  } else if (const std::size_t colon = url.rfind(':'); colon != std::string_view::npos) {
    host = url.substr(0, colon);
    port = url.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  if (!port.empty()) {
    const auto p = parseDecimal(port);
    if (!p || *p < 1 || *p > 65535) return std::nullopt;
    out.port = static_cast<std::uint32_t>(*p);
  }
  out.host = std::string(host);
  return out;
}

std::optional<std::string> resolveAddress(const std::string& host) {
  if (parseIpAddress(host)) return host;
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  std::optional<std::string> out;
  if (found->ai_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out = text;
  } else if (found->ai_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    if (inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text)) out = text;
  }
  freeaddrinfo(found);
  return out;
}

std::optional<std::string> localAddressToward(const std::string& address, std::uint32_t port) {
  const auto ip = parseIpAddress(address);
  if (!ip) return std::nullopt;
  sockaddr_storage to{};
  socklen_t length = 0;
  if (ip->v6) {
    auto* in = reinterpret_cast<sockaddr_in6*>(&to);
    in->sin6_family = AF_INET6;
    in->sin6_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in->sin6_addr, ip->bytes.data(), 16);
    length = sizeof(sockaddr_in6);
  } else {
    auto* in = reinterpret_cast<sockaddr_in*>(&to);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in->sin_addr, ip->bytes.data(), 4);
    length = sizeof(sockaddr_in);
  }
  const int fd = socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  sockaddr_storage local{};
  socklen_t localLength = sizeof local;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = local.ss_family == AF_INET6
                            ? static_cast<const void*>(
                                  &reinterpret_cast<const sockaddr_in6*>(&local)->sin6_addr)
                            : &reinterpret_cast<const sockaddr_in*>(&local)->sin_addr;
    if (inet_ntop(local.ss_family, bytes, text, sizeof text)) out = text;
  }
  close(fd);
  return out;
}

std::optional<std::string> standInClient(const ConfigModel& document,
                                         const std::string& agentAddress) {
  const auto agent = parseIpAddress(agentAddress);
  if (!agent) return std::nullopt;
  if ((!agent->v6 && agent->bytes[0] == 127) || agentAddress == "::1") return agentAddress;
  for (const InterfaceModel& ifc : document.interfaces) {
    const auto network = parseCidr(trimText(ifc.ipv4));
    if (!ifc.enabled || !network || network->address.v6 || !networkContains(*network, *agent))
      continue;
    const auto set = analysis::AddressSet::of(*network);
    const std::uint32_t own = analysis::v4Number(network->address);
    const std::uint32_t first = set.v4.ranges().front().first;
    const std::uint32_t last = set.v4.ranges().front().last;
    for (std::uint32_t n = first + 1; n < last && n - first < 8; ++n) {
      if (n == own || n == analysis::v4Number(*agent)) continue;
      return std::to_string(n >> 24) + "." + std::to_string((n >> 16) & 255) + "." +
             std::to_string((n >> 8) & 255) + "." + std::to_string(n & 255);
    }
  }
  return std::nullopt;
}

std::optional<ManagementConnection> managementConnection(std::string_view url,
                                                         const ConfigModel& document) {
  const auto endpoint = agentEndpointOf(url);
  if (!endpoint) return std::nullopt;
  const auto agent = resolveAddress(endpoint->host);
  if (!agent) return std::nullopt;
  ManagementConnection out;
  out.connection = {.destination = *agent, .protocol = "tcp", .port = endpoint->port,
                    .toFirewall = true};
  if (auto local = localAddressToward(*agent, endpoint->port)) {
    out.connection.source = std::move(*local);
  } else if (auto standIn = standInClient(document, *agent)) {
    out.connection.source = std::move(*standIn);
    out.standIn = true;
  } else {
    return std::nullopt;
  }
  return out;
}

std::optional<ManagementCheck> checkManagementConnection(std::string_view url,
                                                         const ConfigModel& running,
                                                         const ConfigModel& candidate) {
  auto management = managementConnection(url, running);
  if (!management) return std::nullopt;
  const auto before = analysis::RuleEngine::build(running);
  const auto after = analysis::RuleEngine::build(candidate);
  return ManagementCheck{analysis::checkLockOut(*before, *after, management->connection),
                         std::move(*management)};
}

}  // namespace velmora
