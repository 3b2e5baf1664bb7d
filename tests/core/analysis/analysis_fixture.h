#pragma once
// The site the analysis tests trace through: a WAN card on DHCP, a LAN with a VLAN for
// IoT devices and a DMZ, a WireGuard tunnel, objects of every kind (nested and cyclic
// groups, a range, an IPv6 network, a GeoIP object the agent has not filled) and one
// rule for each thing the trace must tell apart.

#include <string>

#include "app/core/models/config_model.h"

namespace velmora::analysis::fixture {

inline constexpr const char* kSiteJson = R"json({
  "interfaces": [
    {"id": "if_wan", "name": "WAN", "device": "eth0", "zone": "WAN", "address_type": "dhcp"},
    {"id": "if_lan", "name": "LAN", "device": "eth1", "zone": "LAN", "ipv4": "192.168.1.1/24",
     "dhcp": {"enabled": true, "range_start": "192.168.1.100", "range_end": "192.168.1.199"}},
    {"id": "vlan20", "name": "IoT", "device": "eth1.20", "parent": "eth1", "vlan_id": 20,
     "zone": "IOT", "ipv4": "192.168.20.1/24"},
    {"id": "if_dmz", "name": "DMZ", "device": "eth2", "zone": "dmz", "ipv4": "10.10.0.1/24"}
  ],
  "zones": [{"name": "WAN"}, {"name": "LAN"}, {"name": "IOT"}, {"name": "DMZ"}],
  "objects": [
    {"id": "obj_web", "name": "Web server", "type": "host", "values": ["10.10.0.5"]},
    {"id": "obj_range", "name": "Backup pool", "type": "host", "values": ["10.10.0.20-10.10.0.29"]},
    {"id": "obj_v6", "name": "V6 servers", "type": "network", "values": ["2001:db8:1::/48"]},
    {"id": "obj_admin1", "name": "Admin 1", "type": "host", "values": ["192.168.1.10"]},
    {"id": "obj_admin2", "name": "Admin 2", "type": "host", "values": ["192.168.1.11"]},
    {"id": "obj_inner", "name": "Inner", "type": "group", "values": ["obj_admin2"]},
    {"id": "obj_admins", "name": "Admins", "type": "group", "values": ["obj_admin1", "obj_inner"]},
    {"id": "obj_geo", "name": "Country X", "type": "geoip",
     "source": {"kind": "geoip_country", "country_code": "XX"}},
    {"id": "obj_cycle_a", "name": "Cycle A", "type": "group", "values": ["obj_cycle_b"]},
    {"id": "obj_cycle_b", "name": "Cycle B", "type": "group", "values": ["obj_cycle_a", "obj_web"]},
    {"id": "obj_lan_net", "name": "LAN net", "type": "network", "values": ["192.168.0.0/16"]},
    {"id": "obj_empty", "name": "Empty", "type": "group", "values": []},
    {"id": "obj_broken", "name": "Broken", "type": "group", "values": ["obj_admin1", "obj_gone2"]}
  ],
  "policies": [
    {"id": "p0", "name": "Off", "enabled": false, "source_zone": "LAN", "dest_zone": "WAN"},
    {"id": "p1", "name": "Admins SSH to DMZ", "source_zone": "LAN", "source_obj": "obj_admins",
     "dest_zone": "DMZ", "service": "SSH"},
    {"id": "p2", "name": "Block country X mail", "action": "drop", "source_obj": "obj_geo",
     "dest_zone": "DMZ", "service": "tcp:25"},
    {"id": "p3", "name": "Web", "source_zone": "WAN", "dest_obj": "obj_web",
     "service": "80,443,TCP:8000-8100,UDP:53"},
    {"id": "p4", "name": "Night backup", "source_zone": "LAN", "dest_zone": "DMZ",
     "dest_obj": "obj_range", "service": "tcp:873",
     "schedule": {"enabled": true, "days": ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"],
                  "start_time": "22:00", "end_time": "02:00"}},
    {"id": "p5", "name": "Game server", "action": "dnat", "source_zone": "WAN", "dest_zone": "LAN",
     "service": "UDP",
     "nat": {"external_port": 27015, "internal_ip": "192.168.20.50", "internal_port": 27016,
             "protocol": "udp"}},
    {"id": "p6", "name": "Ping the firewall", "source_zone": "LAN", "service": "ICMP", "local": true},
    {"id": "p7", "name": "IoT stays home", "action": "reject", "source_zone": "IOT"},
    {"id": "p8", "name": "LAN out", "source_zone": "LAN", "dest_zone": "WAN"},
    {"id": "p9", "name": "V6 web", "dest_obj": "obj_v6", "service": "HTTPS"},
    {"id": "p10", "name": "Trusted to IoT", "source_zone": "Any-Trusted (LAN)", "dest_zone": "IOT",
     "service": "tcp:1883"},
    {"id": "p11", "name": "Cycle", "dest_obj": "obj_cycle_a", "service": "tcp:9999"},
    {"id": "p12", "name": "Dangling", "dest_obj": "obj_gone", "service": "tcp:7777"}
  ],
  "settings": {"api_port": 8443, "allowed_management_lan": ["192.168.1.0/24"],
               "timezone": "Europe/Stockholm"},
  "wireguard": {"enabled": true, "listen_port": 51820, "address": "10.66.66.1/24"}
})json";

inline ConfigModel site() {
  return *ConfigModel::fromJsonText(kSiteJson);
}

// The site with its policies replaced by `policies` (a JSON array text).
inline ConfigModel siteWithPolicies(const std::string& policies) {
  std::string text = kSiteJson;
  const std::size_t from = text.find("\"policies\": [");
  const std::size_t to = text.find("\"settings\"");
  text.replace(from, to - from, "\"policies\": " + policies + ",\n  ");
  return *ConfigModel::fromJsonText(text);
}

}  // namespace velmora::analysis::fixture
