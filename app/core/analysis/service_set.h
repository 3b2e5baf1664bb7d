#pragma once
// What a rule's "service" text lets through, as exact port sets per protocol.
//
// Forms: "ANY" (every protocol and port); the presets "HTTP", "HTTPS", "SSH", "DNS", "RDP"
// and "ICMP"; "icmp"; a bare protocol "tcp" or "udp" (all its ports); and a comma list of
// parts "7201", "tcp:443", "udp:5000", "7000-8000", "TCP:8000-8100", where a part without
// its own "tcp:" or "udp:" takes the protocol of the part before it (the first one TCP).
// Letters may be of either case. The name or id of an entry of the document's "services"
// list stands for its ports (under its protocol) and its members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/analysis/interval_set.h"
#include "app/core/models/config_model.h"

namespace velmora::analysis {

using PortSet = IntervalSet<std::uint32_t>;

enum class Protocol { tcp, udp, icmp, other };

// "tcp", "udp", "icmp", "icmpv6" and "ipv6-icmp" (any case); anything else is `other`.
Protocol protocolOf(std::string_view name);

struct ServiceSet {
  bool anyProtocol = false;  // every protocol, every port
  PortSet tcp{};
  PortSet udp{};
  bool icmp = false;

  static ServiceSet any() { return {.anyProtocol = true}; }
  bool matches(Protocol protocol, std::uint32_t port) const;
  bool isSubsetOf(const ServiceSet& other) const;
  bool operator==(const ServiceSet&) const = default;
};

// The set of a service text; none when a part cannot be read (a port above 65535, an
// unknown word).
std::optional<ServiceSet> parseService(std::string_view text,
                                       const ImmutableList<ServiceModel>& services = {});

inline constexpr std::uint32_t kMaxPort = 65535;

}  // namespace velmora::analysis
