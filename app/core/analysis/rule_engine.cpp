#include "app/core/analysis/rule_engine.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/core/base/match_text.h"

namespace velmora::analysis {

namespace {

constexpr std::string_view kAnyExternal = "ANY-EXTERNAL (WAN)";
constexpr std::string_view kAnyTrusted = "ANY-TRUSTED (LAN)";

std::vector<std::string> zoneList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string part = upperAscii(trimText(text.substr(start, comma - start)));
    if (!part.empty() && std::find(out.begin(), out.end(), part) == out.end())
      out.push_back(std::move(part));
    start = comma + 1;
  }
  return out;
}

bool zoneListMatches(const std::vector<std::string>& zones, const std::string& zone) {
  for (const std::string& z : zones) {
    if (z == zone) return true;
    if (z == kAnyExternal && zone == "WAN") return true;
    if (z == kAnyTrusted && !zone.empty() && zone != "WAN") return true;
  }
  return false;
}

// Days since 1970-01-01 of a civil date.
long daysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<long> number(std::string_view text) {
  const auto n = parseDecimal(text);
  if (!n) return std::nullopt;
  return static_cast<long>(*n);
}

bool inSchedule(const RuleEngine::Schedule& s, const WeekTime& t) {
  const auto day = [&](int d) { return s.days[static_cast<std::size_t>((d + 7) % 7)]; };
  if (s.start < s.end) return day(t.weekday) && t.minute >= s.start && t.minute < s.end;
  if (s.start > s.end)  // across midnight: the evening of a listed day and the next morning
    return (day(t.weekday) && t.minute >= s.start) || (day(t.weekday - 1) && t.minute < s.end);
  return day(t.weekday);
}

// The answer of one condition of a rule.
struct Check {
  enum class State { yes, no, unknown } state = State::yes;
  MissReason miss = MissReason::disabled;
  UndecidedReason why = UndecidedReason::none;
  const std::string* subject = nullptr;  // lives as long as the trace
};

Check no(MissReason r) {
  return {Check::State::no, r, UndecidedReason::none, nullptr};
}
Check unknown(UndecidedReason why, const std::string& subject) {
  return {Check::State::unknown, MissReason::disabled, why, &subject};
}

}  // namespace

std::optional<int> weekdayOf(std::string_view name) {
  static constexpr std::string_view kDays[] = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                               "FRIDAY", "SATURDAY", "SUNDAY"};
  const std::string upper = upperAscii(trimText(name));
  for (int i = 0; i < 7; ++i) {
    const std::string_view day = kDays[i];
    if (upper == day || (upper.size() == 3 && day.substr(0, 3) == upper)) return i;
  }
  return std::nullopt;
}

std::optional<int> minuteOfDay(std::string_view text) {
  text = trimText(text);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
    return std::nullopt;
  const auto h = number(text.substr(0, colon));
  const auto m = number(text.substr(colon + 1));
  if (!h || !m || *m > 59 || *h > 24 || (*h == 24 && *m != 0)) return std::nullopt;
  return static_cast<int>(*h * 60 + *m);
}

std::optional<WeekTime> parseWeekTime(std::string_view text) {
  text = trimText(text);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto day = weekdayOf(text.substr(0, blank));
  const auto minute = minuteOfDay(text.substr(blank + 1));
  if (!day || !minute || *minute >= 1440) return std::nullopt;
  return WeekTime{*day, *minute};
}

std::optional<WeekTime> weekTimeOfServerText(std::string_view text) {
  text = trimText(text);
  if (text.size() < 16 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' '))
    return std::nullopt;
  const auto y = number(text.substr(0, 4));
  const auto mo = number(text.substr(5, 2));
  const auto d = number(text.substr(8, 2));
  const auto minute = minuteOfDay(text.substr(11, 5));
  if (!y || !mo || !d || !minute || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *minute >= 1440)
    return std::nullopt;
  // 1970-01-01 was a Thursday (3, counting from Monday 0).
  const long days = daysFromCivil(*y, *mo, *d);
  return WeekTime{static_cast<int>(((days % 7) + 7 + 3) % 7), *minute};
}

// ---- Building ------------------------------------------------------------------------------

std::shared_ptr<const RuleEngine> RuleEngine::build(const ConfigModel& cfg) {
  auto engine = std::make_shared<RuleEngine>();
  engine->cfg_ = cfg;
  engine->buildZones();
  for (std::size_t i = 0; i < cfg.objects.size(); ++i)
    engine->objectIndex_.emplace(cfg.objects[i].id, i);
  std::unordered_map<std::string, ObjectSet> objects;
  engine->objectCache_ = &objects;
  engine->rules_.reserve(cfg.policies.size());
  for (std::size_t i = 0; i < cfg.policies.size(); ++i) {
    const PolicyModel& p = cfg.policies[i];
    Rule r;
    r.index = i;
    r.enabled = p.enabled;
    const bool forward = p.action == "dnat" && p.nat;
    r.kind = forward ? Kind::dnat : p.local ? Kind::local : Kind::forward;
    r.action = forward               ? Verdict::forward
               : p.action == "accept" || p.action == "dnat" ? Verdict::accept
               : p.action == "reject"                       ? Verdict::reject
                                                            : Verdict::drop;
    r.source = engine->compileSide(p.sourceZone, p.sourceObj);
    if (r.kind == Kind::forward) r.destination = engine->compileSide(p.destZone, p.destObj);
    if (forward) {
      const NATConfigModel& nat = *p.nat;
      const auto port = nat.externalPort < 0 || nat.externalPort > kMaxPort
                            ? std::nullopt
                            : std::optional<std::uint32_t>(static_cast<std::uint32_t>(nat.externalPort));
      const std::string proto = upperAscii(trimText(nat.protocol));
      if (port) {
        ServiceSet s;
        if (proto == "TCP" || proto == "TCP/UDP" || proto == "BOTH") s.tcp = PortSet::of(*port, *port);
        if (proto == "UDP" || proto == "TCP/UDP" || proto == "BOTH") s.udp = PortSet::of(*port, *port);
        if (s != ServiceSet{}) r.service = s;
      }
      if (!trimText(nat.externalIp).empty()) {
        r.externalAddress = parseAddressValue(nat.externalIp).value_or(AddressSet{});
      }
      r.forwardTo = nat.internalIp + ":" + std::to_string(nat.internalPort);
    } else {
      r.service = parseService(p.service, cfg.services);
    }
    if (p.schedule && p.schedule->enabled) {
      r.schedule.active = true;
      for (const std::string& day : p.schedule->days) {
        const auto d = weekdayOf(day);
        if (d) {
          r.schedule.days[static_cast<std::size_t>(*d)] = true;
        } else {
          r.schedule.readable = false;
        }
      }
      const auto start = minuteOfDay(p.schedule->startTime);
      const auto end = minuteOfDay(p.schedule->endTime);
      if (!start || !end) r.schedule.readable = false;
      r.schedule.start = start.value_or(0);
      r.schedule.end = end.value_or(0);
    }
    engine->rules_.push_back(std::move(r));
  }
  engine->objectCache_ = nullptr;
  engine->hot_.reserve(engine->rules_.size());
  for (std::size_t i = 0; i < engine->rules_.size(); ++i) {
    const Rule& r = engine->rules_[i];
    const PolicyModel& p = cfg.policies[i];
    std::string key = r.kind == Kind::dnat
                          ? "\x01" + p.nat->protocol + ":" + std::to_string(p.nat->externalPort)
                          : p.service;
    auto& shared = engine->services_[key];
    if (!shared) shared = std::make_unique<std::optional<ServiceSet>>(r.service);
    engine->hot_.push_back({.source = hotSide(r.source),
                            .destination = hotSide(r.destination),
                            .service = shared.get(),
                            .kind = r.kind,
                            .enabled = r.enabled,
                            .hasExternal = r.externalAddress.has_value(),
                            .scheduled = r.schedule.active});
  }
  engine->buildAutomatic();
  return engine;
}

void RuleEngine::buildZones() {
  AddressSet inside;
  AddressSet wanNets;
  for (const InterfaceModel& ifc : cfg_.interfaces) {
    if (!ifc.enabled) continue;
    const std::string zone = upperAscii(trimText(ifc.zone));
    const auto network = parseCidr(trimText(ifc.ipv4));
    if (zone == "WAN") hasWan_ = true;
    if (!network) continue;
    firewall_ = firewall_.unite(AddressSet::of(network->address));
    const AddressSet set = AddressSet::of(*network);
    if (zone == "WAN") {
      wanNets = wanNets.unite(set);
    } else if (!zone.empty()) {
      insideNets_.push_back({set, network->prefix, zone});
      inside = inside.unite(set);
    }
  }
  std::stable_sort(insideNets_.begin(), insideNets_.end(),
                   [](const ZoneNet& a, const ZoneNet& b) { return a.prefix > b.prefix; });
  AddressSet tunnels;
  for (const std::string* text : {cfg_.wireguard ? &cfg_.wireguard->address : nullptr,
                                  cfg_.openvpn ? &cfg_.openvpn->address : nullptr}) {
    if (!text) continue;
    if (const auto n = parseCidr(trimText(*text))) {
      tunnels = tunnels.unite(AddressSet::of(*n));
    } else if (const auto v = parseAddressValue(*text)) {
      tunnels = tunnels.unite(*v);
    }
  }
  const AddressSet loopback = parseAddressValue("127.0.0.0/8")->unite(*parseAddressValue("::1"));
  firewall_ = firewall_.unite(loopback);
  if (hasWan_) {
    AddressSet outside = loopback.complement();
    outside.v6 = V6Set::of({0x2000000000000000ULL, 0}, {0x3FFFFFFFFFFFFFFFULL, UINT64_MAX});
    wanSet_ = outside.intersect(inside.unite(tunnels).complement()).unite(wanNets);
  } else {
    wanSet_ = wanNets;
  }
  for (const ZoneNet& z : insideNets_) {
    zoneSets_[z.zone] = zoneSets_[z.zone].unite(z.set);
    if (!zoneBit_.contains(z.zone)) {
      const int bit = std::min<int>(static_cast<int>(zoneBit_.size()), 62);
      zoneBit_[z.zone] = bit;
      insideMask_ |= std::uint64_t{1} << bit;
    }
  }
  zoneBit_["WAN"] = 63;
  zoneSets_["WAN"] = wanSet_;
  zoneSets_[std::string(kAnyExternal)] = wanSet_;
  zoneSets_[std::string(kAnyTrusted)] = inside;
}

const ObjectModel* RuleEngine::findObject(const std::string& id) const {
  const auto it = objectIndex_.find(id);
  return it == objectIndex_.end() ? nullptr : &cfg_.objects[it->second];
}

RuleEngine::ObjectSet RuleEngine::resolveObject(const std::string& id,
                                                std::vector<std::string>& path) const {
  if (objectCache_) {
    const auto hit = objectCache_->find(id);
    if (hit != objectCache_->end()) return hit->second;
  }
  const ObjectModel* obj = findObject(id);
  ObjectSet out;
  if (!obj || std::find(path.begin(), path.end(), id) != path.end()) return out;
  std::vector<AddressSet::Range4> v4;
  std::vector<AddressSet::Range6> v6;
  const auto take = [&](const AddressSet& s) {
    v4.insert(v4.end(), s.v4.ranges().begin(), s.v4.ranges().end());
    v6.insert(v6.end(), s.v6.ranges().begin(), s.v6.ranges().end());
  };
  if (obj->type == "group") {
    path.push_back(id);
    for (const std::string& member : obj->values) {
      const ObjectSet m = resolveObject(trimmed(member), path);
      take(m.set);
      if (out.unknown == UndecidedReason::none && m.unknown != UndecidedReason::none) {
        out.unknown = m.unknown;
        out.subject = m.subject;
      }
    }
    path.pop_back();
  } else {
    bool any = false;
    for (const std::string& value : obj->values) {
      if (trimText(value).empty()) continue;
      any = true;
      if (const auto s = parseAddressValue(value)) {
        take(*s);
      } else if (out.unknown == UndecidedReason::none) {
        out.unknown = UndecidedReason::unreadableValue;
        out.subject = obj->name;
      }
    }
    if (!any && obj->source && !obj->source->kind.empty()) {
      out.unknown = UndecidedReason::objectWithoutAddresses;
      out.subject = obj->name;
    }
  }
  out.set = {V4Set::fromRanges(std::move(v4)), V6Set::fromRanges(std::move(v6))};
  if (objectCache_ && path.empty()) (*objectCache_)[id] = out;
  return out;
}

std::uint64_t RuleEngine::zoneMaskOf(const std::string& upperZone) const {
  if (upperZone == kAnyTrusted) return insideMask_;
  if (upperZone == kAnyExternal) return std::uint64_t{1} << 63;
  const auto it = zoneBit_.find(upperZone);
  return it == zoneBit_.end() ? 0 : std::uint64_t{1} << it->second;
}

AddressSet RuleEngine::zoneSet(const std::string& upperZone) const {
  const auto it = zoneSets_.find(upperZone);
  return it == zoneSets_.end() ? AddressSet{} : it->second;
}

RuleEngine::Side RuleEngine::compileSide(const std::string& zoneText,
                                         const std::string& objectRef) const {
  Side side;
  std::vector<std::string> zones = zoneList(zoneText);
  if (!zones.empty() && std::find(zones.begin(), zones.end(), "ANY") == zones.end()) {
    side.anyZone = false;
    std::vector<AddressSet::Range4> v4;
    std::vector<AddressSet::Range6> v6;
    for (const std::string& z : zones) {
      side.zoneMask |= zoneMaskOf(z);
      const AddressSet s = zoneSet(z);
      v4.insert(v4.end(), s.v4.ranges().begin(), s.v4.ranges().end());
      v6.insert(v6.end(), s.v6.ranges().begin(), s.v6.ranges().end());
    }
    side.zoneSet = {V4Set::fromRanges(std::move(v4)), V6Set::fromRanges(std::move(v6))};
    side.zones = std::move(zones);
  }
  const std::string ref = trimmed(objectRef);
  if (!ref.empty() && upperAscii(ref) != "ANY") {
    side.anyObject = false;
    side.objectRef = ref;
    const ObjectModel* obj = findObject(ref);
    if (!obj) {
      side.objectMissing = true;
      side.objectSet = {};
    } else {
      std::vector<std::string> path;
      ObjectSet s = resolveObject(ref, path);
      side.objectName = obj->name;
      side.objectSet = std::move(s.set);
      side.objectUnknown = s.unknown;
      side.unknownSubject = std::move(s.subject);
    }
  }
  side.set = side.anyObject ? side.zoneSet
             : side.anyZone ? side.objectSet
                            : side.zoneSet.intersect(side.objectSet);
  return side;
}

void RuleEngine::buildAutomatic() {
  std::vector<std::string> inside;
  for (const InterfaceModel& ifc : cfg_.interfaces) {
    const std::string zone = upperAscii(trimText(ifc.zone));
    if (ifc.enabled && !zone.empty() && zone != "WAN" &&
        std::find(inside.begin(), inside.end(), zone) == inside.end())
      inside.push_back(zone);
  }
  const auto service = [&](std::string_view text) {
    return parseService(text).value_or(ServiceSet{});
  };
  automatic_.push_back({.name = "Loopback",
                        .networks = *parseAddressValue("127.0.0.0/8"),
                        .byNetwork = true});
  automatic_.back().networks = automatic_.back().networks.unite(*parseAddressValue("::1"));
  for (const InterfaceModel& ifc : cfg_.interfaces) {
    const std::string zone = upperAscii(trimText(ifc.zone));
    if (ifc.enabled && ifc.dhcp && ifc.dhcp->enabled && !zone.empty()) {
      automatic_.push_back({.name = "DHCP server on " + (ifc.name.empty() ? ifc.device : ifc.name),
                            .zones = {zone},
                            .service = service("udp:67")});
    }
  }
  if (cfg_.dns && cfg_.dns->enabled && !inside.empty())
    automatic_.push_back({.name = "DNS resolver", .zones = inside, .service = service("DNS")});
  if (cfg_.ntp && cfg_.ntp->enabled && !inside.empty())
    automatic_.push_back({.name = "Time server", .zones = inside, .service = service("udp:123")});
  AutomaticRule management{.name = "Management API",
                           .service = service("tcp:" + std::to_string(cfg_.settings->apiPort))};
  for (const std::string& lan : cfg_.settings->allowedManagementLan) {
    if (const auto s = parseAddressValue(lan)) {
      management.networks = management.networks.unite(*s);
      management.byNetwork = true;
    }
  }
  if (!management.byNetwork) management.zones = inside;
  if (management.byNetwork || !inside.empty()) automatic_.push_back(std::move(management));
  if (cfg_.wireguard && cfg_.wireguard->enabled) {
    automatic_.push_back(
        {.name = "WireGuard (wg0)",
         .zones = {"WAN"},
         .service = service("udp:" + std::to_string(cfg_.wireguard->listenPort))});
  }
  if (cfg_.openvpn && cfg_.openvpn->enabled) {
    automatic_.push_back({.name = "OpenVPN",
                          .zones = {"WAN"},
                          .service = service(cfg_.openvpn->protocol + ":" +
                                             std::to_string(cfg_.openvpn->listenPort))});
  }
  automatic_.push_back({.name = "ICMPv6 neighbour discovery",
                        .service = service("icmp"),
                        .ipv6Only = true});
  automatic_.push_back(
      {.name = "Deny inbound from WAN", .accept = false, .zones = {"WAN"}, .forwarded = true});
}

// ---- Tracing -------------------------------------------------------------------------------

std::string RuleEngine::zoneOf(const IpAddress& address) const {
  for (const ZoneNet& z : insideNets_) {
    if (z.set.contains(address)) return z.zone;
  }
  return wanSet_.contains(address) ? "WAN" : "";
}

bool RuleEngine::isFirewallAddress(const IpAddress& address) const {
  return firewall_.contains(address);
}

namespace {

// `zoneBit`: the bit of the address's zone (0 when in none); a bit shared by several
// zones is confirmed by name.
Check checkSide(const RuleEngine::HotSide& hot, const RuleEngine::Side& side,
                const IpAddress& address, std::uint32_t v4, const std::string& text,
                const std::string& zone, std::uint64_t zoneBit, bool source) {
  if (!hot.anyZone) {
    if (zone.empty()) return unknown(UndecidedReason::addressInNoZone, text);
    if (!(hot.zoneMask & zoneBit) ||
        (zoneBit == (std::uint64_t{1} << 62) && !zoneListMatches(side.zones, zone)))
      return no(source ? MissReason::sourceZone : MissReason::destinationZone);
  }
  if (!hot.anyObject) {
    if (hot.objectMissing) return no(MissReason::missingReference);
    if (hot.contains(address, v4, side)) return {};
    if (hot.objectUnknown) return unknown(side.objectUnknown, side.unknownSubject);
    return no(source ? MissReason::sourceObject : MissReason::destinationObject);
  }
  return {};
}

}  // namespace

bool RuleEngine::HotSide::contains(const IpAddress& address, std::uint32_t v4,
                                   const Side& side) const {
  if (inlineCount == 0xFF) return side.objectSet.contains(address);
  if (address.v6) return false;
  for (std::uint8_t i = 0; i < inlineCount; ++i) {
    if (v4 >= inline4[2 * i] && v4 <= inline4[2 * i + 1]) return true;
  }
  return false;
}

RuleEngine::HotSide RuleEngine::hotSide(const Side& side) {
  HotSide h;
  h.zoneMask = side.zoneMask;
  h.anyZone = side.anyZone;
  h.anyObject = side.anyObject;
  h.objectMissing = side.objectMissing;
  h.objectUnknown = side.objectUnknown != UndecidedReason::none;
  const auto& ranges = side.objectSet.v4.ranges();
  if (side.objectSet.v6.empty() && ranges.size() <= 2) {
    h.inlineCount = static_cast<std::uint8_t>(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      h.inline4[2 * i] = ranges[i].first;
      h.inline4[2 * i + 1] = ranges[i].last;
    }
  }
  return h;
}

TraceResult RuleEngine::trace(const Connection& c) const {
  TraceResult r;
  const auto src = parseIpAddress(trimText(c.source));
  const auto dst = parseIpAddress(trimText(c.destination));
  if (!src || !dst) {
    r.undecided = UndecidedReason::unreadableInput;
    r.subject = !src ? c.source : c.destination;
    r.ruleName.clear();
    return r;
  }
  const Protocol proto = protocolOf(c.protocol);
  r.local = c.toFirewall || isFirewallAddress(*dst);
  r.sourceZone = zoneOf(*src);
  r.destinationZone = zoneOf(*dst);
  const std::string srcText(trimText(c.source)), dstText(trimText(c.destination));
  const std::uint64_t srcBit = r.sourceZone.empty() ? 0 : zoneMaskOf(r.sourceZone);
  const std::uint64_t dstBit = r.destinationZone.empty() ? 0 : zoneMaskOf(r.destinationZone);
  r.misses.reserve(rules_.size());

  const auto decide = [&](RuleKind kind, std::size_t index, Verdict v, std::string name) {
    r.kind = kind;
    r.index = index;
    r.verdict = v;
    r.ruleName = std::move(name);
  };
  const std::uint32_t src4 = src->v6 ? 0 : v4Number(*src);
  const std::uint32_t dst4 = dst->v6 ? 0 : v4Number(*dst);
  for (std::size_t i = 0; i < hot_.size(); ++i) {
    const Hot& h = hot_[i];
    const auto miss = [&](MissReason why) {
      r.misses.push_back({RuleKind::policy, static_cast<std::uint32_t>(i), why});
    };
    if (!h.enabled) {
      miss(MissReason::disabled);
      continue;
    }
    if (h.kind == Kind::dnat && !r.local) {
      miss(MissReason::notToFirewall);
      continue;
    }
    if ((h.kind == Kind::local) != r.local && h.kind != Kind::dnat) {
      miss(MissReason::localDiffers);
      continue;
    }
    const Rule& rule = rules_[i];
    if (h.hasExternal && !rule.externalAddress->contains(*dst)) {
      miss(MissReason::externalAddress);
      continue;
    }
    Check pending;  // the first condition that cannot be judged
    const auto take = [&](const Check& check) {
      if (check.state == Check::State::unknown && pending.state == Check::State::yes)
        pending = check;
      return check.state != Check::State::no ? true : (miss(check.miss), false);
    };
    if (!take(checkSide(h.source, rule.source, *src, src4, srcText, r.sourceZone, srcBit, true)))
      continue;
    if (h.kind == Kind::forward &&
        !take(checkSide(h.destination, rule.destination, *dst, dst4, dstText, r.destinationZone,
                        dstBit, false)))
      continue;
    const PolicyModel& p = cfg_.policies[i];
    if (!*h.service) {
      take(unknown(UndecidedReason::unreadableService, p.service));
    } else if (!(*h.service)->matches(proto, c.port)) {
      miss(MissReason::service);
      continue;
    }
    if (h.scheduled) {
      if (!rule.schedule.readable) {
        take(unknown(UndecidedReason::unreadableSchedule, p.name));
      } else if (!c.time) {
        take(unknown(UndecidedReason::needsTime, p.name));
      } else if (!inSchedule(rule.schedule, *c.time)) {
        miss(MissReason::schedule);
        continue;
      }
    }
    r.ruleId = p.id;
    if (pending.state == Check::State::unknown) {
      decide(RuleKind::policy, rule.index, Verdict::undecided, p.name);
      r.undecided = pending.why;
      r.subject = *pending.subject;
      return r;
    }
    decide(RuleKind::policy, rule.index, rule.action, p.name);
    r.forwardTo = rule.forwardTo;
    return r;
  }
  for (std::size_t i = 0; i < automatic_.size(); ++i) {
    const AutomaticRule& a = automatic_[i];
    const auto miss = [&](MissReason why) { r.misses.push_back({RuleKind::automatic, static_cast<std::uint32_t>(i), why}); };
    if (!r.local && !a.forwarded) {
      miss(MissReason::localDiffers);
      continue;
    }
    if (a.byNetwork && !a.networks.contains(*src)) {
      miss(MissReason::sourceObject);
      continue;
    }
    if (!a.byNetwork && !a.zones.empty()) {
      if (r.sourceZone.empty()) {
        decide(RuleKind::automatic, i, Verdict::undecided, a.name);
        r.undecided = UndecidedReason::addressInNoZone;
        r.subject = srcText;
        return r;
      }
      if (!zoneListMatches(a.zones, r.sourceZone)) {
        miss(MissReason::sourceZone);
        continue;
      }
    }
    if (!a.service.matches(proto, c.port) || (a.ipv6Only && !src->v6)) {
      miss(MissReason::service);
      continue;
    }
    decide(RuleKind::automatic, i, a.accept ? Verdict::accept : Verdict::drop, a.name);
    return r;
  }
  decide(RuleKind::defaultDeny, 0, Verdict::drop, "DefaultDeny");
  return r;
}

}  // namespace velmora::analysis
