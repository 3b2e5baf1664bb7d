#include "vpn.h"

#include <algorithm>
#include <cctype>

#include "agent.h"
#include "config_store.h"
#include "router.h"
#include "seed_config.h"
#include "tls.h"

namespace velmora::agent {

namespace {
const Json& section(const Json& doc, const char* name) {
  static const Json none = Json::object();
  return doc.contains(name) && doc[name].is_object() ? doc[name] : none;
}
}  // namespace

void checkClientName(const std::string& name) {
  if (name.empty() || name.size() > 64) {
    throw HttpError{400, "The client name must have 1 to 64 characters."};
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) throw HttpError{400, "The client name holds a control character."};
  }
}

void VpnService::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/vpn/wireguard/server-info", Access::session,
             [this](const Request&) { return Response::json(wireGuardServerInfo()); });
  router.add("POST", "/api/v1/vpn/wireguard/generate-peer-keys", Access::admin,
             [this](const Request&) { return Response::json(newPeerKeys()); });
  router.add("GET", "/api/v1/vpn/openvpn/ca-info", Access::session,
             [this](const Request&) { return Response::json(caInfo()); });
  router.add("POST", "/api/v1/vpn/openvpn/generate-client", Access::admin,
             [this](const Request& r) {
               return Response::json(newOpenVpnClient(requireText(requireBody(r), "name")));
             });
}

Json VpnService::wireGuardServerInfo() const {
  const Json& wg = section(agent_.config().running(), "wireguard");
  Json peers = Json::array();
  for (const auto& p : wg.value("peers", Json::array())) {
    if (!p.is_object() || !p.value("enabled", true)) continue;
    peers.push_back(
        {{"public_key", p.value("public_key", "")}, {"allowed_ips", p.value("allowed_ips", "")}});
  }
  return {{"interface", "wg0"},
          {"public_key", agent_.keys().wireguard.publicKey},
          {"listen_port", wg.value("listen_port", 51820)},
          {"address", wg.value("address", "")},
          {"running", wg.value("enabled", false)},
          {"peers", peers}};
}

Json VpnService::newPeerKeys() const {
  X25519KeyPair pair = makeX25519KeyPair();
  return {{"public_key", pair.publicKey}, {"private_key", pair.privateKey}};
}

Json VpnService::caInfo() const {
  const std::string& pem = agent_.keys().openvpnCa.cert;
  return {{"ca_cert_pem", pem}, {"fingerprint_sha256", certificateFingerprint(pem)}};
}

Json VpnService::newOpenVpnClient(const std::string& name) const {
  checkClientName(name);
  const Json& ovpn = section(agent_.config().running(), "openvpn");
  std::string serial;
  CertificatePem cert = issueClientCertificate(agent_.keys().openvpnCa, name, 825, serial);
  std::string proto = ovpn.value("protocol", "udp") == "tcp" ? "tcp" : "udp";
  std::string endpoint = ovpn.value("endpoint", "");
  bool plain = std::all_of(endpoint.begin(), endpoint.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
  if (!plain) endpoint.clear();  // never let a typed text add lines to the profile
  if (endpoint.empty())
    endpoint =
        agent_.config().running().value("settings", Json::object()).value("hostname", "firewall");
  std::string profile =
      "# OpenVPN client profile, issued by the firewall\n"
      "client\n"
      "dev tun\n"
      "proto " +
      proto +
      "\n"
      "remote " +
      endpoint + " " + std::to_string(ovpn.value("listen_port", 1194)) +
      "\n"
      "resolv-retry infinite\n"
      "nobind\n"
      "persist-key\n"
      "persist-tun\n"
      "remote-cert-tls server\n"
      "cipher AES-256-GCM\n"
      "data-ciphers AES-256-GCM:CHACHA20-POLY1305\n"
      "verb 3\n"
      "<ca>\n" +
      agent_.keys().openvpnCa.cert +
      "</ca>\n"
      "<cert>\n" +
      cert.cert +
      "</cert>\n"
      "<key>\n" +
      cert.key + "</key>\n";
  agent_.log("openvpn: issued a client certificate, serial " + serial);
  return {{"serial", serial}, {"cert_pem", cert.cert}, {"ovpn_config", profile}};
}

}  // namespace velmora::agent
