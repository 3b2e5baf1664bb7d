#include "app/core/models/firewall_log_model.h"

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

bool readText(const nlohmann::json& json, const char* key, std::string& out, std::string* whyNot) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  if (!it->is_string()) {
    if (whyNot) *whyNot = std::string("\"") + key + "\" is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool readInteger(const nlohmann::json& json, const char* key, std::int64_t& out,
                 std::string* whyNot) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  const bool fits = it->is_number_integer() &&
                    (!it->is_number_unsigned() ||
                     it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
  if (!fits) {
    if (whyNot) *whyNot = std::string("\"") + key + "\" is not an integer";
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

std::string portText(std::int64_t port) {
  return port < 1 ? std::string() : std::to_string(port);
}

}  // namespace

std::optional<FirewallLogModel> FirewallLogModel::fromJson(const nlohmann::json& json,
                                                           std::string* whyNot) {
  if (!json.is_object()) {
    if (whyNot) *whyNot = "a log entry is not an object";
    return std::nullopt;
  }
  FirewallLogModel m;
  const bool ok =
      readText(json, "timestamp", m.timestamp, whyNot) &&
      readText(json, "action", m.action, whyNot) && readText(json, "chain", m.chain, whyNot) &&
      readText(json, "policy_name", m.policyName, whyNot) &&
      readText(json, "in_iface", m.inIface, whyNot) &&
      readText(json, "out_iface", m.outIface, whyNot) &&
      readText(json, "src_mac", m.srcMac, whyNot) && readText(json, "dst_mac", m.dstMac, whyNot) &&
      readText(json, "src_ip", m.srcIp, whyNot) && readText(json, "dst_ip", m.dstIp, whyNot) &&
      readText(json, "protocol", m.protocol, whyNot) &&
      readInteger(json, "src_port", m.srcPort, whyNot) &&
      readInteger(json, "dst_port", m.dstPort, whyNot);
  if (!ok) return std::nullopt;
  return m;
}

FilterTarget logFilterTargetOf(const FirewallLogModel& entry, const std::string& srcObject,
                               const std::string& dstObject, const std::string& direction) {
  return FilterTarget{
      {"src", {entry.srcIp, srcObject}},
      {"dst", {entry.dstIp, dstObject}},
      {"sport", {portText(entry.srcPort)}},
      {"dport", {portText(entry.dstPort)}},
      {"proto", {entry.protocol}},
      {"action", {entry.accepted() ? "accept" : "deny"}},
      {"rule", {entry.policyName}},
      {"srcmac", {entry.srcMac}},
      {"dstmac", {entry.dstMac}},
      {"in", {entry.inIface}},
      {"out", {entry.outIface}},
      {"dir", {direction}},
  };
}

}  // namespace velmora
