// The agent operations behind the monitoring views: firewall log, security events,
// network health, bandwidth, device dashboard and traffic types.
//
// Every query value is percent-encoded (Query), whatever its origin: a window, a
// resolution or a severity chosen in a view can never add parameters or change the path.
#include "app/core/services/api_service.h"

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// The log is either a bare array of entries, or an object with "entries" (missing or null
// means none) and "truncated" (true only when it is JSON true). One entry that cannot be
// read fails the whole answer.
std::optional<FirewallLogResult> readFirewallLog(const nlohmann::json& reply) {
  const nlohmann::json* entries = &reply;
  FirewallLogResult result;
  if (reply.is_object()) {
    auto truncated = reply.find("truncated");
    result.truncated =
        truncated != reply.end() && truncated->is_boolean() && truncated->get<bool>();
    auto it = reply.find("entries");
    if (it == reply.end() || it->is_null()) return result;
    entries = &*it;
  }
  if (!entries->is_array()) return std::nullopt;
  result.entries.reserve(entries->size());
  for (const nlohmann::json& element : *entries) {
    std::optional<FirewallLogModel> entry = FirewallLogModel::fromJson(element);
    if (!entry) return std::nullopt;
    result.entries.push_back(std::move(*entry));
  }
  return result;
}

}  // namespace

Task<FirewallLogResult> ApiService::getFirewallLog(std::string window) {
  return fetchOr<FirewallLogResult>(
      Request::get("/api/v1/diagnostics/firewall-log", {{"window", window}}), readFirewallLog, {});
}

Task<std::optional<FirewallLogResult>> ApiService::fetchFirewallLog(std::string window) {
  return fetchRecord<FirewallLogResult>(
      Request::get("/api/v1/diagnostics/firewall-log", {{"window", window}}), readFirewallLog);
}

Task<std::vector<SecurityEventModel>> ApiService::getSecurityEvents(std::int64_t limit,
                                                                    std::string severity,
                                                                    std::string source) {
  Query query{{"source", source}, {"limit", std::to_string(limit)}};
  if (!severity.empty()) query.emplace_back("severity", severity);
  return fetchRecords<SecurityEventModel>(
      Request::get("/api/v1/diagnostics/security-events", std::move(query)));
}

Task<Fetched<std::vector<SecurityEventModel>>> ApiService::fetchSecurityEvents(
    std::int64_t limit, std::string severity, std::string source) {
  Query query{{"source", source}, {"limit", std::to_string(limit)}};
  if (!severity.empty()) query.emplace_back("severity", severity);
  return readRecords<SecurityEventModel>(
      Request::get("/api/v1/diagnostics/security-events", std::move(query)));
}

Task<NetworkHealthResult> ApiService::getNetworkHealth() {
  Request request = Request::get("/api/v1/diagnostics/network-health");
  Reply reply = co_await exchange(std::move(request));
  NetworkHealthResult result;
  if (reply.status == 404) {
    result.unsupported = true;  // this agent does not offer the function
  } else if (reply.ok()) {
    std::optional<nlohmann::json> snapshot = parseAnswer(reply.body);
    if (snapshot && snapshot->is_object()) result.data = std::move(snapshot);
  }
  co_return result;
}

Task<std::vector<nlohmann::json>> ApiService::fetchBandwidthStats() {
  return fetchObjects(Request::get("/api/v1/diagnostics/bandwidth"));
}

Task<std::optional<DashboardDataModel>> ApiService::getDashboardDevices(std::string resolution,
                                                                        std::int64_t spark,
                                                                        bool live) {
  Query query{{"res", resolution}, {"spark", std::to_string(spark)}};
  if (live) query.emplace_back("live", "1");
  return fetchRecord<DashboardDataModel>(
      Request::get("/api/v1/dashboard/devices", std::move(query)),
      [](const nlohmann::json& reply) { return DashboardDataModel::fromJson(reply); });
}

Task<std::optional<TrafficTypesModel>> ApiService::getTrafficTypes(std::string resolution) {
  // All devices (an empty address) and the 20 busiest domains.
  return fetchRecord<TrafficTypesModel>(
      Request::get("/api/v1/dashboard/traffic-types",
                   {{"res", resolution}, {"ip", ""}, {"domains", "20"}}),
      [](const nlohmann::json& reply) { return TrafficTypesModel::fromJson(reply); });
}

}  // namespace velmora
