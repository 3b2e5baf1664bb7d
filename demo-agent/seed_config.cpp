#include "seed_config.h"

#include "http.h"
#include "state_files.h"

namespace velmora::agent {

namespace {
// The office as an administrator would have set it up. Keys and certificates are filled
// in by seedConfiguration().
constexpr const char* kOffice = R"json({
  "version": 1,
  "revision": 1,
  "updated_at": "",
  "interfaces": [
    {"id": "if_1714550400101", "name": "WAN", "device": "eth0", "parent": "", "vlan_id": 0,
     "zone": "WAN", "enabled": true, "address_type": "static", "ipv4": "203.0.113.24/29",
     "gateway": "203.0.113.25", "dns_servers": ["9.9.9.9", "149.112.112.112"], "mtu": 1500,
     "mac_address": ""},
    {"id": "if_1714550400102", "name": "Office LAN", "device": "eth1", "parent": "",
     "vlan_id": 0, "zone": "LAN", "enabled": true, "address_type": "static",
     "ipv4": "192.168.10.1/24", "gateway": "", "dns_servers": [], "mtu": 1500,
     "mac_address": "",
     "dhcp": {"enabled": true, "range_start": "192.168.10.100", "range_end": "192.168.10.199",
              "gateway": "192.168.10.1", "dns_servers": ["192.168.10.1"],
              "lease_time_sec": 86400,
              "reservations": [
                {"hostname": "nas", "mac": "00:11:32:4a:7c:01", "ip": "192.168.10.20"},
                {"hostname": "printer", "mac": "3c:2a:f4:10:88:5e", "ip": "192.168.10.30"},
                {"hostname": "reception-pc", "mac": "b4:2e:99:61:0d:a2", "ip": "192.168.10.50"}
              ]}},
    {"id": "vlan20", "name": "Guest Wi-Fi", "device": "eth1.20", "parent": "eth1",
     "vlan_id": 20, "zone": "GUEST", "enabled": true, "address_type": "static",
     "ipv4": "192.168.20.1/24", "gateway": "", "dns_servers": [], "mtu": 1500,
     "mac_address": "",
     "dhcp": {"enabled": true, "range_start": "192.168.20.50", "range_end": "192.168.20.250",
              "gateway": "192.168.20.1", "dns_servers": ["192.168.20.1"],
              "lease_time_sec": 3600, "reservations": []}},
    {"id": "vlan30", "name": "IoT", "device": "eth1.30", "parent": "eth1", "vlan_id": 30,
     "zone": "IOT", "enabled": true, "address_type": "static", "ipv4": "192.168.30.1/24",
     "gateway": "", "dns_servers": [], "mtu": 1500, "mac_address": "",
     "dhcp": {"enabled": true, "range_start": "192.168.30.100",
              "range_end": "192.168.30.200", "gateway": "192.168.30.1",
              "dns_servers": ["192.168.30.1"], "lease_time_sec": 43200,
              "reservations": [
                {"hostname": "camera-entrance", "mac": "ec:71:db:22:41:0a", "ip": "192.168.30.10"},
                {"hostname": "camera-yard", "mac": "ec:71:db:22:41:0b", "ip": "192.168.30.11"}
              ]}},
    {"id": "if_1714550400105", "name": "DMZ", "device": "eth2", "parent": "", "vlan_id": 0,
     "zone": "DMZ", "enabled": true, "address_type": "static", "ipv4": "192.168.50.1/24",
     "gateway": "", "dns_servers": [], "mtu": 1500, "mac_address": ""}
  ],
  "zones": [
    {"name": "WAN", "description": "Internet uplink"},
    {"name": "LAN", "description": "Office network"},
    {"name": "GUEST", "description": "Guest Wi-Fi (VLAN 20)"},
    {"name": "IOT", "description": "Cameras and sensors (VLAN 30)"},
    {"name": "DMZ", "description": "Servers reachable from the Internet"},
    {"name": "VPN", "description": "Remote workers"}
  ],
  "objects": [
    {"id": "obj_1714550400201", "name": "NAS", "type": "host", "values": ["192.168.10.20"],
     "description": "File server"},
    {"id": "obj_1714550400202", "name": "Printer", "type": "host",
     "values": ["192.168.10.30"], "description": ""},
    {"id": "obj_1714550400203", "name": "Admin workstations", "type": "host",
     "values": ["192.168.10.50", "192.168.10.51"], "description": "Reception and IT"},
    {"id": "obj_1714550400204", "name": "Office LAN", "type": "network",
     "values": ["192.168.10.0/24"], "description": ""},
    {"id": "obj_1714550400205", "name": "Guest network", "type": "network",
     "values": ["192.168.20.0/24"], "description": ""},
    {"id": "obj_1714550400206", "name": "IoT network", "type": "network",
     "values": ["192.168.30.0/24"], "description": ""},
    {"id": "obj_1714550400207", "name": "Web server", "type": "host",
     "values": ["192.168.50.10"], "description": "Company web site"},
    {"id": "obj_1714550400208", "name": "Mail server", "type": "host",
     "values": ["192.168.50.11"], "description": ""},
    {"id": "obj_1714550400209", "name": "VPN clients", "type": "network",
     "values": ["10.66.66.0/24", "10.77.77.0/24"], "description": "WireGuard and OpenVPN"},
    {"id": "obj_1714550400210", "name": "Internal networks", "type": "group",
     "values": ["obj_1714550400204", "obj_1714550400205", "obj_1714550400206"],
     "description": ""},
    {"id": "obj_1714550400211", "name": "Servers", "type": "group",
     "values": ["obj_1714550400201", "obj_1714550400207", "obj_1714550400208"],
     "description": ""},
    {"id": "obj_1714550400212", "name": "Spamhaus DROP", "type": "iplist",
     "values": ["192.0.2.0/24", "198.51.100.0/24", "203.0.113.128/25", "100.64.12.0/22"],
     "description": "Hijacked and criminal networks",
     "source": {"kind": "spamhaus_drop", "url": "https://www.spamhaus.org/drop/drop.txt",
                "country_code": "", "refresh_hours": 12,
                "last_updated": "2024-05-01T06:00:00Z", "last_error": "", "entry_count": 4}},
    {"id": "obj_1714550400213", "name": "Country block: RU", "type": "geoip",
     "values": ["5.8.0.0/19", "31.40.0.0/16", "46.17.40.0/21"],
     "description": "",
     "source": {"kind": "geoip_country", "url": "", "country_code": "RU",
                "refresh_hours": 168, "last_updated": "2024-04-28T03:00:00Z",
                "last_error": "", "entry_count": 3}},
    {"id": "obj_1714550400214", "name": "IDS auto-blocked", "type": "host", "values": [],
     "description": "Filled by intrusion detection"}
  ],
  "services": [
    {"id": "svc_web", "name": "Web", "protocol": "tcp", "ports": ["80", "443"],
     "description": "HTTP and HTTPS"},
    {"id": "svc_mail", "name": "Mail", "protocol": "tcp", "ports": ["25", "465", "587", "993"],
     "description": "SMTP and IMAP"},
    {"id": "svc_office", "name": "Office services", "protocol": "tcp", "ports": [],
     "description": "", "members": ["svc_web", "svc_mail"]}
  ],
  "policies": [
    {"id": "pol_1714550400301", "name": "Anti-lockout: management from admin workstations",
     "enabled": true, "priority": 1, "source_zone": "LAN", "dest_zone": "ANY",
     "source_obj": "obj_1714550400203", "dest_obj": "ANY", "service": "tcp:8443",
     "action": "accept", "logging": false, "description": "Keeps the agent reachable",
     "local": true, "critical": false, "protected": true},
    {"id": "pol_1714550400302", "name": "SSH to the firewall from admin workstations",
     "enabled": true, "priority": 2, "source_zone": "LAN", "dest_zone": "ANY",
     "source_obj": "obj_1714550400203", "dest_obj": "ANY", "service": "SSH",
     "action": "accept", "logging": true, "description": "", "local": true,
     "critical": true, "protected": false},
    {"id": "pol_1714550400303", "name": "Drop Spamhaus DROP", "enabled": true, "priority": 3,
     "source_zone": "WAN", "dest_zone": "ANY", "source_obj": "obj_1714550400212",
     "dest_obj": "ANY", "service": "ANY", "action": "drop", "logging": true,
     "description": "", "local": false, "critical": false, "protected": false},
    {"id": "pol_1714550400304", "name": "Drop country block: RU", "enabled": true,
     "priority": 4, "source_zone": "WAN", "dest_zone": "ANY",
     "source_obj": "obj_1714550400213", "dest_obj": "ANY", "service": "ANY",
     "action": "drop", "logging": true, "description": "", "local": false,
     "critical": false, "protected": false},
    {"id": "pol_1714550400305", "name": "Drop IDS auto-blocked", "enabled": true,
     "priority": 5, "source_zone": "ANY", "dest_zone": "ANY",
     "source_obj": "obj_1714550400214", "dest_obj": "ANY", "service": "ANY",
     "action": "drop", "logging": true, "description": "", "local": false,
     "critical": false, "protected": false},
    {"id": "pol_1714550400306", "name": "DNS from internal networks", "enabled": true,
     "priority": 6, "source_zone": "LAN, GUEST, IOT", "dest_zone": "ANY",
     "source_obj": "ANY", "dest_obj": "ANY", "service": "DNS", "action": "accept",
     "logging": false, "description": "", "local": true, "critical": false,
     "protected": false},
    {"id": "pol_1714550400307", "name": "Ping to the firewall from the Internet",
     "enabled": false, "priority": 7, "source_zone": "WAN", "dest_zone": "ANY",
     "source_obj": "ANY", "dest_obj": "ANY", "service": "ICMP", "action": "accept",
     "logging": false, "description": "Turn on while the ISP debugs the line",
     "local": true, "critical": false, "protected": false},
    {"id": "pol_1714550400308", "name": "Office LAN to Internet", "enabled": true,
     "priority": 8, "source_zone": "LAN", "dest_zone": "WAN", "source_obj": "ANY",
     "dest_obj": "ANY", "service": "ANY", "action": "accept", "logging": false,
     "description": "", "local": false, "critical": false, "protected": false},
    {"id": "pol_1714550400309", "name": "Office LAN to servers", "enabled": true,
     "priority": 9, "source_zone": "LAN", "dest_zone": "DMZ", "source_obj": "ANY",
     "dest_obj": "obj_1714550400211", "service": "ANY", "action": "accept",
     "logging": false, "description": "", "local": false, "critical": false,
     "protected": false},
    {"id": "pol_1714550400310", "name": "Guest Wi-Fi to Internet", "enabled": true,
     "priority": 10, "source_zone": "GUEST", "dest_zone": "WAN", "source_obj": "ANY",
     "dest_obj": "ANY", "service": "ANY", "action": "accept", "logging": false,
     "description": "", "local": false, "critical": false, "protected": false},
    {"id": "pol_1714550400311", "name": "Guest Wi-Fi isolation", "enabled": true,
     "priority": 11, "source_zone": "GUEST", "dest_zone": "LAN, IOT, DMZ",
     "source_obj": "ANY", "dest_obj": "ANY", "service": "ANY", "action": "reject",
     "logging": true, "description": "", "local": false, "critical": false,
     "protected": false},
    {"id": "pol_1714550400312", "name": "Guests may print", "enabled": false,
     "priority": 12, "source_zone": "GUEST", "dest_zone": "LAN", "source_obj": "ANY",
     "dest_obj": "obj_1714550400202", "service": "tcp:9100", "action": "accept",
     "logging": false, "description": "For visiting consultants", "local": false,
     "critical": false, "protected": false},
    {"id": "pol_1714550400313", "name": "IoT cloud access (HTTPS only)", "enabled": true,
     "priority": 13, "source_zone": "IOT", "dest_zone": "WAN", "source_obj": "ANY",
     "dest_obj": "ANY", "service": "HTTPS", "action": "accept", "logging": false,
     "description": "", "local": false, "critical": false, "protected": false},
    {"id": "pol_1714550400314", "name": "IoT isolation", "enabled": true, "priority": 14,
     "source_zone": "IOT", "dest_zone": "ANY", "source_obj": "ANY", "dest_obj": "ANY",
     "service": "ANY", "action": "drop", "logging": true, "description": "",
     "local": false, "critical": false, "protected": false},
    {"id": "pol_1714550400315", "name": "Mail server port forward", "enabled": true,
     "priority": 15, "source_zone": "WAN", "dest_zone": "DMZ", "source_obj": "ANY",
     "dest_obj": "obj_1714550400208", "service": "tcp:25", "action": "dnat",
     "nat": {"external_port": 25, "internal_ip": "192.168.50.11", "internal_port": 25,
             "protocol": "tcp"},
     "logging": true, "description": "", "local": false, "critical": false,
     "protected": false},
    {"id": "pol_1714550400316", "name": "WireGuard from the Internet", "enabled": true,
     "priority": 16, "source_zone": "WAN", "dest_zone": "ANY", "source_obj": "ANY",
     "dest_obj": "ANY", "service": "udp:51820", "action": "accept", "logging": false,
     "description": "", "local": true, "critical": false, "protected": false},
    {"id": "pol_1714550400317", "name": "HTTPS to the firewall (SNI routes, OpenVPN)",
     "enabled": true, "priority": 17, "source_zone": "WAN", "dest_zone": "ANY",
     "source_obj": "ANY", "dest_obj": "ANY", "service": "HTTPS", "action": "accept",
     "logging": false, "description": "", "local": true, "critical": false,
     "protected": false},
    {"id": "pol_1714550400318", "name": "VPN users to the office", "enabled": true,
     "priority": 18, "source_zone": "VPN", "dest_zone": "LAN, DMZ",
     "source_obj": "obj_1714550400209", "dest_obj": "ANY", "service": "ANY",
     "action": "accept", "logging": false, "description": "", "local": false,
     "critical": false, "protected": false},
    {"id": "pol_1714550400319", "name": "Guest Wi-Fi closed at night", "enabled": true,
     "priority": 19, "source_zone": "GUEST", "dest_zone": "WAN", "source_obj": "ANY",
     "dest_obj": "ANY", "service": "ANY", "action": "drop", "logging": false,
     "description": "",
     "local": false, "critical": false, "protected": false,
     "schedule": {"enabled": true,
                  "days": ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                           "Saturday", "Sunday"],
                  "start_time": "23:00", "end_time": "06:00"}},
    {"id": "pol_1714550400320", "name": "Legacy FTP to the NAS", "enabled": false,
     "priority": 20, "source_zone": "LAN", "dest_zone": "LAN", "source_obj": "ANY",
     "dest_obj": "obj_1714550400201", "service": "tcp:21", "action": "accept",
     "logging": true, "description": "Old scanner; replaced by SMB", "local": false,
     "critical": false, "protected": false}
  ],
  "settings": {"hostname": "nordvik-fw", "api_port": 8443, "mode": "",
               "rollback_timeout_sec": 30, "allowed_management_lan": ["192.168.10.0/24"],
               "timezone": "Europe/Stockholm"},
  "wireguard": {"enabled": true, "listen_port": 51820, "address": "10.66.66.1/24",
                "endpoint": "vpn.nordvik-office.example:51820", "server_public_key": "",
                "peers": [
                  {"id": "peer-1714550400401", "name": "Anna (phone)", "public_key": "",
                   "allowed_ips": "10.66.66.2/32", "enabled": true},
                  {"id": "peer-1714550400402", "name": "Erik (laptop)", "public_key": "",
                   "allowed_ips": "10.66.66.3/32", "enabled": true},
                  {"id": "peer-1714550400403", "name": "Old tablet", "public_key": "",
                   "allowed_ips": "10.66.66.4/32", "enabled": false}
                ]},
  "openvpn": {"enabled": true, "listen_port": 1194, "protocol": "tcp",
              "address": "10.77.77.0/24", "endpoint": "vpn.nordvik-office.example",
              "ca_cert_pem": "",
              "clients": [
                {"id": "ovpn-client-1714550400501", "name": "maria-laptop", "enabled": true,
                 "revoked": false, "cert_serial": "", "cert_pem": "", "issued_at": ""},
                {"id": "ovpn-client-1714550400502", "name": "former-intern", "enabled": false,
                 "revoked": true, "cert_serial": "", "cert_pem": "", "issued_at": ""}
              ]},
  "dns": {"enabled": true, "upstream_servers": ["9.9.9.9", "149.112.112.112"],
          "dot_enabled": true, "dot_hostname": "dns.quad9.net", "recursive": false,
          "blocklists": [
            {"id": "dnsbl_1714550400601", "name": "StevenBlack unified hosts", "enabled": true,
             "kind": "stevenblack_hosts",
             "url": "https://raw.githubusercontent.com/StevenBlack/hosts/master/hosts",
             "refresh_hours": 24, "last_updated": "2024-05-01T04:00:00Z", "last_error": "",
             "entry_count": 84213},
            {"id": "dnsbl_1714550400602", "name": "Phishing domains", "enabled": false,
             "kind": "custom_domain_url", "url": "https://lists.example.net/phishing.txt",
             "refresh_hours": 6, "last_updated": "", "last_error": "", "entry_count": 0}
          ],
          "custom_blocked_domains": ["tracker.example.com"],
          "custom_allowed_domains": ["login.microsoftonline.com"],
          "static_records": [
            {"hostname": "nas.lan", "ip": "192.168.10.20"},
            {"hostname": "printer.lan", "ip": "192.168.10.30"},
            {"hostname": "fw.lan", "ip": "192.168.10.1"}
          ],
          "local_domain": "lan", "dhcp_hostname_registration": true},
  "ntp": {"enabled": true, "serve_when_unsynced": true},
  "syslog": {"enabled": true, "host": "192.168.10.20", "port": 514, "protocol": "udp"},
  "ids": {"enabled": true, "interface": "eth0", "auto_block": true,
          "auto_block_object_id": "obj_1714550400214", "auto_block_severity": 1,
          "disabled_signatures": [
            {"sid": 2013028, "signature": "ET POLICY curl User-Agent Outbound",
             "disabled_at": "2024-05-02T09:12:00Z"}
          ],
          "disabled_categories": ["games"]},
  "sni_routes": [
    {"id": "sni_1714550400701", "name": "Public HTTPS", "enabled": true, "listen_port": 443,
     "external_ip": "203.0.113.24",
     "backends": [
       {"hostnames": ["www.nordvik-office.example", "nordvik-office.example"],
        "target_ip": "192.168.50.10", "target_port": 443},
       {"hostnames": ["vpn.nordvik-office.example"], "local_service": "openvpn"}
     ],
     "default_backend": {"target_ip": "192.168.50.10", "target_port": 443}}
  ],
  "static_routes": [
    {"id": "route_1714550400801", "name": "Branch office", "enabled": true,
     "network": "10.20.0.0/16", "gateway": "192.168.10.254", "interface": "eth1",
     "description": "Site-to-site router in the server room"},
    {"id": "route_1714550400802", "name": "Test lab", "enabled": false,
     "network": "172.16.5.0/24", "gateway": "192.168.10.253",
     "description": "Only while the lab is set up"}
  ]
})json";
}  // namespace

ApplianceKeys ApplianceKeys::generate() {
  return {makeSelfSigned("Velmora OpenVPN CA", {}, true, 3650), makeX25519KeyPair()};
}

Json ApplianceKeys::toJson() const {
  return {{"openvpn_ca_cert", openvpnCa.cert},
          {"openvpn_ca_key", openvpnCa.key},
          {"wireguard_private_key", wireguard.privateKey},
          {"wireguard_public_key", wireguard.publicKey}};
}

ApplianceKeys ApplianceKeys::fromJson(const Json& value) {
  if (!value.is_object()) throw HttpError{400, "The keys are missing."};
  ApplianceKeys keys;
  keys.openvpnCa.cert = requireText(value, "openvpn_ca_cert");
  keys.openvpnCa.key = requireText(value, "openvpn_ca_key");
  keys.wireguard.privateKey = requireText(value, "wireguard_private_key");
  keys.wireguard.publicKey = requireText(value, "wireguard_public_key");
  return keys;
}

ApplianceKeys loadOrCreateKeys(const StateFiles& files) {
  if (auto stored = files.readJson("keys.json")) {
    try {
      return ApplianceKeys::fromJson(*stored);
    } catch (const HttpError& e) {
      throw std::runtime_error("the state file " + files.path("keys.json").string() +
                               " is damaged: " + e.message);
    }
  }
  ApplianceKeys keys = ApplianceKeys::generate();
  saveKeys(files, keys);
  return keys;
}

void saveKeys(const StateFiles& files, const ApplianceKeys& keys) {
  files.writeJson("keys.json", keys.toJson());
}

Json seedConfiguration(const ApplianceKeys& keys, TimePoint now) {
  Json doc = Json::parse(kOffice);
  doc["updated_at"] = isoTime(now);
  doc["wireguard"]["server_public_key"] = keys.wireguard.publicKey;
  for (auto& peer : doc["wireguard"]["peers"]) {
    peer["public_key"] = makeX25519KeyPair().publicKey;
  }
  doc["openvpn"]["ca_cert_pem"] = keys.openvpnCa.cert;
  for (auto& client : doc["openvpn"]["clients"]) {
    std::string serial;
    CertificatePem cert =
        issueClientCertificate(keys.openvpnCa, client["name"].get<std::string>(), 825, serial);
    client["cert_serial"] = serial;
    client["cert_pem"] = cert.cert;
    client["issued_at"] = isoTime(now - std::chrono::hours(24 * 40));
  }
  return doc;
}

}  // namespace velmora::agent
