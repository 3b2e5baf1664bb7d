// The agent operations behind the configuration editors: services and interfaces,
// policies and objects, VPN and DNS, DHCP leases and the IDS rule selection.
#include "app/core/models/record_codec.h"

#include <nlohmann/json.hpp>
#include "app/core/services/api_service.h"

namespace velmora {

// --- Services and interfaces ------------------------------------------------------------

Task<std::vector<ServiceStatusModel>> ApiService::getServicesStatus() {
  return fetchRecords<ServiceStatusModel>(Request::get("/api/v1/services/status"));
}

Task<Fetched<std::vector<ServiceStatusModel>>> ApiService::fetchServicesStatus() {
  return readRecords<ServiceStatusModel>(Request::get("/api/v1/services/status"));
}

Task<std::optional<std::string>> ApiService::restartService(std::string id) {
  return postAction(Request::post("/api/v1/services/restart", {{"id", id}}),
                    {fixedText("Omstart misslyckades")});
}

Task<std::vector<nlohmann::json>> ApiService::discoverInterfaces() {
  return fetchList<nlohmann::json>(
      Request::get("/api/v1/interfaces/discover"),
      [](const nlohmann::json& element) -> std::optional<nlohmann::json> { return element; });
}

Task<std::optional<std::string>> ApiService::renewDhcp(std::string id) {
  return postAction(Request::post("/api/v1/interfaces/renew-dhcp", {{"id", id}}),
                    {fixedText("Förnyelse misslyckades")});
}

// --- Policies and objects ---------------------------------------------------------------

Task<HitCounts> ApiService::getHitCounts() {
  return fetchOr<HitCounts>(
      Request::get("/api/v1/policies/hit-counts"),
      [](const nlohmann::json& reply) { return records::readStrict<HitCounts>(reply); }, {});
}

Task<std::vector<ImplicitRuleModel>> ApiService::getImplicitRules() {
  return fetchRecords<ImplicitRuleModel>(Request::get("/api/v1/policies/implicit"));
}

Task<bool> ApiService::refreshObjectSource(std::string objectId) {
  return postFlag(Request::post("/api/v1/objects/refresh-source", {{"object_id", objectId}}));
}

// --- VPN and DNS --------------------------------------------------------------------------

Task<std::optional<std::string>> ApiService::getOpenVPNCACertPem() {
  return fetchRecord<std::string>(Request::get("/api/v1/vpn/openvpn/ca-info"),
                                  [](const nlohmann::json& reply) -> std::optional<std::string> {
                                    if (!reply.is_object()) return std::nullopt;
                                    auto pem = reply.find("ca_cert_pem");
                                    if (pem == reply.end() || pem->is_null()) return std::nullopt;
                                    return pem->get<std::string>();  // throws for another type
                                  });
}

Task<Fetched<std::string>> ApiService::fetchOpenVPNCACertPem() {
  return readRecord<std::string>(Request::get("/api/v1/vpn/openvpn/ca-info"),
                                 [](const nlohmann::json& reply) -> std::optional<std::string> {
                                   if (!reply.is_object()) return std::nullopt;
                                   auto pem = reply.find("ca_cert_pem");
                                   if (pem == reply.end() || pem->is_null()) return "";
                                   return pem->get<std::string>();  // throws for another type
                                 });
}

Task<std::optional<TextMap>> ApiService::generateOpenVPNClient(std::string name) {
  return fetchTextMap(Request::post("/api/v1/vpn/openvpn/generate-client", {{"name", name}}));
}

Task<std::optional<nlohmann::json>> ApiService::getWireGuardServerInfo() {
  return fetchObject(Request::get("/api/v1/vpn/wireguard/server-info"));
}

Task<Fetched<nlohmann::json>> ApiService::fetchWireGuardServerInfo() {
  return readRecord<nlohmann::json>(
      Request::get("/api/v1/vpn/wireguard/server-info"),
      [](const nlohmann::json& reply) -> std::optional<nlohmann::json> {
        if (!reply.is_object()) return std::nullopt;
        return reply;
      });
}

Task<std::optional<TextMap>> ApiService::generateWireGuardPeerKeys() {
  // A peer without its public key would be stored with an unusable key.
  return fetchTextMap(Request::post("/api/v1/vpn/wireguard/generate-peer-keys"),
                      {"public_key", "private_key"});
}

Task<bool> ApiService::refreshDNSBlocklist(std::string blocklistId) {
  return postFlag(Request::post("/api/v1/dns/refresh-blocklist", {{"blocklist_id", blocklistId}}));
}

Task<std::vector<std::string>> ApiService::getDNSBlocklistDomains(std::string id) {
  // The id is percent-encoded like every query value: it cannot add parameters.
  return fetchOr<std::vector<std::string>>(
      Request::get("/api/v1/dns/blocklist-domains", {{"id", id}}),
      [](const nlohmann::json& reply) -> std::optional<std::vector<std::string>> {
        if (reply.is_null()) return std::vector<std::string>{};
        return records::readStrict<std::vector<std::string>>(reply);
      },
      {});
}

// --- DHCP -----------------------------------------------------------------------------------

Task<std::vector<DhcpLeaseModel>> ApiService::getDhcpLeases() {
  return fetchRecords<DhcpLeaseModel>(Request::get("/api/v1/dhcp/leases"));
}

Task<Fetched<std::vector<DhcpLeaseModel>>> ApiService::fetchDhcpLeases() {
  return readRecords<DhcpLeaseModel>(Request::get("/api/v1/dhcp/leases"));
}

Task<std::optional<std::string>> ApiService::deleteDhcpLease(std::string ip) {
  return postAction(Request::post("/api/v1/dhcp/leases/delete", {{"ip", ip}}),
                    {fixedText("Borttagning misslyckades")});
}

// --- IDS --------------------------------------------------------------------------------------

Task<std::optional<IdsRulesModel>> ApiService::getIdsRules() {
  return fetchRecord<IdsRulesModel>(
      Request::get("/api/v1/ids/rules"),
      [](const nlohmann::json& reply) { return IdsRulesModel::fromJson(reply); });
}

Task<Fetched<IdsRulesModel>> ApiService::fetchIdsRules() {
  return readRecord<IdsRulesModel>(
      Request::get("/api/v1/ids/rules"),
      [](const nlohmann::json& reply) { return IdsRulesModel::fromJson(reply); });
}

Task<std::optional<std::string>> ApiService::postIdsRuleChange(nlohmann::ordered_json change) {
  ActionTexts texts{
      .fallback = [](int status) { return "HTTP " + std::to_string(status); },
      .errorPrefix = "",
      .body = ActionTexts::Body::trimmed,
      .success = {200, 202},  // the agent may take the change for later
  };
  return postAction(Request::post("/api/v1/ids/rules", std::move(change)), std::move(texts));
}

}  // namespace velmora
