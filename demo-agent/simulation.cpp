#include "simulation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>

#include <glib.h>

#include "agent.h"
#include "config_store.h"
#include "system.h"

namespace velmora::agent {

std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::uint64_t hashOf(std::uint64_t seed, std::initializer_list<std::uint64_t> parts) {
  std::uint64_t h = mix64(seed);
  for (std::uint64_t p : parts)
    h = mix64(h ^ mix64(p));
  return h;
}

std::uint64_t hashText(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t Rng::next() {
  state_ += 0x9e3779b97f4a7c15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

double Rng::uniform() {
  return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

int Rng::poisson(double mean, int cap) {
  const double limit = std::exp(-mean);
  double p = 1;
  int k = 0;
  do {
    ++k;
    p *= uniform();
  } while (p > limit && k < cap);
  return k - 1;
}

int Rng::range(int low, int high) {
  if (high <= low) return low;
  return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
}

double seconds(TimePoint t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

TimePoint fromSeconds(double s) {
  return TimePoint{
      std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(s))};
}

long long eventCount(std::uint64_t key, double from, double to, double slotSec, double p,
                     int maxSize) {
  if (to <= from) return 0;
  long long first = static_cast<long long>(std::ceil(from / slotSec));
  long long last = static_cast<long long>(std::ceil(to / slotSec));  // exclusive
  long long units = 0;
  for (long long s = first; s < last; ++s) {
    Rng rng(mix64(key ^ mix64(static_cast<std::uint64_t>(s))));
    if (rng.chance(p)) units += rng.range(1, maxSize);
  }
  return units;
}

RateCurve RateCurve::make(std::uint64_t key, double base) {
  Rng rng(key);
  RateCurve c;
  c.base = base;
  c.a1 = 0.35 + 0.2 * rng.uniform();
  c.p1 = 86400;
  c.f1 = 2 * std::numbers::pi * rng.uniform();
  c.a2 = 0.1 + 0.2 * rng.uniform();
  c.p2 = 240 + 1500 * rng.uniform();
  c.f2 = 2 * std::numbers::pi * rng.uniform();
  return c;
}

double RateCurve::rate(double t) const {
  const double w1 = 2 * std::numbers::pi / p1, w2 = 2 * std::numbers::pi / p2;
  return base * (1 + a1 * std::sin(w1 * t + f1) + a2 * std::sin(w2 * t + f2));
}

double RateCurve::integral(double from, double to) const {
  if (to <= from || base <= 0) return 0;
  const double w1 = 2 * std::numbers::pi / p1, w2 = 2 * std::numbers::pi / p2;
  double wave1 = -(a1 / w1) * (std::cos(w1 * to + f1) - std::cos(w1 * from + f1));
  double wave2 = -(a2 / w2) * (std::cos(w2 * to + f2) - std::cos(w2 * from + f2));
  return base * ((to - from) + wave1 + wave2);
}

double SimHost::rxBytes(TimePoint from, TimePoint to) const {
  TimePoint a = std::max(from, firstSeen), b = leftAt ? std::min(to, *leftAt) : to;
  return rx.integral(seconds(a), seconds(b));
}

double SimHost::txBytes(TimePoint from, TimePoint to) const {
  TimePoint a = std::max(from, firstSeen), b = leftAt ? std::min(to, *leftAt) : to;
  return tx.integral(seconds(a), seconds(b));
}

std::optional<std::uint32_t> parseIpv4(const std::string& text) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return std::nullopt;
  if (a > 255 || b > 255 || c > 255 || d > 255) return std::nullopt;
  return (a << 24) | (b << 16) | (c << 8) | d;
}

std::string ipv4Text(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." +
         std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
}

std::optional<std::pair<std::uint32_t, int>> parseCidr(const std::string& text) {
  auto slash = text.find('/');
  std::string addr = slash == std::string::npos ? text : text.substr(0, slash);
  int prefix = 32;
  if (slash != std::string::npos) {
    std::string p = text.substr(slash + 1);
    if (p.empty() || p.size() > 2 || p.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    prefix = std::stoi(p);
    if (prefix > 32) return std::nullopt;
  }
  auto ip = parseIpv4(addr);
  if (!ip) return std::nullopt;
  std::uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
  return std::pair(*ip & mask, prefix);
}

std::string publicAddress(Rng& rng) {
  for (;;) {
    std::uint32_t a = static_cast<std::uint32_t>(rng.range(1, 223));
    std::uint32_t b = static_cast<std::uint32_t>(rng.range(0, 255));
    bool reserved = a == 10 || a == 127 || a == 0 || (a == 100 && b >= 64 && b < 128) ||
                    (a == 169 && b == 254) || (a == 172 && b >= 16 && b < 32) ||
                    (a == 192 && b == 168) || (a == 192 && b == 0) ||
                    (a == 198 && b >= 18 && b < 20) || (a == 203 && b == 0) ||
                    (a == 198 && b == 51);
    if (reserved) continue;
    std::uint32_t c = static_cast<std::uint32_t>(rng.range(0, 255));
    std::uint32_t d = static_cast<std::uint32_t>(rng.range(1, 254));
    return ipv4Text((a << 24) | (b << 16) | (c << 8) | d);
  }
}

namespace {
struct Oui {
  const char* prefix;
  const char* vendor;
};
constexpr Oui kOuis[] = {{"00:11:32", "Synology Incorporated"},
                         {"3c:2a:f4", "Brother Industries, LTD."},
                         {"b4:2e:99", "GIGA-BYTE TECHNOLOGY CO.,LTD."},
                         {"ec:71:db", "Reolink Innovation Limited"},
                         {"a4:83:e7", "Apple, Inc."},
                         {"f0:18:98", "Apple, Inc."},
                         {"98:fa:9b", "LCFC(HeFei) Electronics"},
                         {"18:db:f2", "Dell Inc."},
                         {"5c:aa:fd", "Sonos, Inc."},
                         {"64:16:66", "Nest Labs Inc."},
                         {"00:17:88", "Philips Lighting BV"},
                         {"34:94:54", "Espressif Inc."},
                         {"8c:79:f5", "Samsung Electronics Co.,Ltd"},
                         {"7c:1e:52", "Microsoft"},
                         {"52:54:00", "QEMU virtual NIC"},
                         {"00:0d:b9", "PC Engines GmbH"}};

struct HostTemplate {
  const char* hostname;
  const char* role;
  const char* oui;  // "" = randomized
  bool fresh;       // first seen in the last day
  bool leaves;      // went offline a while ago
};

const std::vector<HostTemplate>& templatesFor(const std::string& zone) {
  static const std::vector<HostTemplate> lan = {
      {"anna-macbook", "laptop", "a4:83:e7", false, false},
      {"erik-thinkpad", "laptop", "98:fa:9b", false, false},
      {"desktop-7h2kq1", "desktop", "18:db:f2", false, false},
      {"maria-iphone", "phone", "", false, false},
      {"meeting-room-tv", "tv", "8c:79:f5", false, false},
      {"sonos-kitchen", "speaker", "5c:aa:fd", false, false},
      {"", "phone", "", true, false},
      {"ipad-reception", "tablet", "f0:18:98", false, false}};
  static const std::vector<HostTemplate> guest = {
      {"iphone", "phone", "", false, false},
      {"galaxy-s23", "phone", "", false, false},
      {"", "phone", "", false, true},
      {"surface-pro", "laptop", "7c:1e:52", false, false},
      {"pixel-8", "phone", "", true, false}};
  static const std::vector<HostTemplate> iot = {
      {"nest-thermostat", "thermostat", "64:16:66", false, false},
      {"hue-bridge", "smarthome", "00:17:88", false, false},
      {"shelly-plug-1", "smarthome", "34:94:54", false, false}};
  static const std::vector<HostTemplate> other = {{"", "desktop", "52:54:00", false, false},
                                                  {"", "desktop", "52:54:00", false, false}};
  if (zone == "LAN") return lan;
  if (zone == "GUEST") return guest;
  if (zone == "IOT") return iot;
  return other;
}

std::pair<double, double> roleRates(const std::string& role) {
  static const std::map<std::string, std::pair<double, double>> rates = {
      {"laptop", {90e3, 15e3}},   {"desktop", {60e3, 12e3}}, {"phone", {30e3, 5e3}},
      {"tablet", {40e3, 4e3}},    {"tv", {450e3, 8e3}},      {"speaker", {40e3, 2e3}},
      {"nas", {35e3, 120e3}},     {"printer", {300, 150}},   {"camera", {4e3, 160e3}},
      {"thermostat", {300, 200}}, {"smarthome", {900, 600}}, {"server", {30e3, 220e3}}};
  auto it = rates.find(role);
  return it == rates.end() ? std::pair(20e3, 4e3) : it->second;
}

std::string roleFromName(const std::string& name) {
  auto has = [&](const char* w) { return name.find(w) != std::string::npos; };
  if (has("nas")) return "nas";
  if (has("print")) return "printer";
  if (has("cam")) return "camera";
  if (has("tv")) return "tv";
  if (has("phone")) return "phone";
  if (has("server") || has("web") || has("mail")) return "server";
  return "desktop";
}

std::string macFrom(std::uint64_t h, const std::string& oui) {
  char buf[32];
  if (oui.empty()) {  // locally administered, unicast
    unsigned first = (static_cast<unsigned>(h >> 40) & 0xFC) | 0x02;
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", first,
                  static_cast<unsigned>(h >> 32) & 255, static_cast<unsigned>(h >> 24) & 255,
                  static_cast<unsigned>(h >> 16) & 255, static_cast<unsigned>(h >> 8) & 255,
                  static_cast<unsigned>(h) & 255);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%s:%02x:%02x:%02x", oui.c_str(),
                static_cast<unsigned>(h >> 16) & 255, static_cast<unsigned>(h >> 8) & 255,
                static_cast<unsigned>(h) & 255);
  return buf;
}

std::string upper(std::string text) {
  for (auto& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (auto& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

std::string macVendor(const std::string& mac) {
  std::string m = lower(mac);
  for (const auto& o : kOuis) {
    if (m.rfind(o.prefix, 0) == 0) return o.vendor;
  }
  return "";
}

bool isRandomizedMac(const std::string& mac) {
  if (mac.size() < 2) return false;
  int first = std::stoi(mac.substr(0, 2), nullptr, 16);
  return (first & 0x02) != 0 && lower(mac).rfind("52:54:00", 0) != 0;
}

std::string slug(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(std::tolower(c)));
    } else if (!out.empty() && out.back() != '-') {
      out.push_back('-');
    }
  }
  while (!out.empty() && out.back() == '-')
    out.pop_back();
  return out;
}

const SimInterface* SimNetwork::byDevice(const std::string& device) const {
  for (const auto& i : interfaces) {
    if (i.device == device) return &i;
  }
  return nullptr;
}

const SimInterface* SimNetwork::interfaceFor(const std::string& ipv4) const {
  auto ip = parseIpv4(ipv4);
  if (!ip) return nullptr;
  for (const auto& i : interfaces) {
    if (!i.address.empty() && (*ip & i.mask) == i.network) return &i;
  }
  return nullptr;
}

const SimHost* SimNetwork::hostByIp(const std::string& ip) const {
  for (const auto& h : hosts) {
    if (h.ip == ip || (!h.ipv6.empty() && h.ipv6 == ip)) return &h;
  }
  return nullptr;
}

std::vector<const SimHost*> SimNetwork::hostsInZone(const std::string& zone) const {
  std::vector<const SimHost*> out;
  for (const auto& h : hosts) {
    if (h.zone == zone) out.push_back(&h);
  }
  return out;
}

std::string SimNetwork::firewallAddressOn(const std::string& device) const {
  const SimInterface* i = byDevice(device);
  return i ? i->address : "";
}

Simulation::Simulation(Agent& agent, std::uint64_t seed) : agent_(agent), seed_(seed) {}

TimePoint Simulation::now() const {
  return agent_.clock().now();
}

double Simulation::nowSeconds() const {
  return seconds(now());
}

TimePoint Simulation::bootTime() const {
  return agent_.system().bootTime();
}

const Json& Simulation::running() const {
  return agent_.config().running();
}

std::string Simulation::format(TimePoint t, const char* pattern) {
  const Json& settings = running().value("settings", Json::object());
  std::string name = settings.is_object() ? settings.value("timezone", "") : "";
  if (!zone_ || name != zoneName_) {
    GTimeZone* tz = name.empty() ? nullptr : g_time_zone_new_identifier(name.c_str());
    if (!tz) tz = g_time_zone_new_utc();
    zone_ =
        std::shared_ptr<void>(tz, [](void* p) { g_time_zone_unref(static_cast<GTimeZone*>(p)); });
    zoneName_ = name;
  }
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  GDateTime* utc = g_date_time_new_from_unix_utc(micros / 1000000);
  GDateTime* local = g_date_time_to_timezone(utc, static_cast<GTimeZone*>(zone_.get()));
  gchar* text = g_date_time_format(local, pattern);
  std::string out = text ? text : "";
  g_free(text);
  g_date_time_unref(local);
  g_date_time_unref(utc);
  return out;
}

std::string Simulation::localIso(TimePoint t) {
  return format(t, "%Y-%m-%dT%H:%M:%S%:z");
}

std::string Simulation::fastLogTime(TimePoint t) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  char frac[16];
  std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros % 1000000));
  return format(t, "%m/%d/%Y-%H:%M:%S") + frac;
}

std::string Simulation::eveTime(TimePoint t) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  char frac[16];
  std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros % 1000000));
  return format(t, "%Y-%m-%dT%H:%M:%S") + frac + format(t, "%z");
}

std::uint64_t Simulation::generation() const {
  return agent_.config().generation();
}

const std::vector<const SimHost*>& Simulation::onlineIn(const std::string& zone) {
  const SimNetwork& net = network();
  long long second = static_cast<long long>(nowSeconds());
  if (onlineKey_ != cacheKey_ || onlineSecond_ != second) {
    online_.clear();
    TimePoint now = this->now();
    for (const auto& h : net.hosts) {
      if (h.onlineAt(now)) online_[h.zone].push_back(&h);
    }
    onlineKey_ = cacheKey_;
    onlineSecond_ = second;
  }
  static const std::vector<const SimHost*> none;
  auto it = online_.find(zone);
  return it == online_.end() ? none : it->second;
}

const SimNetwork& Simulation::network() {
  std::uint64_t key = generation() + 1;
  if (!cached_ || key != cacheKey_) {
    network_ = build(running());
    online_.clear();
    onlineKey_ = 0;
    cacheKey_ = key;
    cached_ = true;
  }
  return network_;
}

std::string Simulation::cardMac(const std::string& device) const {
  return macFrom(hash({hashText("nic"), hashText(device)}), "52:54:00");
}

SimNetwork Simulation::build(const Json& doc) const {
  SimNetwork net;
  TimePoint boot = bootTime();
  net.gatewayMac = macFrom(hash({hashText("gateway")}), "00:0d:b9");
  const Json& ifaces = doc.value("interfaces", Json::array());
  for (const auto& j : ifaces) {
    if (!j.is_object()) continue;
    SimInterface i;
    i.id = j.value("id", "");
    i.name = j.value("name", "");
    i.device = j.value("device", "");
    i.parent = j.value("parent", "");
    i.zone = upper(j.value("zone", ""));
    i.vlanId = j.value("vlan_id", 0);
    i.enabled = j.value("enabled", true);
    i.wan = i.zone == "WAN";
    i.gateway = j.value("gateway", "");
    std::string addr = j.value("ipv4", "");
    if (auto cidr = parseCidr(addr)) {
      i.address = addr.substr(0, addr.find('/'));
      i.prefix = cidr->second;
      i.mask = i.prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - i.prefix);
      i.network = cidr->first;
    }
    std::string own = j.value("mac_address", "");
    std::string macDevice = i.parent.empty() ? i.device : i.parent;  // VLANs share the card
    i.mac = !own.empty() ? lower(own)
                         : cardMac(macDevice);
    if (i.wan && net.wanIndex < 0) net.wanIndex = static_cast<int>(net.interfaces.size());
    net.interfaces.push_back(i);
  }

  std::set<std::string> used;
  auto addHost = [&](SimHost h, std::uint64_t key) {
    auto [rx, tx] = roleRates(h.role);
    double scale = 0.6 + 0.8 * Rng(hash({key, 1})).uniform();
    h.rx = RateCurve::make(hash({key, 2}), rx * scale);
    h.tx = RateCurve::make(hash({key, 3}), tx * scale);
    h.vendor = macVendor(h.mac);
    h.randomizedMac = isRandomizedMac(h.mac);
    used.insert(h.ip);
    net.hosts.push_back(std::move(h));
  };

  for (std::size_t n = 0; n < ifaces.size() && n < net.interfaces.size(); ++n) {
    const Json& j = ifaces[n];
    const SimInterface& i = net.interfaces[n];
    if (i.wan || !i.enabled || i.address.empty()) continue;
    used.insert(i.address);
    std::uint64_t ifKey = hashText(i.id);
    const Json* dhcp = j.contains("dhcp") && j["dhcp"].is_object() ? &j["dhcp"] : nullptr;
    bool serving = dhcp && dhcp->value("enabled", false);
    int leaseTime = dhcp ? std::max(60, dhcp->value("lease_time_sec", 86400)) : 86400;
    std::set<std::string> reservedMacs;
    // The names the pool's devices give themselves: a device that gets a reservation without
    // a name keeps its own, so its lease and its DNS name stay the same.
    std::map<std::string, std::string> ownNames;
    if (serving) {
      const auto& templates = templatesFor(i.zone);
      for (std::size_t t = 0; t < templates.size(); ++t) {
        std::uint64_t key = hash({ifKey, hashText("dynamic"), t});
        std::string name = templates[t].hostname;
        if (name.empty() && std::string(templates[t].role) == "desktop") {
          name = "host-" + std::to_string(t + 1);
        }
        ownNames[macFrom(key, templates[t].oui)] = name;
      }
    }
    if (dhcp && dhcp->contains("reservations") && (*dhcp)["reservations"].is_array()) {
      const Json& list = (*dhcp)["reservations"];
      for (std::size_t r = 0; r < list.size(); ++r) {
        const Json& res = list[r];
        if (!res.is_object()) continue;
        SimHost h;
        h.hostname = res.value("hostname", "");
        h.mac = lower(res.value("mac", ""));
        h.ip = res.value("ip", "");
        if (h.mac.empty() || !parseIpv4(h.ip)) continue;
        if (h.hostname.empty()) {
          if (auto own = ownNames.find(h.mac); own != ownNames.end()) h.hostname = own->second;
        }
        reservedMacs.insert(h.mac);
        h.device = i.device;
        h.zone = i.zone;
        h.role = roleFromName(lower(h.hostname));
        h.dhcp = serving;
        h.reserved = true;
        h.leaseTimeSec = leaseTime;
        std::uint64_t key = hash({ifKey, hashText(h.mac)});
        h.firstSeen = boot - std::chrono::hours(24 * Rng(key).range(60, 700));
        // The last of several reservations belongs to a device that is gone, unless it is one
        // of the pool's devices (reserved from its lease): that one stays.
        if (list.size() >= 2 && r + 1 == list.size() && !ownNames.count(h.mac)) {
          h.leftAt = boot - std::chrono::hours(70);
        }
        addHost(std::move(h), key);
      }
    }
    // Devices with fixed addresses that the document names as host objects.
    for (const auto& obj : doc.value("objects", Json::array())) {
      if (!obj.is_object() || obj.value("type", "") != "host" || obj.contains("source")) continue;
      const Json& values = obj.value("values", Json::array());
      for (std::size_t v = 0; v < values.size(); ++v) {
        if (!values[v].is_string()) continue;
        std::string ip = values[v].get<std::string>();
        auto parsed = parseIpv4(ip);
        if (!parsed || (*parsed & i.mask) != i.network || used.count(ip)) continue;
        SimHost h;
        h.hostname = slug(obj.value("name", "host")) +
                     (values.size() > 1 ? "-" + std::to_string(v + 1) : "");
        h.ip = ip;
        h.device = i.device;
        h.zone = i.zone;
        h.role = i.zone == "DMZ" ? "server" : roleFromName(h.hostname);
        std::uint64_t key = hash({ifKey, hashText(ip)});
        h.mac = macFrom(key, i.zone == "DMZ" ? "52:54:00" : "18:db:f2");
        h.firstSeen = boot - std::chrono::hours(24 * Rng(key).range(100, 900));
        addHost(std::move(h), key);
      }
    }
    if (!serving) continue;
    auto start = parseIpv4(dhcp->value("range_start", ""));
    auto end = parseIpv4(dhcp->value("range_end", ""));
    if (!start || !end || *end < *start) continue;
    std::uint32_t span = *end - *start + 1;
    const auto& templates = templatesFor(i.zone);
    for (std::size_t t = 0; t < templates.size(); ++t) {
      const HostTemplate& tpl = templates[t];
      std::uint64_t key = hash({ifKey, hashText("dynamic"), t});
      SimHost h;
      h.hostname = tpl.hostname;
      if (h.hostname.empty() && std::string(tpl.role) == "desktop") {
        h.hostname = "host-" + std::to_string(t + 1);
      }
      h.mac = macFrom(key, tpl.oui);
      if (reservedMacs.count(h.mac)) continue;
      std::uint32_t offset = static_cast<std::uint32_t>(key % span);
      std::string ip;
      for (std::uint32_t probe = 0; probe < span; ++probe) {
        std::string candidate = ipv4Text(*start + (offset + probe) % span);
        if (!used.count(candidate)) {
          ip = candidate;
          break;
        }
      }
      if (ip.empty()) break;
      h.ip = ip;
      h.device = i.device;
      h.zone = i.zone;
      h.role = tpl.role;
      h.dhcp = true;
      h.leaseTimeSec = leaseTime;
      Rng rng(key);
      if (tpl.fresh) {
        h.firstSeen = boot + std::chrono::hours(44) + std::chrono::minutes(rng.range(0, 400));
      } else {
        h.firstSeen = boot - std::chrono::hours(24 * rng.range(20, 500));
      }
      if (tpl.leaves) h.leftAt = boot + std::chrono::hours(49);
      if (i.zone == "LAN" || i.zone == "GUEST") {
        char v6[64];
        std::snprintf(v6, sizeof v6, "2001:db8:%x::%x:%x", i.vlanId > 0 ? i.vlanId : 10,
                      static_cast<unsigned>(key >> 16) & 0xffff,
                      static_cast<unsigned>(key) & 0xffff);
        if (h.role == "laptop" || h.role == "phone" || h.role == "tablet") h.ipv6 = v6;
      }
      addHost(std::move(h), key);
    }
  }
  return net;
}

}  // namespace velmora::agent
