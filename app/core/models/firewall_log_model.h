#pragma once
// One entry of the firewall's packet log as the agent reports it.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/core/log_filter/log_filter.h"

namespace velmora {

struct FirewallLogModel {
  std::string timestamp;        // server time text
  std::string action = "deny";  // "accept" for accepted traffic, anything else is denied
  std::string chain;
  std::string policyName;
  std::string inIface;
  std::string outIface;
  std::string srcMac;
  std::string dstMac;
  std::string srcIp;
  std::string dstIp;
  std::string protocol;
  std::int64_t srcPort = 0;  // 0 when none
  std::int64_t dstPort = 0;

  // Reads one entry: a missing or null key takes its default; a value of another JSON
  // type (a port sent as a string) makes the entry unreadable, and `whyNot` says which.
  static std::optional<FirewallLogModel> fromJson(const nlohmann::json& json,
                                                  std::string* whyNot = nullptr);

  // True exactly when the action is "accept" (case-sensitive).
  bool accepted() const { return action == "accept"; }

  bool operator==(const FirewallLogModel&) const = default;
};

// The filter target of one entry for the log filter language. `srcObject` and
// `dstObject` are the names of the address objects holding the addresses ("" for
// none); `direction` is the entry's direction class ("IN", "OUT" or "INTERNAL").
FilterTarget logFilterTargetOf(const FirewallLogModel& entry, const std::string& srcObject,
                               const std::string& dstObject, const std::string& direction);

}  // namespace velmora
