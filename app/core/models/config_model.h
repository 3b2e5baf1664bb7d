#pragma once
// The configuration document: the agent's JSON configuration read into immutable,
// structurally shared records.
//
// Reading and writing:
//   std::string why;
//   auto cfg = ConfigModel::fromJsonText(body, &why);   // nullopt (and a reason) on a wrong type
//   auto cfg = ConfigModel::fromJson(json, &why);       // the same from a parsed JSON value
//   std::string text = cfg->toJsonText();           // the body sent to the agent
//
// Reading from views:
//   cfg.policies[i].name
//   cfg.settings->rollbackTimeoutSec                 // settings is never null
//   cfg.dns ? cfg.dns->enabled : false               // optional sections may be null
//   for (const InterfaceModel& ifc : cfg.interfaces) ...
//
// Editing builds a new document; everything that did not change is shared:
//   auto next = cfg.copyWith({.policies = cfg.policies.with(i, p.copyWith({.enabled = false}))});
//   auto next = cfg.copyWith({.dns = share(cfg.dns->copyWith({.recursive = true}))});
//   auto next = cfg.copyWith({.settings = share(cfg.settings->copyWith({.timezone = "UTC"}))});
//   auto next = cfg.copyWith({.zones = ImmutableList<ZoneModel>{{.name = "DMZ"}}});
// Inside Changes a bare {} means "not given" (an empty std::optional): to give an empty
// or literal list, name its type, as in ImmutableList<std::string>{} or {"Monday"}.
//
// Members are named after the JSON keys in lower camel case, with two exceptions: the
// "interface" key of the IDS section is `interfaceDevice`, and the "protected" key of a
// policy is `isProtected` (protected is a C++ keyword). The field lists below are the
// tables of keys, defaults and write rules; model_fields.h explains their columns.
// A model is a plain struct: build one with member initialisers or by assignment before
// sharing it; once shared it is never changed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "app/core/models/immutable_list.h"
#include "app/core/models/model_fields.h"

namespace velmora {

// Shares a freshly built record, for the optional records and settings of a document.
template <class T>
std::shared_ptr<const T> share(T value) {
  return std::make_shared<const T>(std::move(value));
}

// ---- Settings, interfaces, zones --------------------------------------------------------

#define VELMORA_SETTINGS_FIELDS(X)                                                          \
  X(std::string, hostname, "hostname", "velmora", Always)                                   \
  X(std::int64_t, apiPort, "api_port", 8443, Always)                                        \
  X(std::string, mode, "mode", "", Always)                                                  \
  X(std::int64_t, rollbackTimeoutSec, "rollback_timeout_sec", 30, Always)                   \
  X(ImmutableList<std::string>, allowedManagementLan, "allowed_management_lan", {}, Always) \
  X(std::string, timezone, "timezone", "", Always)

struct SettingsModel {
  VELMORA_MODEL_BODY(SettingsModel, VELMORA_SETTINGS_FIELDS)
  // True exactly when "mode" is "host" (case-sensitive).
  bool isHostMode() const { return mode == "host"; }
};

// The one shared default settings record (what a document without "settings" holds).
const std::shared_ptr<const SettingsModel>& defaultSettings();

#define VELMORA_DHCP_RESERVATION_FIELDS(X)         \
  X(std::string, hostname, "hostname", "", Always) \
  X(std::string, mac, "mac", "", Always)           \
  X(std::string, ip, "ip", "", Always)

struct DHCPReservationModel {
  VELMORA_MODEL_BODY(DHCPReservationModel, VELMORA_DHCP_RESERVATION_FIELDS)
};

#define VELMORA_DHCP_CONFIG_FIELDS(X)                                  \
  X(bool, enabled, "enabled", false, Always)                           \
  X(std::string, rangeStart, "range_start", "", Always)                \
  X(std::string, rangeEnd, "range_end", "", Always)                    \
  X(std::string, gateway, "gateway", "", Always)                       \
  X(ImmutableList<std::string>, dnsServers, "dns_servers", {}, Always) \
  X(std::int64_t, leaseTimeSec, "lease_time_sec", 86400, Always)       \
  X(ImmutableList<DHCPReservationModel>, reservations, "reservations", {}, Always)

struct DHCPConfigModel {
  VELMORA_MODEL_BODY(DHCPConfigModel, VELMORA_DHCP_CONFIG_FIELDS)
};

#define VELMORA_INTERFACE_FIELDS(X)                                    \
  X(std::string, id, "id", "", Always)                                 \
  X(std::string, name, "name", "", Always)                             \
  X(std::string, device, "device", "", Always)                         \
  X(std::string, parent, "parent", "", Always)                         \
  X(std::int64_t, vlanId, "vlan_id", 0, Always)                        \
  X(std::string, zone, "zone", "LAN", Always)                          \
  X(bool, enabled, "enabled", true, Always)                            \
  X(std::string, addressType, "address_type", "static", Always)        \
  X(std::string, ipv4, "ipv4", "", Always)                             \
  X(std::string, gateway, "gateway", "", Always)                       \
  X(ImmutableList<std::string>, dnsServers, "dns_servers", {}, Always) \
  X(std::int64_t, mtu, "mtu", 1500, Always)                            \
  X(std::string, macAddress, "mac_address", "", Always)                \
  X(std::shared_ptr<const DHCPConfigModel>, dhcp, "dhcp", nullptr, WhenSet)

struct InterfaceModel {
  VELMORA_MODEL_BODY(InterfaceModel, VELMORA_INTERFACE_FIELDS)
};

#define VELMORA_ZONE_FIELDS(X)             \
  X(std::string, name, "name", "", Always) \
  X(std::string, description, "description", "", Always)

struct ZoneModel {
  VELMORA_MODEL_BODY(ZoneModel, VELMORA_ZONE_FIELDS)
};

#define VELMORA_STATIC_ROUTE_FIELDS(X)                \
  X(std::string, id, "id", "", Always)                \
  X(std::string, name, "name", "", Always)            \
  X(bool, enabled, "enabled", true, Always)           \
  X(std::string, network, "network", "", Always)      \
  X(std::string, gateway, "gateway", "", Always)      \
  X(std::string, interface, "interface", "", WhenSet) \
  X(std::string, description, "description", "", Always)

struct StaticRouteModel {
  VELMORA_MODEL_BODY(StaticRouteModel, VELMORA_STATIC_ROUTE_FIELDS)
};

// ---- Policies -----------------------------------------------------------------------------

#define VELMORA_POLICY_SCHEDULE_FIELDS(X)                  \
  X(bool, enabled, "enabled", false, Always)               \
  X(ImmutableList<std::string>, days, "days", {}, Always)  \
  X(std::string, startTime, "start_time", "08:00", Always) \
  X(std::string, endTime, "end_time", "17:00", Always)

struct PolicyScheduleModel {
  VELMORA_MODEL_BODY(PolicyScheduleModel, VELMORA_POLICY_SCHEDULE_FIELDS)
};

// Held in this order; written as external_port, internal_ip, external_ip, internal_port,
// protocol (see config_model.cpp).
#define VELMORA_NAT_CONFIG_FIELDS(X)                        \
  X(std::int64_t, externalPort, "external_port", 0, Always) \
  X(std::string, internalIp, "internal_ip", "", Always)     \
  X(std::int64_t, internalPort, "internal_port", 0, Always) \
  X(std::string, protocol, "protocol", "tcp", Always)       \
  X(std::string, externalIp, "external_ip", "", WhenSet)

struct NATConfigModel {
  VELMORA_MODEL_BODY(NATConfigModel, VELMORA_NAT_CONFIG_FIELDS)
};

#define VELMORA_POLICY_FIELDS(X)                                         \
  X(std::string, id, "id", "", Always)                                   \
  X(std::string, name, "name", "", Always)                               \
  X(bool, enabled, "enabled", true, Always)                              \
  X(std::int64_t, priority, "priority", 100, Always)                     \
  X(std::string, sourceZone, "source_zone", "ANY", Always)               \
  X(std::string, destZone, "dest_zone", "ANY", Always)                   \
  X(std::string, sourceObj, "source_obj", "ANY", Always)                 \
  X(std::string, destObj, "dest_obj", "ANY", Always)                     \
  X(std::string, service, "service", "ANY", Always)                      \
  X(std::string, action, "action", "accept", Always)                     \
  X(std::shared_ptr<const NATConfigModel>, nat, "nat", nullptr, WhenSet) \
  X(bool, logging, "logging", false, Always)                             \
  X(std::string, description, "description", "", Always)                 \
  X(bool, local, "local", false, Always)                                 \
  X(bool, critical, "critical", false, Always)                           \
  X(bool, isProtected, "protected", false, Always)                       \
  X(std::shared_ptr<const PolicyScheduleModel>, schedule, "schedule", nullptr, WhenSet)

struct PolicyModel {
  VELMORA_MODEL_BODY(PolicyModel, VELMORA_POLICY_FIELDS)
};

// ---- Services and address objects --------------------------------------------------------

#define VELMORA_SERVICE_FIELDS(X)                           \
  X(std::string, id, "id", "", Always)                      \
  X(std::string, name, "name", "", Always)                  \
  X(std::string, protocol, "protocol", "tcp", Always)       \
  X(ImmutableList<std::string>, ports, "ports", {}, Always) \
  X(std::string, description, "description", "", Always)    \
  X(ImmutableList<std::string>, members, "members", {}, WhenSet)

struct ServiceModel {
  VELMORA_MODEL_BODY(ServiceModel, VELMORA_SERVICE_FIELDS)
};

// "last_updated", "last_error" and "entry_count" are the agent's status; they are
// written back as read.
#define VELMORA_OBJECT_SOURCE_FIELDS(X)                      \
  X(std::string, kind, "kind", "", Always)                   \
  X(std::string, url, "url", "", Always)                     \
  X(std::string, countryCode, "country_code", "", Always)    \
  X(std::int64_t, refreshHours, "refresh_hours", 24, Always) \
  X(std::string, lastUpdated, "last_updated", "", Always)    \
  X(std::string, lastError, "last_error", "", Always)        \
  X(std::int64_t, entryCount, "entry_count", 0, Always)

struct ObjectSourceModel {
  VELMORA_MODEL_BODY(ObjectSourceModel, VELMORA_OBJECT_SOURCE_FIELDS)
};

#define VELMORA_OBJECT_FIELDS(X)                              \
  X(std::string, id, "id", "", Always)                        \
  X(std::string, name, "name", "", Always)                    \
  X(std::string, type, "type", "host", Always)                \
  X(ImmutableList<std::string>, values, "values", {}, Always) \
  X(std::string, description, "description", "", Always)      \
  X(std::shared_ptr<const ObjectSourceModel>, source, "source", nullptr, WhenSet)

struct ObjectModel {
  VELMORA_MODEL_BODY(ObjectModel, VELMORA_OBJECT_FIELDS)
};

// ---- DNS ------------------------------------------------------------------------------------

#define VELMORA_DNS_STATIC_RECORD_FIELDS(X)        \
  X(std::string, hostname, "hostname", "", Always) \
  X(std::string, ip, "ip", "", Always)

struct DNSStaticRecordModel {
  VELMORA_MODEL_BODY(DNSStaticRecordModel, VELMORA_DNS_STATIC_RECORD_FIELDS)
};

// The three status members are the agent's: read, never written, kept by every copy.
#define VELMORA_DNS_BLOCKLIST_SOURCE_FIELDS(X)               \
  X(std::string, id, "id", "", Always)                       \
  X(std::string, name, "name", "", Always)                   \
  X(bool, enabled, "enabled", true, Always)                  \
  X(std::string, kind, "kind", "stevenblack_hosts", Always)  \
  X(std::string, url, "url", "", Always)                     \
  X(std::int64_t, refreshHours, "refresh_hours", 24, Always) \
  X(std::string, lastUpdated, "last_updated", "", ReadOnly)  \
  X(std::string, lastError, "last_error", "", ReadOnly)      \
  X(std::int64_t, entryCount, "entry_count", 0, ReadOnly)

struct DNSBlocklistSourceModel {
  VELMORA_MODEL_BODY(DNSBlocklistSourceModel, VELMORA_DNS_BLOCKLIST_SOURCE_FIELDS)
};

// The custom domain lists are written back as read and kept by every copy.
#define VELMORA_DNS_CONFIG_FIELDS(X)                                                      \
  X(bool, enabled, "enabled", false, Always)                                              \
  X(ImmutableList<std::string>, upstreamServers, "upstream_servers", {}, Always)          \
  X(bool, dotEnabled, "dot_enabled", false, Always)                                       \
  X(std::string, dotHostname, "dot_hostname", "", Always)                                 \
  X(bool, recursive, "recursive", false, Always)                                          \
  X(ImmutableList<DNSBlocklistSourceModel>, blocklists, "blocklists", {}, Always)         \
  X(ImmutableList<std::string>, customBlockedDomains, "custom_blocked_domains", {}, Kept) \
  X(ImmutableList<std::string>, customAllowedDomains, "custom_allowed_domains", {}, Kept) \
  X(ImmutableList<DNSStaticRecordModel>, staticRecords, "static_records", {}, Always)     \
  X(std::string, localDomain, "local_domain", "", Always)                                 \
  X(bool, dhcpHostnameRegistration, "dhcp_hostname_registration", false, Always)

struct DNSConfigModel {
  VELMORA_MODEL_BODY(DNSConfigModel, VELMORA_DNS_CONFIG_FIELDS)
};

// ---- VPN servers -----------------------------------------------------------------------------

#define VELMORA_OPENVPN_CLIENT_FIELDS(X)                \
  X(std::string, id, "id", "", Always)                  \
  X(std::string, name, "name", "", Always)              \
  X(bool, enabled, "enabled", true, Always)             \
  X(bool, revoked, "revoked", false, Always)            \
  X(std::string, certSerial, "cert_serial", "", Always) \
  X(std::string, certPem, "cert_pem", "", Always)       \
  X(std::string, issuedAt, "issued_at", "", Always)

struct OpenVPNClientModel {
  VELMORA_MODEL_BODY(OpenVPNClientModel, VELMORA_OPENVPN_CLIENT_FIELDS)
};

// "ca_cert_pem" is the agent's: read, never written, kept by every copy.
#define VELMORA_OPENVPN_CONFIG_FIELDS(X)                   \
  X(bool, enabled, "enabled", false, Always)               \
  X(std::int64_t, listenPort, "listen_port", 1194, Always) \
  X(std::string, protocol, "protocol", "udp", Always)      \
  X(std::string, address, "address", "", Always)           \
  X(std::string, endpoint, "endpoint", "", Always)         \
  X(std::string, caCertPem, "ca_cert_pem", "", ReadOnly)   \
  X(ImmutableList<OpenVPNClientModel>, clients, "clients", {}, Always)

struct OpenVPNConfigModel {
  VELMORA_MODEL_BODY(OpenVPNConfigModel, VELMORA_OPENVPN_CONFIG_FIELDS)
};

#define VELMORA_WIREGUARD_PEER_FIELDS(X)                \
  X(std::string, id, "id", "", Always)                  \
  X(std::string, name, "name", "", Always)              \
  X(std::string, publicKey, "public_key", "", Always)   \
  X(std::string, allowedIps, "allowed_ips", "", Always) \
  X(bool, enabled, "enabled", true, Always)

struct WireGuardPeerModel {
  VELMORA_MODEL_BODY(WireGuardPeerModel, VELMORA_WIREGUARD_PEER_FIELDS)
};

// "server_public_key" is the agent's: read, never written, kept by every copy.
#define VELMORA_WIREGUARD_CONFIG_FIELDS(X)                           \
  X(bool, enabled, "enabled", false, Always)                         \
  X(std::int64_t, listenPort, "listen_port", 51820, Always)          \
  X(std::string, address, "address", "", Always)                     \
  X(std::string, endpoint, "endpoint", "", Always)                   \
  X(std::string, serverPublicKey, "server_public_key", "", ReadOnly) \
  X(ImmutableList<WireGuardPeerModel>, peers, "peers", {}, Always)

struct WireGuardConfigModel {
  VELMORA_MODEL_BODY(WireGuardConfigModel, VELMORA_WIREGUARD_CONFIG_FIELDS)
};

// ---- Intrusion detection, syslog, time ---------------------------------------------------------

#define VELMORA_DISABLED_SIGNATURE_FIELDS(X)          \
  X(std::int64_t, sid, "sid", 0, Always)              \
  X(std::string, signature, "signature", "", WhenSet) \
  X(std::string, disabledAt, "disabled_at", "", WhenSet)

struct DisabledSignatureModel {
  VELMORA_MODEL_BODY(DisabledSignatureModel, VELMORA_DISABLED_SIGNATURE_FIELDS)
};

// The two lists are read leniently: a value that is not an array reads as an empty list.
// An element of "disabled_signatures" must still be an object. An element of
// "disabled_categories" is taken in its text form: a string as is, a number as its
// decimal text; any other element (true, null, an object, an array) is left out.
#define VELMORA_IDS_CONFIG_FIELDS(X)                                                               \
  X(bool, enabled, "enabled", false, Always)                                                       \
  X(std::string, interfaceDevice, "interface", "", Always)                                         \
  X(bool, autoBlock, "auto_block", false, Always)                                                  \
  X(std::string, autoBlockObjectId, "auto_block_object_id", "", Always)                            \
  X(std::int64_t, autoBlockSeverity, "auto_block_severity", 2, Always)                             \
  X(ImmutableList<DisabledSignatureModel>, disabledSignatures, "disabled_signatures", {}, Lenient) \
  X(ImmutableList<std::string>, disabledCategories, "disabled_categories", {}, Lenient)

struct IDSConfigModel {
  VELMORA_MODEL_BODY(IDSConfigModel, VELMORA_IDS_CONFIG_FIELDS)
};

#define VELMORA_SYSLOG_CONFIG_FIELDS(X)      \
  X(bool, enabled, "enabled", false, Always) \
  X(std::string, host, "host", "", Always)   \
  X(std::int64_t, port, "port", 514, Always) \
  X(std::string, protocol, "protocol", "udp", Always)

struct SyslogConfigModel {
  VELMORA_MODEL_BODY(SyslogConfigModel, VELMORA_SYSLOG_CONFIG_FIELDS)
};

#define VELMORA_NTP_CONFIG_FIELDS(X)         \
  X(bool, enabled, "enabled", false, Always) \
  X(bool, serveWhenUnsynced, "serve_when_unsynced", true, Always)

struct NTPConfigModel {
  VELMORA_MODEL_BODY(NTPConfigModel, VELMORA_NTP_CONFIG_FIELDS)
};

// ---- SNI routes -------------------------------------------------------------------------------

// A backend with every member empty is written as {}.
#define VELMORA_SNI_BACKEND_FIELDS(X)                                \
  X(ImmutableList<std::string>, hostnames, "hostnames", {}, WhenSet) \
  X(std::string, targetIp, "target_ip", "", WhenSet)                 \
  X(std::int64_t, targetPort, "target_port", 0, WhenSet)             \
  X(std::string, localService, "local_service", "", WhenSet)

struct SNIBackendModel {
  VELMORA_MODEL_BODY(SNIBackendModel, VELMORA_SNI_BACKEND_FIELDS)
  // True exactly when the backend is the firewall's own OpenVPN server.
  bool isLocalOpenVPN() const { return localService == "openvpn"; }
};

#define VELMORA_SNI_ROUTE_FIELDS(X)                                   \
  X(std::string, id, "id", "", Always)                                \
  X(std::string, name, "name", "", Always)                            \
  X(bool, enabled, "enabled", true, Always)                           \
  X(std::int64_t, listenPort, "listen_port", 443, Always)             \
  X(std::string, externalIp, "external_ip", "", WhenSet)              \
  X(ImmutableList<SNIBackendModel>, backends, "backends", {}, Always) \
  X(std::shared_ptr<const SNIBackendModel>, defaultBackend, "default_backend", nullptr, WhenSet)

struct SNIRouteModel {
  VELMORA_MODEL_BODY(SNIRouteModel, VELMORA_SNI_ROUTE_FIELDS)
};

// ---- The whole document -------------------------------------------------------------------

// "version", "revision", "updated_at" and "services" are the agent's: every copy keeps them.
#define VELMORA_CONFIG_FIELDS(X)                                                           \
  X(std::int64_t, version, "version", 1, Kept)                                             \
  X(std::int64_t, revision, "revision", 0, Kept)                                           \
  X(std::string, updatedAt, "updated_at", "", Kept)                                        \
  X(ImmutableList<InterfaceModel>, interfaces, "interfaces", {}, Always)                   \
  X(ImmutableList<ZoneModel>, zones, "zones", {}, Always)                                  \
  X(ImmutableList<ObjectModel>, objects, "objects", {}, Always)                            \
  X(ImmutableList<ServiceModel>, services, "services", {}, Kept)                           \
  X(ImmutableList<PolicyModel>, policies, "policies", {}, Always)                          \
  X(std::shared_ptr<const SettingsModel>, settings, "settings", defaultSettings(), Always) \
  X(std::shared_ptr<const WireGuardConfigModel>, wireguard, "wireguard", nullptr, WhenSet) \
  X(std::shared_ptr<const OpenVPNConfigModel>, openvpn, "openvpn", nullptr, WhenSet)       \
  X(std::shared_ptr<const DNSConfigModel>, dns, "dns", nullptr, WhenSet)                   \
  X(std::shared_ptr<const NTPConfigModel>, ntp, "ntp", nullptr, WhenSet)                   \
  X(std::shared_ptr<const SyslogConfigModel>, syslog, "syslog", nullptr, WhenSet)          \
  X(std::shared_ptr<const IDSConfigModel>, ids, "ids", nullptr, WhenSet)                   \
  X(ImmutableList<SNIRouteModel>, sniRoutes, "sni_routes", {}, Always)                     \
  X(ImmutableList<StaticRouteModel>, staticRoutes, "static_routes", {}, Always)

struct ConfigModel {
  VELMORA_MODEL_BODY(ConfigModel, VELMORA_CONFIG_FIELDS)
  // The compact standard JSON text of toJson(), byte for byte, written directly.
  // (A text that is not valid UTF-8, which only code can build, is written with U+FFFD
  // in place of the invalid bytes instead of failing.)
  std::string toJsonText() const;

  // Reads the document from its JSON text: the same document, or the same failure and
  // reason, as fromJson(nlohmann::json::parse(text)), several times faster. A text that
  // is not JSON, or that nests arrays and objects deeper than kMaxTextDepth, is refused
  // with a reason. Safe to call on any thread (it touches no shared state).
  static std::optional<ConfigModel> fromJsonText(std::string_view text,
                                                 std::string* whyNot = nullptr);
  static constexpr int kMaxTextDepth = 64;
};

}  // namespace velmora
