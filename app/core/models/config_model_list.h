#pragma once
// Every document model with its field list and written order, nested records before the
// records that hold them: the list from which config_model.cpp and config_model_text.cpp
// make a reader and writers per model. Included only by those two files.

#include "app/core/models/config_model.h"

// NAT holds its members in one order and writes them in another.
#define VELMORA_NAT_CONFIG_WRITTEN(X)                       \
  X(std::int64_t, externalPort, "external_port", 0, Always) \
  X(std::string, internalIp, "internal_ip", "", Always)     \
  X(std::string, externalIp, "external_ip", "", WhenSet)    \
  X(std::int64_t, internalPort, "internal_port", 0, Always) \
  X(std::string, protocol, "protocol", "tcp", Always)

// Every model with its field list and written order, nested records before the records
// that hold them.
#define VELMORA_ALL_MODELS(M)                                                                     \
  M(SettingsModel, VELMORA_SETTINGS_FIELDS, VELMORA_SETTINGS_FIELDS)                              \
  M(DHCPReservationModel, VELMORA_DHCP_RESERVATION_FIELDS, VELMORA_DHCP_RESERVATION_FIELDS)       \
  M(DHCPConfigModel, VELMORA_DHCP_CONFIG_FIELDS, VELMORA_DHCP_CONFIG_FIELDS)                      \
  M(InterfaceModel, VELMORA_INTERFACE_FIELDS, VELMORA_INTERFACE_FIELDS)                           \
  M(ZoneModel, VELMORA_ZONE_FIELDS, VELMORA_ZONE_FIELDS)                                          \
  M(StaticRouteModel, VELMORA_STATIC_ROUTE_FIELDS, VELMORA_STATIC_ROUTE_FIELDS)                   \
  M(PolicyScheduleModel, VELMORA_POLICY_SCHEDULE_FIELDS, VELMORA_POLICY_SCHEDULE_FIELDS)          \
  M(NATConfigModel, VELMORA_NAT_CONFIG_FIELDS, VELMORA_NAT_CONFIG_WRITTEN)                        \
  M(PolicyModel, VELMORA_POLICY_FIELDS, VELMORA_POLICY_FIELDS)                                    \
  M(ServiceModel, VELMORA_SERVICE_FIELDS, VELMORA_SERVICE_FIELDS)                                 \
  M(ObjectSourceModel, VELMORA_OBJECT_SOURCE_FIELDS, VELMORA_OBJECT_SOURCE_FIELDS)                \
  M(ObjectModel, VELMORA_OBJECT_FIELDS, VELMORA_OBJECT_FIELDS)                                    \
  M(DNSStaticRecordModel, VELMORA_DNS_STATIC_RECORD_FIELDS, VELMORA_DNS_STATIC_RECORD_FIELDS)     \
  M(DNSBlocklistSourceModel, VELMORA_DNS_BLOCKLIST_SOURCE_FIELDS,                                 \
    VELMORA_DNS_BLOCKLIST_SOURCE_FIELDS)                                                          \
  M(DNSConfigModel, VELMORA_DNS_CONFIG_FIELDS, VELMORA_DNS_CONFIG_FIELDS)                         \
  M(OpenVPNClientModel, VELMORA_OPENVPN_CLIENT_FIELDS, VELMORA_OPENVPN_CLIENT_FIELDS)             \
  M(OpenVPNConfigModel, VELMORA_OPENVPN_CONFIG_FIELDS, VELMORA_OPENVPN_CONFIG_FIELDS)             \
  M(WireGuardPeerModel, VELMORA_WIREGUARD_PEER_FIELDS, VELMORA_WIREGUARD_PEER_FIELDS)             \
  M(WireGuardConfigModel, VELMORA_WIREGUARD_CONFIG_FIELDS, VELMORA_WIREGUARD_CONFIG_FIELDS)       \
  M(DisabledSignatureModel, VELMORA_DISABLED_SIGNATURE_FIELDS, VELMORA_DISABLED_SIGNATURE_FIELDS) \
  M(IDSConfigModel, VELMORA_IDS_CONFIG_FIELDS, VELMORA_IDS_CONFIG_FIELDS)                         \
  M(SyslogConfigModel, VELMORA_SYSLOG_CONFIG_FIELDS, VELMORA_SYSLOG_CONFIG_FIELDS)                \
  M(NTPConfigModel, VELMORA_NTP_CONFIG_FIELDS, VELMORA_NTP_CONFIG_FIELDS)                         \
  M(SNIBackendModel, VELMORA_SNI_BACKEND_FIELDS, VELMORA_SNI_BACKEND_FIELDS)                      \
  M(SNIRouteModel, VELMORA_SNI_ROUTE_FIELDS, VELMORA_SNI_ROUTE_FIELDS)                            \
  M(ConfigModel, VELMORA_CONFIG_FIELDS, VELMORA_CONFIG_FIELDS)
