#pragma once
// The document of a large site, shared by the benchmarks: 5,000 policies, 2,000 objects,
// 200 interfaces with DHCP reservations and every service section, with values of
// realistic length.

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/models/config_model.h"

namespace velmora::bench {

inline std::string n(std::size_t i) {
  return std::to_string(i);
}

inline ConfigModel buildLargeDocument() {
  ConfigModel cfg;
  cfg.version = 3;
  cfg.revision = 5000000042;
  cfg.updatedAt = "2024-11-02T14:31:07Z";

  std::vector<InterfaceModel> interfaces;
  for (std::size_t i = 0; i < 200; ++i) {
    std::vector<DHCPReservationModel> reservations;
    for (std::size_t r = 0; r < 10; ++r) {
      reservations.push_back({.hostname = "host-" + n(i) + "-" + n(r),
                              .mac = "02:42:ac:" + n(10 + i % 80) + ":00:" + n(10 + r),
                              .ip = "10." + n(i % 250) + ".0." + n(20 + r)});
    }
    const std::string net = "10." + n(i % 250) + ".0.";
    interfaces.push_back({
        .id = "if_" + n(1730556000000 + i),
        .name = "Nät " + n(i),
        .device = i == 0 ? "eth0" : "eth1." + n(i),
        .parent = i == 0 ? "" : "eth1",
        .vlanId = static_cast<std::int64_t>(i),
        .zone = i == 0 ? "WAN" : "LAN",
        .addressType = i == 0 ? "dhcp" : "static",
        .ipv4 = net + "1/24",
        .dnsServers = {net + "1"},
        .dhcp = share(DHCPConfigModel{.enabled = true,
                                      .rangeStart = net + "100",
                                      .rangeEnd = net + "199",
                                      .gateway = net + "1",
                                      .dnsServers = {net + "1", "9.9.9.9"},
                                      .leaseTimeSec = 43200,
                                      .reservations = std::move(reservations)}),
    });
  }
  cfg.interfaces = std::move(interfaces);
  cfg.zones = {{.name = "WAN", .description = "Internet"},
               {.name = "LAN", .description = "Kontorsnätet"},
               {.name = "DMZ", .description = "Servrar"}};

  std::vector<ObjectModel> objects;
  for (std::size_t i = 0; i < 2000; ++i) {
    ObjectModel o{
        .id = "obj_" + n(1730556000000 + i),
        .name = "objekt-" + n(i),
        .type = i % 3 == 0 ? "network" : "host",
        .values = i % 3 == 0 ? std::vector<std::string>{"192.168." + n(i % 250) + ".0/24",
                                                        "172.16." + n(i % 250) + ".0/24"}
                             : std::vector<std::string>{"192.168." + n(i % 250) + "." + n(i % 200),
                                                        "172.16." + n(i % 250) + "." + n(i % 200)},
        .description = i % 4 == 0 ? "Beskrivning av objekt " + n(i) : ""};
    if (i % 50 == 0) {
      o.type = "iplist";
      o.source = share(ObjectSourceModel{.kind = "custom_url",
                                         .url = "https://lists.example.se/" + n(i) + ".txt",
                                         .lastUpdated = "2024-11-02T12:00:00Z",
                                         .entryCount = 1342});
    }
    objects.push_back(std::move(o));
  }
  cfg.objects = std::move(objects);
  cfg.services = {{.id = "svc_web", .name = "web", .ports = {"80", "443"}},
                  {.id = "svc_mix", .name = "mix", .members = {"svc_web"}}};

  std::vector<PolicyModel> policies;
  for (std::size_t i = 0; i < 5000; ++i) {
    PolicyModel p{.id = "pol_" + n(1730556000000 + i),
                  .name = "Regel " + n(i),
                  .enabled = i % 7 != 0,
                  .priority = static_cast<std::int64_t>(i + 1),
                  .sourceZone = i % 2 ? "LAN" : "ANY",
                  .destZone = i % 3 ? "WAN" : "LAN, DMZ",
                  .sourceObj = "obj_" + n(1730556000000 + i % 2000),
                  .destObj = i % 5 ? "ANY" : "obj_" + n(1730556000000 + (i * 7) % 2000),
                  .service = i % 4 ? "tcp:443" : "HTTPS",
                  .action = i % 10 == 0 ? "drop" : "accept",
                  .logging = i % 3 == 0,
                  .description = i % 2 ? "Tillåt trafik för avdelning " + n(i) : ""};
    if (i % 20 == 0) {
      p.action = "dnat";
      p.nat = share(NATConfigModel{.externalPort = static_cast<std::int64_t>(10000 + i),
                                   .internalIp = "192.168.1." + n(i % 250),
                                   .internalPort = 443,
                                   .externalIp = "203.0.113.7"});
    }
    if (i % 25 == 0) {
      p.schedule = share(PolicyScheduleModel{.enabled = true, .days = {"Monday", "Friday"}});
    }
    policies.push_back(std::move(p));
  }
  cfg.policies = std::move(policies);
  cfg.settings = share(SettingsModel{.hostname = "brandvagg-01",
                                     .mode = "router",
                                     .rollbackTimeoutSec = 120,
                                     .allowedManagementLan = {"192.168.1.0/24"},
                                     .timezone = "Europe/Stockholm"});

  std::vector<WireGuardPeerModel> peers;
  for (std::size_t i = 0; i < 50; ++i) {
    peers.push_back({.id = "peer-" + n(i),
                     .name = "Enhet " + n(i),
                     .publicKey = "xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=",
                     .allowedIps = "10.66.66." + n(i + 2) + "/32"});
  }
  cfg.wireguard = share(WireGuardConfigModel{.enabled = true,
                                             .address = "10.66.66.1/24",
                                             .endpoint = "vpn.example.se",
                                             .peers = std::move(peers)});
  std::vector<OpenVPNClientModel> clients;
  for (std::size_t i = 0; i < 50; ++i) {
    clients.push_back({.id = "ovpn-client-" + n(i),
                       .name = "anvandare" + n(i),
                       .certSerial = "4F2A" + n(i),
                       .certPem = "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUJ2\n"
                                  "-----END CERTIFICATE-----\n",
                       .issuedAt = "2024-11-01T09:00:00Z"});
  }
  cfg.openvpn = share(OpenVPNConfigModel{.enabled = true,
                                         .protocol = "tcp",
                                         .address = "10.77.77.0/24",
                                         .endpoint = "203.0.113.7",
                                         .clients = std::move(clients)});
  std::vector<DNSStaticRecordModel> records;
  std::vector<std::string> blocked;
  for (std::size_t i = 0; i < 200; ++i) {
    records.push_back({.hostname = "server" + n(i) + ".lan", .ip = "192.168.1." + n(i)});
    blocked.push_back("ads" + n(i) + ".example.com");
  }
  cfg.dns = share(DNSConfigModel{.enabled = true,
                                 .upstreamServers = {"9.9.9.9", "149.112.112.112"},
                                 .dotEnabled = true,
                                 .dotHostname = "dns.quad9.net",
                                 .blocklists = {{.id = "dnsbl_1", .name = "Reklam"},
                                                {.id = "dnsbl_2",
                                                 .name = "Egen",
                                                 .kind = "custom_domain_url",
                                                 .url = "https://lists.example.se/block.txt"}},
                                 .customBlockedDomains = std::move(blocked),
                                 .customAllowedDomains = {"ok.example.com"},
                                 .staticRecords = std::move(records),
                                 .localDomain = "lan",
                                 .dhcpHostnameRegistration = true});
  cfg.ntp = share(NTPConfigModel{.enabled = true});
  cfg.syslog = share(SyslogConfigModel{.enabled = true, .host = "192.168.1.21", .port = 1514});
  std::vector<DisabledSignatureModel> signatures;
  for (std::size_t i = 0; i < 100; ++i) {
    signatures.push_back({.sid = static_cast<std::int64_t>(2100000 + i),
                          .signature = "ET POLICY signatur " + n(i),
                          .disabledAt = "2024-10-30T08:15:00Z"});
  }
  cfg.ids = share(IDSConfigModel{.enabled = true,
                                 .interfaceDevice = "eth0",
                                 .autoBlock = true,
                                 .autoBlockObjectId = "obj_1730556000000",
                                 .autoBlockSeverity = 1,
                                 .disabledSignatures = std::move(signatures),
                                 .disabledCategories = {"policy", "games"}});
  std::vector<SNIRouteModel> sni;
  for (std::size_t i = 0; i < 20; ++i) {
    sni.push_back(
        {.id = "sni_" + n(i),
         .name = "Webb " + n(i),
         .listenPort = static_cast<std::int64_t>(443 + i),
         .externalIp = "203.0.113.7",
         .backends = {{.hostnames = {"www" + n(i) + ".example.se"},
                       .targetIp = "192.168.1.30",
                       .targetPort = 8443},
                      {.hostnames = {"vpn.example.se"}, .localService = "openvpn"}},
         .defaultBackend = share(SNIBackendModel{.targetIp = "192.168.1.31", .targetPort = 443})});
  }
  cfg.sniRoutes = std::move(sni);
  std::vector<StaticRouteModel> routes;
  for (std::size_t i = 0; i < 100; ++i) {
    routes.push_back({.id = "route_" + n(i),
                      .name = "Väg " + n(i),
                      .network = "172." + n(16 + i % 16) + "." + n(i) + ".0/24",
                      .gateway = "192.168.1.254",
                      .interface = i % 2 ? "eth1" : ""});
  }
  cfg.staticRoutes = std::move(routes);
  return cfg;
}

}  // namespace velmora::bench
