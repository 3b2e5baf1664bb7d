// Rows of the operations behind the configuration editors: services and interfaces,
// policies and objects, VPN and DNS, DHCP and IDS.
#include "tests/core/services/catalogue/catalogue_table.h"

#include <nlohmann/json.hpp>

namespace velmora::catalogue {

std::vector<Row> configOperationRows() {
  const json service = {{"id", "dnsmasq"},         {"name", "DHCP/DNS"},
                        {"description", "Leases"}, {"unit", "dnsmasq.service"},
                        {"active", "failed"},      {"sub", "dead"},
                        {"configured", false}};
  const json card = {{"name", "ens20"}, {"mac", "aa:bb:cc:00:11:22"}, {"is_up", true}};
  const json implicitRule = {{"name", "DHCP to firewall"},
                             {"chain", "input"},
                             {"action", "drop"},
                             {"service", "udp:67"},
                             {"from", "LAN"},
                             {"to", "SELF"},
                             {"logged", true},
                             {"reason", "DHCP is on"}};
  const json lease = {
      {"ip", "192.168.1.50"},   {"mac", "aa:bb:cc:dd:ee:ff"}, {"hostname", "cam"},
      {"start_ts", 1767261600}, {"expire_ts", 1767348000},    {"interface", "ens19"},
      {"zone", "LAN"}};
  const json idsRules = {
      {"categories",
       {{{"name", "emerging-scan"}, {"total", 300}, {"enabled", 120}, {"disabled", false}}}},
      {"disabled_signatures",
       {{{"sid", 2200003},
         {"signature", "SURICATA Ethertype unknown"},
         {"disabled_at", "2026-01-15T10:00:00Z"}}}},
      {"update_status", "active"}};

  return {
      // --- Services and interfaces ---
      {"getServicesStatus",
       call([](ApiService& a) { return a.getServicesStatus(); }),
       get("/api/v1/services/status"),
       TestResponse::json(json::array({service})),
       json::array({service}),
       listReader(),
       {{"one service with a flag sent as a text fails the whole list",
         TestResponse::json({service, {{"id", "ids"}, {"configured", "yes"}}}), json::array()},
        {"an object instead of an array", TestResponse::json(service), json::array()}}},
      {"restartService", call([](ApiService& a) { return a.restartService("dnsmasq"); }),
       post("/api/v1/services/restart", {{"id", "dnsmasq"}}), TestResponse::text("restarted"),
       nullptr, action("Omstart misslyckades")},
      {"discoverInterfaces",
       call([](ApiService& a) { return a.discoverInterfaces(); }),
       get("/api/v1/interfaces/discover"),
       TestResponse::json({card, "odd"}),
       json::array({card, "odd"}),
       listReader(),
       {{"an object instead of an array", TestResponse::json(card), json::array()}}},
      {"renewDhcp", call([](ApiService& a) { return a.renewDhcp("if_1"); }),
       post("/api/v1/interfaces/renew-dhcp", {{"id", "if_1"}}), TestResponse::empty(200), nullptr,
       action("Förnyelse misslyckades")},

      // --- Policies and objects ---
      {"getHitCounts",
       call([](ApiService& a) { return a.getHitCounts(); }),
       get("/api/v1/policies/hit-counts"),
       TestResponse::json(
           {{"Web (tcp)", {{"packets", 10}, {"bytes", 1000}}}, {"DefaultDeny", {{"packets", 5}}}}),
       {{"Web (tcp)", {{"packets", 10}, {"bytes", 1000}}}, {"DefaultDeny", {{"packets", 5}}}},
       reader(json::object()),
       {{"a counter that is not an integer gives an empty map",
         TestResponse::json({{"Web", {{"packets", 1.5}}}}), json::object()},
        {"a rule whose counters are not an object", TestResponse::json({{"Web", 7}}),
         json::object()}}},
      {"getImplicitRules",
       call([](ApiService& a) { return a.getImplicitRules(); }),
       get("/api/v1/policies/implicit"),
       TestResponse::json(json::array({implicitRule})),
       json::array({implicitRule}),
       listReader(),
       {{"a chain that is not a text fails the whole list",
         TestResponse::json({implicitRule, {{"chain", 4}}}), json::array()}}},
      {"refreshObjectSource", call([](ApiService& a) { return a.refreshObjectSource("obj_1"); }),
       post("/api/v1/objects/refresh-source", {{"object_id", "obj_1"}}),
       TestResponse::json({{"queued", true}}), true, yesNo()},

      // --- VPN and DNS ---
      {"getOpenVPNCACertPem",
       call([](ApiService& a) { return a.getOpenVPNCACertPem(); }),
       get("/api/v1/vpn/openvpn/ca-info"),
       TestResponse::json({{"ca_cert_pem", "-----BEGIN"}}),
       "-----BEGIN",
       objectReader(),
       {{"no CA yet", TestResponse::json({{"ready", false}}), nullptr},
        {"a CA that is not a text", TestResponse::json({{"ca_cert_pem", 5}}), nullptr}}},
      {"generateOpenVPNClient",
       call([](ApiService& a) { return a.generateOpenVPNClient("laptop"); }),
       post("/api/v1/vpn/openvpn/generate-client", {{"name", "laptop"}}),
       TestResponse::json({{"serial", 4096},
                           {"cert_pem", "PEM"},
                           {"ovpn_config", "client\n"},
                           {"revoked", false},
                           {"note", nullptr}}),
       {{"serial", "4096"},
        {"cert_pem", "PEM"},
        {"ovpn_config", "client\n"},
        {"revoked", "false"},
        {"note", "null"}},
       objectReader(),
       {{"an array instead of an object", TestResponse::json({"PEM"}), nullptr}}},
      {"getWireGuardServerInfo",
       call([](ApiService& a) { return a.getWireGuardServerInfo(); }),
       get("/api/v1/vpn/wireguard/server-info"),
       TestResponse::json({{"public_key", "srvKey="}, {"listen_port", 51820}}),
       {{"public_key", "srvKey="}, {"listen_port", 51820}},
       objectReader(),
       {{"a text instead of an object", TestResponse::json("srvKey="), nullptr}}},
      {"generateWireGuardPeerKeys",
       call([](ApiService& a) { return a.generateWireGuardPeerKeys(); }),
       post("/api/v1/vpn/wireguard/generate-peer-keys"),
       TestResponse::json({{"public_key", "pub="}, {"private_key", "priv="}}),
       {{"public_key", "pub="}, {"private_key", "priv="}},
       objectReader(),
       {{"without the private key", TestResponse::json({{"public_key", "pub="}}), nullptr},
        {"with a null public key",
         TestResponse::json({{"public_key", nullptr}, {"private_key", "priv="}}), nullptr}}},
      {"refreshDNSBlocklist", call([](ApiService& a) { return a.refreshDNSBlocklist("dnsbl_1"); }),
       post("/api/v1/dns/refresh-blocklist", {{"blocklist_id", "dnsbl_1"}}),
       TestResponse::empty(200), true, yesNo()},
      // The id goes into the query percent-encoded: it cannot add a parameter.
      {"getDNSBlocklistDomains",
       call([](ApiService& a) { return a.getDNSBlocklistDomains("ads list&id=2"); }),
       get("/api/v1/dns/blocklist-domains", "id=ads%20list%26id%3D2"),
       TestResponse::json({"ads.example", "track.example"}),
       json::array({"ads.example", "track.example"}),
       listReader(),
       {{"a null reply", TestResponse::json(nullptr), json::array()},
        {"a domain that is not a text fails the whole list", TestResponse::json({"ads.example", 7}),
         json::array()}}},

      // --- DHCP ---
      {"getDhcpLeases",
       call([](ApiService& a) { return a.getDhcpLeases(); }),
       get("/api/v1/dhcp/leases"),
       TestResponse::json(json::array({lease})),
       json::array({lease}),
       listReader(),
       {{"a time sent as a text fails the whole list",
         TestResponse::json({lease, {{"ip", "192.168.1.51"}, {"expire_ts", "soon"}}}),
         json::array()}}},
      {"deleteDhcpLease", call([](ApiService& a) { return a.deleteDhcpLease("192.168.1.50"); }),
       post("/api/v1/dhcp/leases/delete", {{"ip", "192.168.1.50"}}), TestResponse::empty(200),
       nullptr, action("Borttagning misslyckades")},

      // --- IDS ---
      {"getIdsRules",
       call([](ApiService& a) { return a.getIdsRules(); }),
       get("/api/v1/ids/rules"),
       TestResponse::json(idsRules),
       idsRules,
       objectReader(),
       {{"a category count sent as a text",
         TestResponse::json({{"categories", {{{"name", "x"}, {"total", "300"}}}}}), nullptr}}},
      {"postIdsRuleChange",
       call([](ApiService& a) {
         return a.postIdsRuleChange({{"silence_sid", 2200003}});
       }),
       post("/api/v1/ids/rules", {{"silence_sid", 2200003}}),
       TestResponse::text("ok"),
       nullptr,
       // The body trimmed, else "HTTP " and the status; an error's text without prefix.
       {"agent says no", "HTTP 500", [](const std::string& e) { return json(e); }, nullptr},
       {{"202 is done too", TestResponse::text("queued", 202), nullptr},
        {"a body of blanks", TestResponse::text(" \n\t ", 500), "HTTP 500"},
        {"201 is a failure", TestResponse::empty(201), "HTTP 201"}}},
  };
}

}  // namespace velmora::catalogue
