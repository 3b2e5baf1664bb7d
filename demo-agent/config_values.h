#pragma once
// The agent's judgement of a candidate's values, after its shape has been checked: the
// addresses, networks, ports and zone names it would hand to the system must parse. A
// real appliance refuses a route to 10.99.0.0/33 rather than storing it.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::agent {

// None when every checked value parses; else a text naming the first member that does
// not, e.g. `static_routes[2].network: "10.99.0.0/33" is not a network (address/prefix)`.
// Empty texts count as not given (the members are optional) except where a value is
// required (a route's network and gateway). Expects a document that passed checkDocument.
std::optional<std::string> checkValues(const nlohmann::json& document);

// The parsers, for tests.
bool isIpAddress(const std::string& text);  // IPv4 dotted quad or IPv6
bool isNetwork(const std::string& text);    // address "/" prefix within the family's bits
bool isAddressOrNetwork(const std::string& text);
bool isPortOrRange(const std::string& text);  // 1-65535, or "a-b" / "a:b" with a <= b
bool isZoneName(const std::string& text);     // letters, digits, "_", "-", ".", at most 32

}  // namespace velmora::agent
