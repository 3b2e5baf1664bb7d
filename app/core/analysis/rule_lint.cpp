#include "app/core/analysis/rule_lint.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "app/core/base/match_text.h"

namespace velmora::analysis {

namespace {

using Rule = RuleEngine::Rule;
using Kind = RuleEngine::Kind;

// The addresses of a side, interned: equal sets share an id, and a cheap bounding check
// rejects most pairs before the exact one.
struct Interned {
  int id = -1;
  std::uint32_t lo4 = 0, hi4 = 0;
  U128 lo6{}, hi6{};
  bool has4 = false, has6 = false;
};

class SetTable {
 public:
  Interned intern(const AddressSet& set) {
    std::size_t h = 1469598103934665603ULL;
    for (const auto& r : set.v4.ranges())
      h = (h ^ (std::size_t{r.first} * 31 + r.last)) * 1099511628211ULL;
    for (const auto& r : set.v6.ranges())
      h = (h ^ (r.first.hi ^ (r.first.lo * 7) ^ (r.last.hi * 13) ^ r.last.lo)) * 1099511628211ULL;
    auto& bucket = byHash_[h];
    for (int id : bucket) {
      if (sets_[static_cast<std::size_t>(id)] == set) return info_[static_cast<std::size_t>(id)];
    }
    Interned in;
    in.id = static_cast<int>(sets_.size());
    if ((in.has4 = !set.v4.empty())) {
      in.lo4 = set.v4.ranges().front().first;
      in.hi4 = set.v4.ranges().back().last;
    }
    if ((in.has6 = !set.v6.empty())) {
      in.lo6 = set.v6.ranges().front().first;
      in.hi6 = set.v6.ranges().back().last;
    }
    bucket.push_back(in.id);
    sets_.push_back(set);
    info_.push_back(in);
    return in;
  }

  // Every address of `inner` is in `outer`.
  bool covers(const Interned& outer, const Interned& inner) {
    if (outer.id == inner.id) return true;
    if (inner.has4 && (!outer.has4 || inner.lo4 < outer.lo4 || outer.hi4 < inner.hi4))
      return false;
    if (inner.has6 && (!outer.has6 || inner.lo6 < outer.lo6 || outer.hi6 < inner.hi6))
      return false;
    const std::uint64_t key =
        (static_cast<std::uint64_t>(outer.id) << 32) | static_cast<std::uint32_t>(inner.id);
    const auto hit = memo_.find(key);
    if (hit != memo_.end()) return hit->second;
    const bool result = sets_[static_cast<std::size_t>(inner.id)].isSubsetOf(
        sets_[static_cast<std::size_t>(outer.id)]);
    memo_.emplace(key, result);
    return result;
  }

 private:
  std::vector<AddressSet> sets_;
  std::vector<Interned> info_;
  std::unordered_map<std::size_t, std::vector<int>> byHash_;
  std::unordered_map<std::uint64_t, bool> memo_;
};

struct Prepared {
  bool comparable = false;  // the document tells exactly what it matches
  Interned source, destination;
  std::optional<Interned> external;  // a port forward's external address
};

bool sideKnown(const RuleEngine::Side& s) {
  return s.objectUnknown == UndecidedReason::none && !s.objectMissing && !s.set.empty();
}

bool sameAction(const Rule& a, const Rule& b) {
  return a.action == b.action && (a.action != Verdict::forward || a.forwardTo == b.forwardTo);
}

// Rule `outer` matches everything rule `inner` matches.
bool covers(const Rule& outer, const Prepared& po, const Rule& inner, const Prepared& pi,
            SetTable& sets) {
  if (outer.schedule.active && outer.schedule != inner.schedule) return false;
  switch (inner.kind) {
    case Kind::forward:
      if (outer.kind != Kind::forward) return false;
      break;
    case Kind::local:
      if (outer.kind == Kind::forward || (outer.kind == Kind::dnat && po.external)) return false;
      break;
    case Kind::dnat:
      if (outer.kind == Kind::forward) return false;
      if (outer.kind == Kind::dnat && po.external &&
          !(pi.external && sets.covers(*po.external, *pi.external)))
        return false;
      break;
  }
  if (!inner.service->isSubsetOf(*outer.service)) return false;
  if (!sets.covers(po.source, pi.source)) return false;
  return inner.kind != Kind::forward || sets.covers(po.destination, pi.destination);
}

}  // namespace

std::vector<LintFinding> LintReport::findingsFor(std::size_t rule) const {
  std::vector<LintFinding> out;
  auto it = std::lower_bound(findings.begin(), findings.end(), rule,
                             [](const LintFinding& f, std::size_t r) { return f.rule < r; });
  for (; it != findings.end() && it->rule == rule; ++it)
    out.push_back(*it);
  return out;
}

LintReport lintRules(const RuleEngine& engine, const std::vector<std::optional<std::int64_t>>& packets) {
  const ConfigModel& cfg = engine.document();
  const std::vector<Rule>& rules = engine.rules();
  LintReport report;

  std::unordered_set<std::string> zones = {"ANY", "SELF", "ANY-EXTERNAL (WAN)",
                                           "ANY-TRUSTED (LAN)"};
  for (const ZoneModel& z : cfg.zones)
    zones.insert(upperAscii(trimText(z.name)));
  for (const InterfaceModel& i : cfg.interfaces)
    zones.insert(upperAscii(trimText(i.zone)));
  std::unordered_map<std::string, const ObjectModel*> objects;
  for (const ObjectModel& o : cfg.objects)
    objects.emplace(o.id, &o);

  // The first missing or empty name under an object reference.
  std::function<std::optional<std::string>(const std::string&, std::vector<std::string>&)>
      danglingIn = [&](const std::string& id, std::vector<std::string>& path)
      -> std::optional<std::string> {
    const auto it = objects.find(id);
    if (it == objects.end()) return id;
    const ObjectModel& o = *it->second;
    if (o.type != "group" || std::find(path.begin(), path.end(), id) != path.end())
      return std::nullopt;
    if (o.values.empty()) return o.name;
    path.push_back(id);
    for (const std::string& m : o.values) {
      if (auto d = danglingIn(trimmed(m), path)) return d;
    }
    path.pop_back();
    return std::nullopt;
  };

  SetTable sets;
  std::vector<Prepared> prepared(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Rule& r = rules[i];
    Prepared& p = prepared[i];
    p.comparable = r.enabled && r.service && r.schedule.readable && sideKnown(r.source) &&
                   (r.kind != Kind::forward || sideKnown(r.destination)) &&
                   !(r.externalAddress && r.externalAddress->empty());
    if (!p.comparable) continue;
    p.source = sets.intern(r.source.set);
    if (r.kind == Kind::forward) p.destination = sets.intern(r.destination.set);
    if (r.externalAddress) p.external = sets.intern(*r.externalAddress);
  }

  const auto add = [&](std::size_t rule, LintKind kind, std::optional<std::size_t> by = {},
                       std::string subject = {}) {
    report.findings.push_back({rule, kind, by, std::move(subject)});
    ++report.counts[static_cast<std::size_t>(kind)];
  };
  for (std::size_t j = 0; j < rules.size(); ++j) {
    const Rule& rule = rules[j];
    if (prepared[j].comparable) {
      for (std::size_t i = 0; i < j; ++i) {
        if (!prepared[i].comparable || !covers(rules[i], prepared[i], rule, prepared[j], sets))
          continue;
        add(j, sameAction(rules[i], rule) ? LintKind::redundant : LintKind::shadowed, i);
        break;
      }
    }
    const auto anySide = [](const RuleEngine::Side& s) { return s.anyZone && s.anyObject; };
    if (rule.enabled && rule.kind == Kind::forward && rule.action == Verdict::accept &&
        anySide(rule.source) && anySide(rule.destination) && rule.service &&
        rule.service->anyProtocol && !rule.schedule.active)
      add(j, LintKind::tooWide);
    if (!rule.enabled) add(j, LintKind::disabled);
    std::optional<std::string> dangling;
    const auto checkZones = [&](const std::vector<std::string>& list) {
      for (const std::string& z : list) {
        if (!dangling && !zones.contains(z)) dangling = z;
      }
    };
    const auto checkObject = [&](const RuleEngine::Side& s) {
      if (dangling || s.anyObject) return;
      std::vector<std::string> path;
      dangling = danglingIn(s.objectRef, path);
    };
    checkZones(rule.source.zones);
    checkObject(rule.source);
    if (rule.kind == Kind::forward) {
      checkZones(rule.destination.zones);
      checkObject(rule.destination);
    }
    if (dangling) add(j, LintKind::dangling, {}, *dangling);
    if (rule.enabled && rule.index < packets.size() && packets[rule.index] &&
        *packets[rule.index] == 0)
      add(j, LintKind::noHits);
  }
  return report;
}

}  // namespace velmora::analysis
