#pragma once
// The agent's own decision on a connection: which rule of a configuration document (its
// policies, then its automatic rules, then the default deny) lets it through or stops it.
// The simulated firewall log names this rule. IPv4 only; an IPv6 connection is decided by
// the default deny.

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace velmora::agent {

struct Flow {
  std::string src;
  std::string dst;
  std::string proto;  // "tcp", "udp", "icmp", ...
  int port = 0;
  bool toFirewall = false;  // addressed to one of the firewall's own addresses
  int weekday = 0;          // 0 Monday, on the appliance's clock
  int minute = 0;           // since midnight
};

struct RuleDecision {
  std::string rule;    // the policy's or automatic rule's name, or "DefaultDeny"
  std::string action;  // "accept", "drop" or "reject" ("accept" for a port forward)
  // The firewall logs the connection: a policy with "logging", the default deny, and the
  // automatic deny of inbound WAN traffic (logged as DefaultDeny: `logName`).
  bool logged = true;
  std::string logName;
};

RuleDecision decideFlow(const nlohmann::json& doc, const Flow& flow);

// The weekday (0 Monday) and minute of a local time text "YYYY-MM-DDTHH:MM...".
std::optional<std::pair<int, int>> weekMinuteOf(const std::string& text);

}  // namespace velmora::agent
