#pragma once
// The client's own management connection to the agent, as a connection the rule engine
// can trace: from the client's address to the agent's address and API port, TCP,
// addressed to the firewall itself.
//
// The client's address is the local address the system would send from toward the agent
// (a UDP socket is connected to the agent's address and asked for its own; nothing is
// sent). When that cannot be found (no route, a name that does not resolve), the check
// stands in a client on the network of the firewall's interface that holds the agent's
// address: zone- and network-wide rules are judged as for the real client, rules naming
// one workstation are not. Resolving a name may wait on the network: call from a worker.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/analysis/lock_out.h"
#include "app/core/analysis/rule_engine.h"
#include "app/core/models/config_model.h"

namespace velmora {

struct AgentEndpoint {
  std::string host;          // as written in the address (brackets of IPv6 removed)
  std::uint32_t port = 443;  // the URL's port, else 443 for https and 80 for http
  bool operator==(const AgentEndpoint&) const = default;
};

// "https://192.168.1.1:8443/..." as host and port; none for an address without a host.
std::optional<AgentEndpoint> agentEndpointOf(std::string_view url);

// The address text of `host` (a literal, or the first address a name resolves to).
std::optional<std::string> resolveAddress(const std::string& host);

// The local address the system sends from toward `address` and `port`.
std::optional<std::string> localAddressToward(const std::string& address, std::uint32_t port);

// A stand-in client on the network of the interface holding `agentAddress`: the first
// address of that network that is not the firewall's own. The agent's own address when
// it is a loopback one; none when no interface holds it.
std::optional<std::string> standInClient(const ConfigModel& document,
                                         const std::string& agentAddress);

struct ManagementConnection {
  analysis::Connection connection;
  bool standIn = false;  // the source is the stand-in client, not the real address
};

// The connection for the agent at `url`, judged against `document` for the stand-in.
std::optional<ManagementConnection> managementConnection(std::string_view url,
                                                         const ConfigModel& document);

struct ManagementCheck {
  analysis::LockOutCheck check;
  ManagementConnection management;
};

// The management connection for the agent at `url` through `running` and `candidate`;
// none when the connection cannot be made out. Compiles both documents: for large ones,
// call from a worker.
std::optional<ManagementCheck> checkManagementConnection(std::string_view url,
                                                         const ConfigModel& running,
                                                         const ConfigModel& candidate);

}  // namespace velmora
