#include "firewall_log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "router.h"
#include "rule_walk.h"
#include "simulation.h"

namespace velmora::agent {

namespace {
constexpr double kSlotSec = 10.0;
constexpr double kMeanPerSlot = 2.5;

std::string upper(std::string text) {
  for (auto& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  auto a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> zoneList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    std::string part = upper(
        trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

const Json* findId(const Json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (const auto& item : list) {
    if (item.is_object() && item.value("id", "") == id) return &item;
  }
  return nullptr;
}

// The addresses and networks an object stands for; groups are followed (not in circles).
void resolveObject(const Json& objects, const std::string& id, std::vector<std::string>& out,
                   int depth = 0) {
  const Json* obj = findId(objects, id);
  if (!obj || depth > 8) return;
  for (const auto& v : obj->value("values", Json::array())) {
    if (!v.is_string()) continue;
    if (obj->value("type", "") == "group") {
      resolveObject(objects, v.get<std::string>(), out, depth + 1);
    } else if (parseCidr(v.get<std::string>())) {
      out.push_back(v.get<std::string>());
    }
  }
}

struct PortChoice {
  std::string proto;
  int port;
};

PortChoice commonService(Rng& rng) {
  static const std::vector<PortChoice> list = {
      {"tcp", 443}, {"tcp", 443}, {"tcp", 443}, {"tcp", 80}, {"udp", 53},
      {"udp", 443}, {"udp", 123}, {"tcp", 22},  {"icmp", 0}, {"tcp", 993}};
  return rng.pick(list);
}

PortChoice scannerService(Rng& rng) {
  static const std::vector<PortChoice> list = {
      {"tcp", 22},   {"tcp", 23},   {"tcp", 80},   {"tcp", 443},  {"tcp", 445},
      {"tcp", 3389}, {"tcp", 5900}, {"tcp", 8080}, {"tcp", 8443}, {"tcp", 1433},
      {"tcp", 3306}, {"tcp", 6379}, {"udp", 53},   {"udp", 123},  {"udp", 161},
      {"udp", 1900}, {"udp", 5060}, {"icmp", 0},   {"tcp", 2323}, {"tcp", 9200}};
  return rng.pick(list);
}

int portFrom(const std::string& text, Rng& rng) {
  auto dash = text.find('-');
  try {
    if (dash == std::string::npos) return std::stoi(text);
    int a = std::stoi(text.substr(0, dash)), b = std::stoi(text.substr(dash + 1));
    return rng.range(std::min(a, b), std::max(a, b));
  } catch (...) {
    return 443;
  }
}

PortChoice serviceChoice(const Json& doc, const std::string& service, Rng& rng, int depth = 0) {
  std::string s = trim(service);
  std::string u = upper(s);
  if (u.empty() || u == "ANY") return commonService(rng);
  static const std::map<std::string, PortChoice> named = {
      {"SSH", {"tcp", 22}},  {"DNS", {"udp", 53}},    {"HTTPS", {"tcp", 443}},
      {"HTTP", {"tcp", 80}}, {"ICMP", {"icmp", 0}},   {"NTP", {"udp", 123}},
      {"SMTP", {"tcp", 25}}, {"FTP", {"tcp", 21}},    {"RDP", {"tcp", 3389}},
      {"SMB", {"tcp", 445}}, {"IMAPS", {"tcp", 993}}, {"TELNET", {"tcp", 23}}};
  if (auto it = named.find(u); it != named.end()) return it->second;
  if (auto colon = s.find(':'); colon != std::string::npos) {
    std::string proto = s.substr(0, colon);
    for (auto& c : proto)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {proto, portFrom(s.substr(colon + 1), rng)};
  }
  for (const auto& svc : doc.value("services", Json::array())) {
    if (!svc.is_object() || (svc.value("id", "") != s && svc.value("name", "") != s)) continue;
    const Json& members = svc.value("members", Json::array());
    if (members.is_array() && !members.empty() && depth < 4) {
      const Json& m = members[rng.next() % members.size()];
      if (m.is_string()) return serviceChoice(doc, m.get<std::string>(), rng, depth + 1);
    }
    const Json& ports = svc.value("ports", Json::array());
    std::string proto = svc.value("protocol", "tcp");
    if (ports.is_array() && !ports.empty() && ports[0].is_string()) {
      return {proto, portFrom(ports[rng.next() % ports.size()].get<std::string>(), rng)};
    }
    return {proto, 0};
  }
  return {"tcp", 443};
}

std::string internetV6(Rng& rng) {
  static const std::vector<std::string> prefixes = {
      "2a00:1450:400f:80d::", "2606:4700:4700::", "2a03:2880:f12f:83:face:b00c:0:", "2620:fe::",
      "2a02:26f0:fe::"};
  char tail[8];
  std::snprintf(tail, sizeof tail, "%x", rng.range(1, 0xffff));
  return rng.pick(prefixes) + tail;
}

std::string randomHostIn(std::uint32_t network, int prefix, Rng& rng) {
  if (prefix >= 31) return ipv4Text(network);
  std::uint32_t size = 1u << (32 - prefix);
  return ipv4Text(network + 1 + static_cast<std::uint32_t>(rng.next() % (size - 2)));
}
}  // namespace

std::optional<std::chrono::seconds> logWindow(const std::string& text) {
  using std::chrono::seconds;
  static const std::map<std::string, seconds> windows = {
      {"5m", seconds(300)},   {"15m", seconds(900)},   {"1h", seconds(3600)},
      {"6h", seconds(21600)}, {"24h", seconds(86400)}, {"7d", seconds(604800)}};
  auto it = windows.find(text);
  if (it == windows.end()) return std::nullopt;
  return it->second;
}

void FirewallLog::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/diagnostics/firewall-log", Access::session, [this](const Request& r) {
    auto q = r.query.find("window");
    std::string text = q == r.query.end() || q->second.empty() ? "15m" : q->second;
    auto window = logWindow(text);
    if (!window) throw HttpError{400, "Unknown window; use 5m, 15m, 1h, 6h, 24h or 7d."};
    TimePoint now = sim_.now();
    bool truncated = false;
    Json list = Json::array();
    for (const auto& e : entries(now - *window, now + Millis(1), kLogCap, truncated)) {
      list.push_back(entryJson(e));
    }
    return Response::json({{"entries", list}, {"truncated", truncated}, {"window", text}});
  });
  router.add("GET", "/api/v1/policies/hit-counts", Access::session,
             [this](const Request&) { return Response::json(hitCounts()); });
  router.add("GET", "/api/v1/policies/implicit", Access::session,
             [this](const Request&) { return Response::json(implicitRules()); });
}

const std::vector<FirewallLog::Scenario>& FirewallLog::scenarios() {
  const Json& doc = sim_.running();
  std::uint64_t key = sim_.generation() + 1;
  if (key == scenarioKey_ && !scenarios_.empty()) return scenarios_;
  scenarios_.clear();
  const Json& objects = doc.value("objects", Json::array());
  std::vector<std::string> allZones;
  for (const auto& i : sim_.network().interfaces) {
    if (std::find(allZones.begin(), allZones.end(), i.zone) == allZones.end())
      allZones.push_back(i.zone);
  }
  auto endpoint = [&](const Json& p, const char* objKey, const char* zoneKey) {
    Endpoint e;
    std::string obj = p.value(objKey, "ANY");
    if (!obj.empty() && upper(obj) != "ANY") {
      e.kind = "object";
      resolveObject(objects, obj, e.values);
      return e;
    }
    e.kind = "zone";
    e.values = zoneList(p.value(zoneKey, "ANY"));
    if (e.values.empty() || std::find(e.values.begin(), e.values.end(), "ANY") != e.values.end()) {
      e.values = allZones;
    }
    return e;
  };
  for (const auto& p : doc.value("policies", Json::array())) {
    if (!p.is_object() || !p.value("enabled", false) || !p.value("logging", false)) continue;
    Scenario s;
    s.policy = p.value("name", "");
    std::string action = p.value("action", "accept");
    s.action = action == "dnat" || action == "accept" ? "accept"
               : action == "reject"                   ? "reject"
                                                      : "drop";
    s.chain = p.value("local", false) ? "input" : "forward";
    s.service = p.value("service", "ANY");
    s.src = endpoint(p, "source_obj", "source_zone");
    if (p.value("local", false)) {
      s.dst.kind = "self";
    } else if (action == "dnat" && p.contains("nat") && p["nat"].is_object()) {
      s.dst.kind = "nat";
      s.natIp = p["nat"].value("internal_ip", "");
      s.natPort = p["nat"].value("internal_port", 0);
      s.natProto = p["nat"].value("protocol", "tcp");
      if (!parseIpv4(s.natIp)) continue;
    } else {
      s.dst = endpoint(p, "dest_obj", "dest_zone");
    }
    if (s.src.values.empty() ||
        (s.dst.kind != "self" && s.dst.kind != "nat" && s.dst.values.empty())) {
      continue;
    }
    s.weight = action == "dnat" ? 5 : s.action == "accept" ? 1.5 : 2;
    s.insideSource =
        s.src.kind == "zone" && std::none_of(s.src.values.begin(), s.src.values.end(),
                                             [](const std::string& z) { return z == "WAN"; });
    scenarios_.push_back(std::move(s));
  }
  Scenario noise{"DefaultDeny", "drop", "input", {"internet", {}}, {"self", {}}, "", "", "", 0, 8,
                 false};
  scenarios_.push_back(noise);
  std::vector<std::string> inside;
  for (const auto& z : allZones) {
    if (z != "WAN") inside.push_back(z);
  }
  if (inside.size() >= 2) {
    Scenario between{"DefaultDeny",
                     "drop",
                     "forward",
                     {"zone", {inside.back()}},
                     {"zone", {inside.front()}},
                     "ANY",
                     "",
                     "",
                     0,
                     1.5,
                     true};
    scenarios_.push_back(between);
  }
  weight_ = 0;
  for (const auto& s : scenarios_)
    weight_ += s.weight;
  scenarioKey_ = key;
  return scenarios_;
}

bool FirewallLog::v6Allowed(const Scenario& s) {
  return s.src.kind != "object" && s.dst.kind != "object" && s.dst.kind != "nat";
}

int FirewallLog::slotCount(long long slot) {
  Rng rng(sim_.hash({hashText("fwlog-count"), static_cast<std::uint64_t>(slot)}));
  double t = static_cast<double>(slot) * kSlotSec;
  double mean = kMeanPerSlot * (1 + 0.3 * std::sin(2 * std::numbers::pi * t / 86400));
  return rng.poisson(mean, 64);
}

const FirewallLog::Scenario& FirewallLog::pickScenario(Rng& rng) {
  const auto& list = scenarios();
  double x = rng.uniform() * weight_;
  for (const auto& s : list) {
    if ((x -= s.weight) < 0) return s;
  }
  return list.back();
}

std::string FirewallLog::pickAddress(const Endpoint& e, Rng& rng, bool v6, std::string& zone) {
  const SimNetwork& net = sim_.network();
  if (e.kind == "internet") {
    zone = "WAN";
    return v6 ? internetV6(rng) : publicAddress(rng);
  }
  if (e.kind == "object") {
    auto cidr = parseCidr(rng.pick(e.values));
    std::string ip = randomHostIn(cidr->first, cidr->second, rng);
    const SimInterface* at = net.interfaceFor(ip);
    zone = at ? at->zone : "WAN";
    return ip;
  }
  zone = rng.pick(e.values);
  if (zone == "WAN") return v6 ? internetV6(rng) : publicAddress(rng);
  const std::vector<const SimHost*>& hosts = sim_.onlineIn(zone);
  if (!hosts.empty()) {
    const SimHost* h = rng.pick(hosts);
    return v6 && !h->ipv6.empty() ? h->ipv6 : h->ip;
  }
  for (const auto& i : net.interfaces) {
    if (i.zone == zone && !i.address.empty()) return randomHostIn(i.network, i.prefix, rng);
  }
  const Json& wg = sim_.running().value("wireguard", Json::object());
  if (auto cidr = parseCidr(wg.is_object() ? wg.value("address", "") : "")) {
    return randomHostIn(cidr->first, cidr->second, rng);
  }
  return publicAddress(rng);
}

LogEntry FirewallLog::synthesize(long long slot, int index) {
  Rng rng(sim_.hash(
      {hashText("fwlog"), static_cast<std::uint64_t>(slot), static_cast<std::uint64_t>(index)}));
  LogEntry e;
  e.at = fromSeconds((static_cast<double>(slot) + rng.uniform()) * kSlotSec);
  const Scenario& s = pickScenario(rng);
  bool v6 = rng.chance(0.1) && v6Allowed(s);
  std::string srcZone, dstZone;
  e.srcIp = pickAddress(s.src, rng, v6, srcZone);
  e.policy = s.policy;
  e.action = s.action == "accept" ? "accept" : "deny";
  e.chain = s.chain;
  v6 = e.srcIp.find(':') != std::string::npos;

  const SimNetwork& net = sim_.network();
  const SimInterface* wan = net.wan();
  const SimHost* srcHost = net.hostByIp(e.srcIp);
  const SimInterface* in = srcHost            ? net.byDevice(srcHost->device)
                           : srcZone == "WAN" ? wan
                                              : net.interfaceFor(e.srcIp);
  if (!in) in = wan;
  e.inIface = in ? in->device : "";
  PortChoice svc = s.policy == "DefaultDeny" && s.src.kind == "internet"
                       ? scannerService(rng)
                       : serviceChoice(sim_.running(), s.service, rng);
  if (s.dst.kind == "self") {
    e.dstIp = v6 ? (in && in->wan ? "2001:db8:0:24::1" : "fe80::5054:ff:fe00:1")
                 : (in ? in->address : "");
    if (v6 && svc.proto == "icmp") svc.proto = "ipv6-icmp";
  } else if (s.dst.kind == "nat") {
    e.dstIp = s.natIp;
    svc = {s.natProto, s.natPort};
    const SimInterface* out = net.interfaceFor(e.dstIp);
    e.outIface = out ? out->device : "";
  } else {
    e.dstIp = pickAddress(s.dst, rng, v6, dstZone);
    if (v6 && e.dstIp.find(':') == std::string::npos) {  // no IPv6 there: the flow is IPv4
      e.srcIp = srcHost ? srcHost->ip : publicAddress(rng);
    }
    const SimHost* dstHost = net.hostByIp(e.dstIp);
    const SimInterface* out = dstHost            ? net.byDevice(dstHost->device)
                              : dstZone == "WAN" ? wan
                                                 : net.interfaceFor(e.dstIp);
    e.outIface = out ? out->device : "";
  }
  e.protocol = svc.proto;
  if (svc.proto == "tcp" || svc.proto == "udp") {
    e.dstPort = svc.port;
    e.srcPort = svc.port == 123 ? 123 : rng.range(32768, 60999);
  }
  decide(e, s);
  e.srcMac = srcHost ? srcHost->mac : (srcZone == "WAN" || in == wan) ? net.gatewayMac : "";
  if (e.srcMac.empty())
    e.srcMac = "52:54:00:" + std::string(e.srcIp.size() > 7 ? "3a:1c:0e" : "00:00:01");
  e.dstMac = in ? in->mac : "";
  return e;
}

void FirewallLog::decide(LogEntry& e, const Scenario& s) {
  // The scenario chose the addresses; the rule named is the one that decides the
  // connection by the running rules (rule_walk.h). IPv6 lines keep the scenario's rule.
  if (e.srcIp.find(':') != std::string::npos || e.dstIp.find(':') != std::string::npos) return;
  const Json& doc = sim_.running();
  agent::Flow flow{.src = e.srcIp,
                   .dst = e.dstIp,
                   .proto = e.protocol,
                   .port = e.dstPort,
                   .toFirewall = s.dst.kind == "self"};
  if (s.dst.kind == "nat") {  // the connection as it arrived, before the forward
    const SimInterface* wan = sim_.network().wan();
    flow.dst = wan && !wan->address.empty() ? wan->address : "203.0.113.7";
    flow.toFirewall = true;
    for (const auto& p : doc.value("policies", Json::array())) {
      if (p.is_object() && p.value("name", "") == s.policy && p.contains("nat") &&
          p["nat"].is_object()) {
        flow.port = p["nat"].value("external_port", 0);
        flow.proto = p["nat"].value("protocol", "tcp");
        break;
      }
    }
  }
  if (auto when = weekMinuteOf(sim_.localIso(e.at))) {
    flow.weekday = when->first;
    flow.minute = when->second;
  }
  const RuleDecision decision = decideFlow(doc, flow);
  e.action = decision.action == "accept" ? "accept" : "deny";
  e.policy = decision.logName;
  e.logged = decision.logged;
}

std::vector<LogEntry> FirewallLog::entries(TimePoint from, TimePoint to, std::size_t limit,
                                           bool& truncated) {
  truncated = false;
  std::vector<LogEntry> out;
  from = std::max(from, sim_.now() - kLogRetention);
  if (to <= from || scenarios().empty()) return out;
  long long first = static_cast<long long>(std::floor(seconds(from) / kSlotSec));
  long long last = static_cast<long long>(std::floor(seconds(to) / kSlotSec));
  for (long long slot = last; slot >= first; --slot) {
    std::vector<LogEntry> inSlot;
    int n = slotCount(slot);
    for (int i = 0; i < n; ++i) {
      LogEntry e = synthesize(slot, i);
      if (e.logged && e.at >= from && e.at < to) inSlot.push_back(std::move(e));
    }
    std::sort(inSlot.begin(), inSlot.end(),
              [](const LogEntry& a, const LogEntry& b) { return a.at > b.at; });
    for (auto& e : inSlot) {
      if (out.size() == limit) {
        truncated = true;
        return out;
      }
      out.push_back(std::move(e));
    }
  }
  return out;
}

Json FirewallLog::entryJson(const LogEntry& e) {
  return {{"timestamp", sim_.localIso(e.at)},
          {"action", e.action},
          {"chain", e.chain},
          {"policy_name", e.policy},
          {"in_iface", e.inIface},
          {"out_iface", e.outIface},
          {"src_mac", e.srcMac},
          {"dst_mac", e.dstMac},
          {"src_ip", e.srcIp},
          {"dst_ip", e.dstIp},
          {"protocol", e.protocol},
          {"src_port", e.srcPort},
          {"dst_port", e.dstPort}};
}

std::map<std::string, long long> FirewallLog::deniedBySource(TimePoint from, TimePoint to) {
  std::map<std::string, long long> counts;
  from = std::max(from, sim_.now() - kLogRetention);
  if (to <= from) return counts;
  const auto& list = scenarios();
  bool any = std::any_of(list.begin(), list.end(),
                         [](const Scenario& s) { return s.insideSource && s.action != "accept"; });
  if (!any) return counts;
  long long first = static_cast<long long>(std::ceil(seconds(from) / kSlotSec));
  long long last = static_cast<long long>(std::floor(seconds(to) / kSlotSec));
  for (long long slot = first; slot < last; ++slot) {
    int n = slotCount(slot);
    for (int i = 0; i < n; ++i) {
      Rng rng(sim_.hash(
          {hashText("fwlog"), static_cast<std::uint64_t>(slot), static_cast<std::uint64_t>(i)}));
      rng.uniform();  // the time in the slot
      const Scenario& s = pickScenario(rng);
      if (!s.insideSource || s.action == "accept") continue;
      bool v6 = rng.chance(0.1) && v6Allowed(s);
      std::string zone;
      std::string ip = pickAddress(s.src, rng, v6, zone);
      if (const SimHost* h = sim_.network().hostByIp(ip)) ++counts[h->ip];
    }
  }
  return counts;
}

Json FirewallLog::hitCounts() {
  const Json& doc = sim_.running();
  const SimNetwork& net = sim_.network();
  TimePoint boot = sim_.bootTime(), now = sim_.now();
  double uptime = seconds(now) - seconds(boot);
  scenarios();
  double eventsPerSec = kMeanPerSlot / kSlotSec;
  auto counters = [](double packets, double bytes) {
    return Json{{"packets", static_cast<long long>(packets)},
                {"bytes", static_cast<long long>(bytes)}};
  };
  Json out = Json::object();
  for (const auto& p : doc.value("policies", Json::array())) {
    if (!p.is_object()) continue;
    std::string name = p.value("name", "");
    double packets = 0, bytes = 0;
    if (p.value("enabled", false)) {
      bool accept = p.value("action", "") == "accept" || p.value("action", "") == "dnat";
      auto logged = std::find_if(scenarios_.begin(), scenarios_.end(),
                                 [&](const Scenario& s) { return s.policy == name; });
      std::vector<std::string> from = zoneList(p.value("source_zone", "")),
                               to = zoneList(p.value("dest_zone", ""));
      bool outbound = accept && std::find(to.begin(), to.end(), "WAN") != to.end() &&
                      !from.empty() && std::find(from.begin(), from.end(), "WAN") == from.end() &&
                      std::find(from.begin(), from.end(), "ANY") == from.end() &&
                      upper(p.value("source_obj", "ANY")) == "ANY";
      if (outbound) {  // everything the devices of those zones exchange with the Internet
        for (const auto& h : net.hosts) {
          if (std::find(from.begin(), from.end(), h.zone) != from.end()) {
            bytes += h.rxBytes(boot, now) + h.txBytes(boot, now);
          }
        }
        packets = bytes / 860;
      } else if (logged != scenarios_.end()) {
        double flows = eventsPerSec * logged->weight / weight_ * uptime;
        packets = flows * (accept ? 14 : 1.3);
        bytes = packets * (accept ? 780 : 64);
      } else {
        double flows =
            (0.01 + 0.5 * Rng(sim_.hash({hashText("hits"), hashText(name)})).uniform()) * uptime;
        packets = flows * (accept ? 10 : 1.2);
        bytes = packets * (accept ? 520 : 60);
      }
    }
    if (out.contains(name)) {
      out[name]["packets"] =
          out[name]["packets"].get<long long>() + static_cast<long long>(packets);
      out[name]["bytes"] = out[name]["bytes"].get<long long>() + static_cast<long long>(bytes);
    } else {
      out[name] = counters(packets, bytes);
    }
  }
  double denyWeight = 0;
  for (const auto& s : scenarios_) {
    if (s.policy == "DefaultDeny") denyWeight += s.weight;
  }
  double flows = eventsPerSec * denyWeight / weight_ * uptime;
  out["DefaultDeny"] = counters(flows * 1.2, flows * 1.2 * 66);
  return out;
}

Json FirewallLog::implicitRules() {
  return implicitRulesOf(sim_.running());
}

Json implicitRulesOf(const Json& doc) {
  Json list = Json::array();
  auto rule = [&](const std::string& name, const std::string& chain, const std::string& action,
                  const std::string& service, const std::string& from, const std::string& to,
                  bool logged, const std::string& reason) {
    list.push_back({{"name", name},
                    {"chain", chain},
                    {"action", action},
                    {"service", service},
                    {"from", from},
                    {"to", to},
                    {"logged", logged},
                    {"reason", reason}});
  };
  auto on = [&](const char* section) {
    return doc.contains(section) && doc[section].is_object() &&
           doc[section].value("enabled", false);
  };
  rule("Established and related connections", "input", "accept", "ANY", "ANY", "SELF", false,
       "Replies to connections the firewall or the networks opened are always let back in.");
  rule("Loopback", "input", "accept", "ANY", "lo", "SELF", false,
       "The firewall's own services talk to each other over the loopback interface.");
  std::vector<std::string> inside;
  for (const auto& i : doc.value("interfaces", Json::array())) {
    if (!i.is_object() || !i.value("enabled", true)) continue;
    std::string zone = upper(i.value("zone", ""));
    if (zone != "WAN" && !zone.empty() &&
        std::find(inside.begin(), inside.end(), zone) == inside.end()) {
      inside.push_back(zone);
    }
    if (i.contains("dhcp") && i["dhcp"].is_object() && i["dhcp"].value("enabled", false)) {
      std::string label = i.value("name", "").empty() ? i.value("device", "") : i.value("name", "");
      rule("DHCP server on " + label, "input", "accept", "udp:67", zone, "SELF", false,
           "Devices on " + label + " get their addresses from the firewall (DHCP is on).");
    }
  }
  std::string insideZones;
  for (const auto& z : inside)
    insideZones += (insideZones.empty() ? "" : ", ") + z;
  if (on("dns")) {
    rule("DNS resolver", "input", "accept", "DNS", insideZones, "SELF", false,
         "The local DNS resolver answers the inside networks (DNS is on).");
  }
  if (on("ntp")) {
    rule("Time server", "input", "accept", "udp:123", insideZones, "SELF", false,
         "The firewall serves time to the inside networks (NTP is on).");
  }
  const Json& settings = doc.value("settings", Json::object());
  std::string mgmt;
  for (const auto& n : settings.value("allowed_management_lan", Json::array())) {
    if (n.is_string()) mgmt += (mgmt.empty() ? "" : ", ") + n.get<std::string>();
  }
  rule("Management API", "input", "accept",
       "tcp:" + std::to_string(settings.value("api_port", 8443)), mgmt.empty() ? insideZones : mgmt,
       "SELF", false, "Keeps the agent reachable from the management networks.");
  if (on("wireguard")) {
    rule("WireGuard (wg0)", "input", "accept",
         "udp:" + std::to_string(doc["wireguard"].value("listen_port", 51820)), "WAN", "SELF",
         false, "Remote workers connect to the WireGuard server (WireGuard is on).");
  }
  if (on("openvpn")) {
    const Json& o = doc["openvpn"];
    rule("OpenVPN", "input", "accept",
         o.value("protocol", "udp") + ":" + std::to_string(o.value("listen_port", 1194)), "WAN",
         "SELF", false, "Remote workers connect to the OpenVPN server (OpenVPN is on).");
  }
  rule("ICMPv6 neighbour discovery", "input", "accept", "ipv6-icmp", "ANY", "SELF", false,
       "IPv6 cannot work without neighbour and router discovery.");
  rule("Deny inbound from WAN", "input", "drop", "ANY", "WAN", "SELF / LAN", true,
       "Unsolicited traffic from the Internet is dropped and logged as DefaultDeny.");
  return list;
}

}  // namespace velmora::agent
