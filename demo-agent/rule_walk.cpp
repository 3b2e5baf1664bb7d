#include "rule_walk.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "firewall_log.h"
#include "simulation.h"

namespace velmora::agent {

namespace {

using Json = nlohmann::json;

std::string caps(std::string s) {
  for (auto& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string strip(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> split(const std::string& s, const std::string& by) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const auto next = s.find_first_of(by, at);
    std::string part = strip(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (!part.empty()) out.push_back(part);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return out;
}

struct Range {
  std::uint32_t lo, hi;
};

std::optional<Range> rangeOf(const std::string& value) {
  const std::string v = strip(value);
  if (v.find('/') != std::string::npos) {
    const auto c = parseCidr(v);
    if (!c) return std::nullopt;
    const std::uint32_t mask = c->second == 0 ? 0 : 0xFFFFFFFFu << (32 - c->second);
    return Range{c->first & mask, (c->first & mask) | ~mask};
  }
  if (const auto dash = v.find('-'); dash != std::string::npos) {
    const auto a = parseIpv4(strip(v.substr(0, dash)));
    const auto b = parseIpv4(strip(v.substr(dash + 1)));
    if (!a || !b || *b < *a) return std::nullopt;
    return Range{*a, *b};
  }
  const auto a = parseIpv4(v);
  if (!a) return std::nullopt;
  return Range{*a, *a};
}

bool inRanges(const std::vector<Range>& ranges, std::uint32_t ip) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [ip](const Range& r) { return ip >= r.lo && ip <= r.hi; });
}

// The addresses an object stands for, following groups (not in circles).
void objectRanges(const Json& objects, const std::string& id, std::vector<Range>& out,
                  std::vector<std::string>& path) {
  if (std::find(path.begin(), path.end(), id) != path.end()) return;
  for (const auto& o : objects) {
    if (!o.is_object() || o.value("id", "") != id) continue;
    path.push_back(id);
    for (const auto& v : o.value("values", Json::array())) {
      if (!v.is_string()) continue;
      if (o.value("type", "") == "group") {
        objectRanges(objects, strip(v.get<std::string>()), out, path);
      } else if (auto r = rangeOf(v.get<std::string>())) {
        out.push_back(*r);
      }
    }
    path.pop_back();
    return;
  }
}

struct Zones {
  struct Net {
    Range range;
    int prefix;
    std::string zone;
  };
  std::vector<Net> nets;  // inside networks, most specific first
  std::vector<Range> tunnels;
  std::vector<std::uint32_t> own;
  bool wan = false;

  std::string of(std::uint32_t ip) const {
    for (const Net& n : nets) {
      if (ip >= n.range.lo && ip <= n.range.hi) return n.zone;
    }
    if ((ip >> 24) == 127 || inRanges(tunnels, ip) || !wan) return "";
    return "WAN";
  }
};

Zones zonesOf(const Json& doc) {
  Zones z;
  for (const auto& i : doc.value("interfaces", Json::array())) {
    if (!i.is_object() || !i.value("enabled", true)) continue;
    const std::string zone = caps(strip(i.value("zone", "LAN")));
    if (zone == "WAN") z.wan = true;
    const std::string ipv4 = strip(i.value("ipv4", ""));
    const auto c = parseCidr(ipv4);
    if (!c || ipv4.find('/') == std::string::npos) continue;
    z.own.push_back(*parseIpv4(ipv4.substr(0, ipv4.find('/'))));
    if (zone != "WAN" && !zone.empty()) {
      const auto r = rangeOf(i.value("ipv4", ""));
      z.nets.push_back({*r, c->second, zone});
    }
  }
  std::stable_sort(z.nets.begin(), z.nets.end(),
                   [](const Zones::Net& a, const Zones::Net& b) { return a.prefix > b.prefix; });
  for (const char* section : {"wireguard", "openvpn"}) {
    if (doc.contains(section) && doc[section].is_object()) {
      if (auto r = rangeOf(doc[section].value("address", ""))) z.tunnels.push_back(*r);
    }
  }
  return z;
}

// Whether a zone list names the zone of an address; none when the address has no zone.
std::optional<bool> zoneMatches(const std::string& list, const std::string& zone) {
  const auto names = split(caps(list), ",");
  if (names.empty() || std::find(names.begin(), names.end(), "ANY") != names.end()) return true;
  if (zone.empty()) return std::nullopt;
  for (const auto& n : names) {
    if (n == zone || (n == "ANY-EXTERNAL (WAN)" && zone == "WAN") ||
        (n == "ANY-TRUSTED (LAN)" && zone != "WAN"))
      return true;
  }
  return false;
}

bool portsMatch(const std::string& service, const std::string& proto, int port) {
  const std::string s = caps(strip(service));
  const std::string p = caps(proto);
  if (s.empty() || s == "ANY") return true;
  if (s == "HTTP") return p == "TCP" && port == 80;
  if (s == "HTTPS") return p == "TCP" && port == 443;
  if (s == "SSH") return p == "TCP" && port == 22;
  if (s == "DNS") return p == "UDP" && port == 53;
  if (s == "RDP") return p == "TCP" && port == 3389;
  if (s == "ICMP" || s == "PING") return p == "ICMP";
  if (s == "TCP" || s == "UDP") return p == s;
  std::string current = "TCP";
  for (std::string part : split(s, ",")) {
    if (part == "ICMP") {
      if (p == "ICMP") return true;
      continue;
    }
    if (const auto colon = part.find(':'); colon != std::string::npos) {
      current = strip(part.substr(0, colon));
      part = strip(part.substr(colon + 1));
    }
    int lo = 0, hi = 0;
    const auto dash = part.find('-');
    try {
      lo = std::stoi(part.substr(0, dash));
      hi = dash == std::string::npos ? lo : std::stoi(part.substr(dash + 1));
    } catch (...) {
      continue;
    }
    if (p == current && port >= lo && port <= hi) return true;
  }
  return false;
}

int dayIndex(const std::string& name) {
  static const char* kNames[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  const std::string n = caps(strip(name)).substr(0, 3);
  for (int i = 0; i < 7; ++i) {
    if (n == kNames[i]) return i;
  }
  return -1;
}

int clockMinutes(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return -1;
  try {
    return std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
  } catch (...) {
    return -1;
  }
}

bool scheduled(const Json& schedule, const Flow& f) {
  if (!schedule.is_object() || !schedule.value("enabled", false)) return true;
  bool days[7] = {};
  for (const auto& d : schedule.value("days", Json::array())) {
    if (d.is_string() && dayIndex(d.get<std::string>()) >= 0) days[dayIndex(d.get<std::string>())] = true;
  }
  const int start = clockMinutes(schedule.value("start_time", "08:00"));
  const int end = clockMinutes(schedule.value("end_time", "17:00"));
  const bool today = days[f.weekday], yesterday = days[(f.weekday + 6) % 7];
  if (start < end) return today && f.minute >= start && f.minute < end;
  if (start > end) return (today && f.minute >= start) || (yesterday && f.minute < end);
  return today;
}

}  // namespace

std::optional<std::pair<int, int>> weekMinuteOf(const std::string& text) {
  if (text.size() < 16) return std::nullopt;
  int y = 0, m = 0, d = 0, hh = 0, mm = 0;
  try {
    y = std::stoi(text.substr(0, 4));
    m = std::stoi(text.substr(5, 2));
    d = std::stoi(text.substr(8, 2));
    hh = std::stoi(text.substr(11, 2));
    mm = std::stoi(text.substr(14, 2));
  } catch (...) {
    return std::nullopt;
  }
  // Zeller's congruence: 0 Saturday ... 6 Friday.
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const int k = y % 100, j = y / 100;
  const int h = (d + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
  return std::pair((h + 5) % 7, hh * 60 + mm);
}

RuleDecision decideFlow(const Json& doc, const Flow& f) {
  const auto src = parseIpv4(f.src);
  const auto dst = parseIpv4(f.dst);
  if (!src || !dst) return {"DefaultDeny", "drop", true, "DefaultDeny"};
  const Zones zones = zonesOf(doc);
  const bool local = f.toFirewall || (*dst >> 24) == 127 ||
                     std::find(zones.own.begin(), zones.own.end(), *dst) != zones.own.end();
  const std::string srcZone = zones.of(*src), dstZone = zones.of(*dst);
  const Json objects = doc.value("objects", Json::array());
  const auto side = [&](const Json& p, const char* zoneKey, const char* objKey, std::uint32_t ip,
                        const std::string& zone) {
    const auto z = zoneMatches(p.value(zoneKey, "ANY"), zone);
    if (!z || !*z) return false;
    const std::string obj = strip(p.value(objKey, "ANY"));
    if (obj.empty() || caps(obj) == "ANY") return true;
    std::vector<Range> ranges;
    std::vector<std::string> path;
    objectRanges(objects, obj, ranges, path);
    return inRanges(ranges, ip);
  };
  for (const auto& p : doc.value("policies", Json::array())) {
    if (!p.is_object() || !p.value("enabled", true)) continue;
    const std::string action = p.value("action", "accept");
    const bool forward = action == "dnat" && p.contains("nat") && p["nat"].is_object();
    if (forward) {
      const Json& nat = p["nat"];
      if (!local) continue;
      const std::string external = strip(nat.value("external_ip", ""));
      if (!external.empty() && external != f.dst) continue;
      if (caps(nat.value("protocol", "tcp")) != caps(f.proto) || nat.value("external_port", 0) != f.port)
        continue;
      if (!side(p, "source_zone", "source_obj", *src, srcZone)) continue;
    } else {
      if (p.value("local", false) != local) continue;
      if (!side(p, "source_zone", "source_obj", *src, srcZone)) continue;
      if (!local && !side(p, "dest_zone", "dest_obj", *dst, dstZone)) continue;
      if (!portsMatch(p.value("service", "ANY"), f.proto, f.port)) continue;
    }
    if (p.contains("schedule") && !scheduled(p["schedule"], f)) continue;
    const std::string verdict = forward || action == "accept" || action == "dnat" ? "accept"
                                : action == "reject"                              ? "reject"
                                                                                  : "drop";
    return {p.value("name", ""), verdict, p.value("logging", false), p.value("name", "")};
  }
  for (const auto& rule : implicitRulesOf(doc)) {
    const std::string name = rule.value("name", "");
    if (name.rfind("Established", 0) == 0) continue;  // replies, not new connections
    const std::string to = rule.value("to", "SELF");
    if (!local && to.find("LAN") == std::string::npos) continue;
    const std::string from = rule.value("from", "");
    bool fromOk = false;
    if (from == "lo") {
      fromOk = (*src >> 24) == 127;
    } else if (caps(from) == "ANY" || from.empty()) {
      fromOk = true;
    } else if (from.find('/') != std::string::npos || parseIpv4(split(from, ",").front())) {
      std::vector<Range> ranges;
      for (const auto& part : split(from, ","))
        if (auto r = rangeOf(part)) ranges.push_back(*r);
      fromOk = inRanges(ranges, *src);
    } else {
      fromOk = zoneMatches(from, srcZone).value_or(false);
    }
    if (!fromOk) continue;
    if (!portsMatch(rule.value("service", "ANY"), f.proto, f.port)) continue;
    const bool accept = rule.value("action", "accept") == "accept";
    const bool logged = rule.value("logged", false);
    return {name, accept ? "accept" : "drop", logged, logged && !accept ? "DefaultDeny" : name};
  }
  return {"DefaultDeny", "drop", true, "DefaultDeny"};
}

}  // namespace velmora::agent
