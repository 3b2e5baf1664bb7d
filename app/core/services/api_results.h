#pragma once
// Results of the agent operations that answer with more than one value, and the options
// of the port scan. Each result's default value is the operation's failure result.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/models/firewall_log_model.h"
#include "app/core/services/transfer_progress.h"

namespace velmora {

// Packet and byte counters by rule key: key -> counter name ("packets", "bytes") -> value.
using HitCounts = std::map<std::string, std::map<std::string, std::int64_t>>;

// Why a read of the agent gave nothing: no answer at all (`error` says why), a failure
// status (with what the agent said, when it said anything), or a status-200 answer that
// is not what was asked for.
struct ReadFailure {
  int status = 0;           // the failure status; 0 when there was none
  std::string agentText = {};  // the agent's text with that status, on one line; "" for none
  bool unreadable = false;     // status 200, but not JSON or not of the expected shape
  std::string error = {};      // why there was no answer (status 0, not unreadable)
  // For an unreadable answer, what in it could not be read, when the reader said so
  // ("interfaces[0].mtu: expected an integer, got an integer beyond 64 bits").
  std::string unreadablePart = {};
  bool operator==(const ReadFailure&) const = default;
};

// A read's value, or why there is none. A view tells "could not be loaded" (no value)
// from "there is none" (a value that is an empty list).
template <class T>
struct Fetched {
  std::optional<T> value = std::nullopt;
  ReadFailure failure = {};  // meaningful only without a value
  bool ok() const { return value.has_value(); }
  bool operator==(const Fetched&) const = default;
};

// The firewall log for a time window; `truncated` when the agent capped the answer.
struct FirewallLogResult {
  std::vector<FirewallLogModel> entries;
  bool truncated = false;
  bool operator==(const FirewallLogResult&) const = default;
};

// One network-health snapshot; `unsupported` when the agent does not offer the function
// (then there is no snapshot either).
struct NetworkHealthResult {
  std::optional<nlohmann::json> data;
  bool unsupported = false;
  bool operator==(const NetworkHealthResult&) const = default;
};

// The time zones the appliance offers, and the one it uses now.
struct TimezonesResult {
  std::vector<std::string> available;
  std::string current;
  bool operator==(const TimezonesResult&) const = default;
};

// A backup: the agent's Base64 backup text, or an error text; exactly one is present.
struct BackupResult {
  std::optional<std::string> backup;
  std::optional<std::string> error;
  bool operator==(const BackupResult&) const = default;
};

// The five switches of a port scan.
struct NmapOptions {
  bool synScan = false;     // TCP SYN scan (-sS)
  bool fullTcp = false;     // every TCP port with service versions (-p- -sV)
  bool udpScan = false;     // UDP scan (-sU)
  bool osDetect = false;    // OS detection (-O)
  bool fastTiming = false;  // fast timing (-T4)
  bool operator==(const NmapOptions&) const = default;
};

}  // namespace velmora
