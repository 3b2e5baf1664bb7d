#pragma once
// The table of the agent operation catalogue: one row per way of calling an operation,
// with the request it must send, a good reply and the result it must give, and its
// results for the four failures every operation meets (a failure status with and without
// a body, a refused connection, a status-200 body that is not JSON) plus the edge cases
// of its own.
//
// Results are compared as JSON (render): a record by its written form, none as null, a
// list as an array, a pair as an object of its two members.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/base/async.h"
#include "app/core/services/api_service.h"
#include "tests/support/test_server.h"

namespace velmora::catalogue {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::TestResponse;

// ---- Results as JSON --------------------------------------------------------------------

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<std::map<std::string, V>> : std::true_type {};

template <class T>
json render(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? render(*value) : json(nullptr);
  } else if constexpr (IsVector<T>::value) {
    json array = json::array();
    for (const auto& item : value)
      array.push_back(render(item));
    return array;
  } else if constexpr (IsMap<T>::value) {
    json object = json::object();
    for (const auto& [key, item] : value)
      object[key] = render(item);
    return object;
  } else if constexpr (std::is_same_v<T, FirewallLogResult>) {
    return {{"entries", render(value.entries)}, {"truncated", value.truncated}};
  } else if constexpr (std::is_same_v<T, NetworkHealthResult>) {
    return {{"data", render(value.data)}, {"unsupported", value.unsupported}};
  } else if constexpr (std::is_same_v<T, TimezonesResult>) {
    return {{"available", render(value.available)}, {"current", value.current}};
  } else if constexpr (std::is_same_v<T, BackupResult>) {
    return {{"backup", render(value.backup)}, {"error", render(value.error)}};
  } else if constexpr (std::is_same_v<T, FirewallLogModel>) {
    return {{"timestamp", value.timestamp}, {"action", value.action},
            {"chain", value.chain},         {"policy_name", value.policyName},
            {"in_iface", value.inIface},    {"out_iface", value.outIface},
            {"src_mac", value.srcMac},      {"dst_mac", value.dstMac},
            {"src_ip", value.srcIp},        {"dst_ip", value.dstIp},
            {"protocol", value.protocol},   {"src_port", value.srcPort},
            {"dst_port", value.dstPort}};
  } else if constexpr (requires { value.toJson(); }) {
    return json::parse(value.toJson().dump());
  } else {
    return json(value);
  }
}

template <class T>
Task<json> rendered(Task<T> task) {
  T value = co_await task;
  co_return render(value);
}

// How a row calls its operation.
using Call = std::function<Task<json>(ApiService&)>;

template <class F>
Call call(F operation) {
  return [operation](ApiService& api) { return rendered(operation(api)); };
}

// ---- The request an operation must send ---------------------------------------------------

struct ExpectedRequest {
  std::string method;
  std::string path;
  std::string query;                // as sent, percent-encoded; "" for none
  std::optional<std::string> body;  // the exact JSON text; none: no body at all
  bool headers = true;              // false: no headers at all (not even the content type)
};

inline ExpectedRequest get(std::string path, std::string query = "") {
  return {"GET", std::move(path), std::move(query), std::nullopt};
}
inline ExpectedRequest post(std::string path) {
  return {"POST", std::move(path), "", std::nullopt};
}
inline ExpectedRequest post(std::string path, const ordered_json& body) {
  return {"POST", std::move(path), "", body.dump()};
}

// ---- Results of the failures every operation meets -------------------------------------------

// The failure status used for the two status cases, and the body of the first.
inline constexpr int kFailureStatus = 500;
inline constexpr const char* kFailureBody = "  agent says no\n";
// A status-200 body that is not JSON.
inline constexpr const char* kMalformedBody = R"({"broken": )";
// The error text the client gives to a status-200 reply it cannot read.
inline constexpr const char* kUnreadable = "oläsbart svar från brandväggen";

struct Failures {
  json statusWithBody;     // kFailureStatus with kFailureBody
  json statusWithoutBody;  // kFailureStatus with an empty body
  // A refused connection, given the connection error's text.
  std::function<json(const std::string& error)> refused;
  json malformedBody;  // status 200 with kMalformedBody
};

// A reader: the same failure result every time (an empty list, none, an empty map...).
inline Failures reader(json failure) {
  return {failure, failure, [failure](const std::string&) { return failure; }, failure};
}
inline Failures listReader() {
  return reader(json::array());
}
inline Failures objectReader() {
  return reader(nullptr);
}
// A yes/no action does not read the body: a 200 with any body is done.
inline Failures yesNo() {
  return {false, false, [](const std::string&) { return json(false); }, true};
}
// An action with error text: the body verbatim, else the fallback; "prefix" + the error.
inline Failures action(const std::string& fallback, const std::string& prefix = "Fel: ") {
  return {kFailureBody, fallback, [prefix](const std::string& e) { return json(prefix + e); },
          nullptr};
}
// An action after which the appliance restarts: a connection the agent drops once it took
// the request counts as done (its own rows), but a refused connection never reached it.
inline Failures actionDoneOnError(const std::string& fallback) {
  return {kFailureBody, fallback, [](const std::string& e) { return json("Fel: " + e); },
          nullptr};
}
// A command with output reads its reply: one that is not JSON is an error.
inline Failures command(const std::string& fallback) {
  return {kFailureBody, fallback, [](const std::string& e) { return json("Fel: " + e); },
          std::string("Fel: ") + kUnreadable};
}
// A tool that reaches out from the appliance: its trimmed text, or the status, when the
// agent refused; "Ingen kontakt" when the request never reached it (`lost` is said of a
// connection the agent took and dropped).
inline Failures reachingCommand(const std::string& lost = "Ingen kontakt: ") {
  return {"agent says no", "Fel: HTTP 500", [lost](const std::string& e) { return json(lost + e); },
          std::string("Fel: ") + kUnreadable};
}

// ---- Rows ---------------------------------------------------------------------------------------

// One more reply and the result it must give.
struct Extra {
  std::string name;
  TestResponse reply;
  json expected;
};

struct Row {
  std::string name;  // the operation, and the variant of its call when it has several
  Call call;
  ExpectedRequest request;
  TestResponse good;
  json success;  // the result for `good`
  Failures failures;
  std::vector<Extra> extras = {};
};

// The rows of each family of operations.
std::vector<Row> configOperationRows();
std::vector<Row> monitoringRows();
std::vector<Row> toolRows();
std::vector<Row> adminRows();

inline std::vector<Row> allRows() {
  std::vector<Row> rows;
  for (auto family : {configOperationRows, monitoringRows, toolRows, adminRows}) {
    for (Row& row : family())
      rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velmora::catalogue
