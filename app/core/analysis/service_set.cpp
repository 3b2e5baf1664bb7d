#include "app/core/analysis/service_set.h"

#include <vector>

#include "app/core/base/match_text.h"

namespace velmora::analysis {

namespace {

const PortSet& allPorts() {
  static const PortSet all = PortSet::of(0, kMaxPort);
  return all;
}

std::optional<std::uint32_t> port(std::string_view text) {
  const std::optional<std::int64_t> n = parseDecimal(trimText(text));
  if (!n || *n > kMaxPort) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

// "80" or "7000-8000".
std::optional<PortSet> portRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    const auto p = port(text);
    if (!p) return std::nullopt;
    return PortSet::of(*p, *p);
  }
  const auto a = port(text.substr(0, dash));
  const auto b = port(text.substr(dash + 1));
  if (!a || !b || *b < *a) return std::nullopt;
  return PortSet::of(*a, *b);
}

std::optional<ServiceSet> parseWithDepth(std::string_view text,
                                         const ImmutableList<ServiceModel>& services,
                                         int depth);

// An entry of the "services" list: its ports under its protocol, and its members.
std::optional<ServiceSet> namedService(const ServiceModel& s,
                                       const ImmutableList<ServiceModel>& services, int depth) {
  ServiceSet out;
  const Protocol proto = protocolOf(trimText(s.protocol));
  for (const std::string& p : s.ports) {
    const auto range = portRange(trimText(p));
    if (!range) return std::nullopt;
    if (proto == Protocol::tcp) {
      out.tcp = out.tcp.unite(*range);
    } else if (proto == Protocol::udp) {
      out.udp = out.udp.unite(*range);
    } else {
      return std::nullopt;
    }
  }
  if (s.ports.empty() && s.members.empty()) {
    if (proto == Protocol::icmp) {
      out.icmp = true;
    } else {
      return std::nullopt;
    }
  }
  for (const std::string& m : s.members) {
    const auto member = parseWithDepth(m, services, depth + 1);
    if (!member) return std::nullopt;
    out.anyProtocol = out.anyProtocol || member->anyProtocol;
    out.tcp = out.tcp.unite(member->tcp);
    out.udp = out.udp.unite(member->udp);
    out.icmp = out.icmp || member->icmp;
  }
  return out;
}

std::optional<ServiceSet> parseWithDepth(std::string_view text,
                                         const ImmutableList<ServiceModel>& services,
                                         int depth) {
  if (depth > 8) return std::nullopt;  // members that contain each other
  const std::string_view trimmedText = trimText(text);
  const std::string upper = upperAscii(trimmedText);
  if (upper.empty() || upper == "ANY") return ServiceSet::any();
  ServiceSet out;
  if (upper == "HTTP") out.tcp = PortSet::of(80, 80);
  if (upper == "HTTPS") out.tcp = PortSet::of(443, 443);
  if (upper == "SSH") out.tcp = PortSet::of(22, 22);
  if (upper == "DNS") out.udp = PortSet::of(53, 53);
  if (upper == "RDP") out.tcp = PortSet::of(3389, 3389);
  if (upper == "ICMP" || upper == "PING" || upper == "ICMPV6" || upper == "IPV6-ICMP")
    out.icmp = true;
  if (upper == "TCP") out.tcp = allPorts();
  if (upper == "UDP") out.udp = allPorts();
  if (upper == "TCP/UDP" || upper == "BOTH") out.tcp = out.udp = allPorts();
  if (out != ServiceSet{}) return out;
  for (const ServiceModel& s : services) {
    if (s.name == trimmedText || (!s.id.empty() && s.id == trimmedText))
      return namedService(s, services, depth);
  }
  Protocol current = Protocol::tcp;
  std::size_t start = 0;
  bool any = false;
  while (start <= upper.size()) {
    std::size_t comma = upper.find(',', start);
    if (comma == std::string::npos) comma = upper.size();
    std::string_view part = trimText(std::string_view(upper).substr(start, comma - start));
    start = comma + 1;
    if (part.empty()) continue;
    any = true;
    if (part == "ICMP" || part == "ICMPV6" || part == "IPV6-ICMP") {
      out.icmp = true;
      continue;
    }
    const std::size_t colon = part.find(':');
    if (colon != std::string_view::npos) {
      const Protocol p = protocolOf(trimText(part.substr(0, colon)));
      if (p != Protocol::tcp && p != Protocol::udp) return std::nullopt;
      current = p;
      part = trimText(part.substr(colon + 1));
    }
    const auto range = portRange(part);
    if (!range) return std::nullopt;
    if (current == Protocol::tcp) {
      out.tcp = out.tcp.unite(*range);
    } else {
      out.udp = out.udp.unite(*range);
    }
  }
  if (!any) return std::nullopt;
  return out;
}

}  // namespace

Protocol protocolOf(std::string_view name) {
  const std::string upper = upperAscii(trimText(name));
  if (upper == "TCP") return Protocol::tcp;
  if (upper == "UDP") return Protocol::udp;
  if (upper == "ICMP" || upper == "ICMPV6" || upper == "IPV6-ICMP") return Protocol::icmp;
  return Protocol::other;
}

bool ServiceSet::matches(Protocol protocol, std::uint32_t port) const {
  if (anyProtocol) return true;
  switch (protocol) {
    case Protocol::tcp:
      return tcp.contains(port);
    case Protocol::udp:
      return udp.contains(port);
    case Protocol::icmp:
      return icmp;
    case Protocol::other:
      return false;
  }
  return false;
}

bool ServiceSet::isSubsetOf(const ServiceSet& other) const {
  if (other.anyProtocol) return true;
  if (anyProtocol) return false;
  return tcp.isSubsetOf(other.tcp) && udp.isSubsetOf(other.udp) && (!icmp || other.icmp);
}

std::optional<ServiceSet> parseService(std::string_view text,
                                       const ImmutableList<ServiceModel>& services) {
  return parseWithDepth(text, services, 0);
}

}  // namespace velmora::analysis
