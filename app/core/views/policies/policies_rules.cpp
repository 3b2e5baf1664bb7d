#include "app/core/views/policies/policies_rules.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "app/core/base/match_text.h"

namespace velmora {

namespace {

bool isAny(std::string_view text) {
  return upperAscii(text) == "ANY";
}

}  // namespace

RuleActionKind ruleActionKind(std::string_view action) {
  if (action == "dnat") return RuleActionKind::dnat;
  if (action == "accept") return RuleActionKind::allow;
  if (action == "reject") return RuleActionKind::reject;
  return RuleActionKind::deny;
}

std::string_view ruleActionKey(RuleActionKind kind) {
  switch (kind) {
    case RuleActionKind::dnat:
      return "";
    case RuleActionKind::allow:
      return "pol.allow_short";
    case RuleActionKind::reject:
      return "pol.reject_short";
    case RuleActionKind::deny:
      break;
  }
  return "pol.deny";
}

const ObjectModel* objectFor(const ImmutableList<ObjectModel>& objects, std::string_view ref) {
  if (ref.empty() || isAny(ref)) return nullptr;
  for (const ObjectModel& object : objects) {
    if (object.id == ref) return &object;
  }
  return nullptr;
}

std::string zoneOrObjLabel(std::string_view zoneText, std::string_view objectRef,
                           const ImmutableList<ObjectModel>& objects) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= zoneText.size()) {
    const std::size_t comma = zoneText.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? zoneText.size() : comma;
    std::string part = trimmed(zoneText.substr(start, end - start));
    if (!part.empty() && !isAny(part)) parts.push_back(std::move(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (const ObjectModel* object = objectFor(objects, objectRef)) {
    parts.push_back(object->name.empty() ? std::string(objectRef) : object->name);
  }
  if (parts.empty()) return "ANY";
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string portForService(std::string_view service) {
  const std::string t = upperAscii(trimmed(service));
  static const std::pair<std::string_view, std::string_view> kPresets[] = {
      {"HTTP", "tcp:80"},  {"HTTPS", "tcp:443"}, {"SSH", "tcp:22"}, {"DNS", "udp:53"},
      {"RDP", "tcp:3389"}, {"ICMP", "icmp"},     {"ANY", "any"}};
  for (const auto& [name, port] : kPresets) {
    if (t == name) return std::string(port);
  }
  if (t.find("TCP:") != std::string::npos || t.find("UDP:") != std::string::npos ||
      t.find("ICMP") != std::string::npos) {
    return t;
  }
  return "tcp:" + t;
}

bool isPortForward(const PolicyModel& policy) {
  return policy.action == "dnat" && policy.nat != nullptr;
}

std::string destinationLabel(const PolicyModel& policy, const ImmutableList<ObjectModel>& objects) {
  if (isPortForward(policy)) {
    return policy.nat->internalIp + ":" + std::to_string(policy.nat->internalPort);
  }
  if (policy.local) return "SELF";
  return zoneOrObjLabel(policy.destZone, policy.destObj, objects);
}

std::string portLabel(const PolicyModel& policy) {
  if (isPortForward(policy)) return "tcp:" + std::to_string(policy.nat->externalPort);
  return portForService(policy.service);
}

HitCount hitCountFor(const HitCounts& counts, std::string_view name) {
  HitCount sum;
  const std::string withParen = std::string(name) + " (";
  const std::string onLan = std::string(name) + " on LAN";
  for (const auto& [key, counters] : counts) {
    if (key != name && !key.starts_with(withParen) && !key.starts_with(onLan)) continue;
    if (auto it = counters.find("packets"); it != counters.end()) sum.packets += it->second;
    if (auto it = counters.find("bytes"); it != counters.end()) sum.bytes += it->second;
  }
  return sum;
}

// ---- Contents -----------------------------------------------------------------------------

namespace {

ContentLine line(ContentLine::Kind kind, int depth, std::string text = {}) {
  ContentLine out;
  out.kind = kind;
  out.depth = depth;
  out.text = std::move(text);
  return out;
}

class ContentsWalk {
 public:
  explicit ContentsWalk(const ImmutableList<ObjectModel>& objects) {
    for (const ObjectModel& object : objects)
      byId_.try_emplace(object.id, &object);
  }

  void walk(const ObjectModel& object, int depth) {
    if (depth >= kContentsMaxDepth ||
        std::find(path_.begin(), path_.end(), object.id) != path_.end()) {
      lines.push_back(line(ContentLine::Kind::cyclic, depth));
      return;
    }
    if (object.values.empty()) {
      lines.push_back(line(ContentLine::Kind::empty, depth));
      return;
    }
    path_.push_back(object.id);
    const bool group = object.type == "group";
    const std::size_t count = std::min(object.values.size(), kContentsShown);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& value = object.values[i];
      const auto member = group ? byId_.find(value) : byId_.end();
      if (member == byId_.end()) {
        lines.push_back(line(ContentLine::Kind::value, depth, value));
        continue;
      }
      const ObjectModel& m = *member->second;
      ContentLine memberLine = line(ContentLine::Kind::member, depth, m.name);
      memberLine.type = m.type;
      memberLine.memberIsGroup = m.type == "group";
      lines.push_back(std::move(memberLine));
      walk(m, depth + 1);
    }
    if (object.values.size() > kContentsShown) {
      ContentLine more = line(ContentLine::Kind::more, depth);
      more.shown = kContentsShown;
      more.total = object.values.size();
      lines.push_back(std::move(more));
    }
    path_.pop_back();
  }

  std::vector<ContentLine> lines;

 private:
  std::unordered_map<std::string, const ObjectModel*> byId_;
  std::vector<std::string> path_;  // the ids from the top object to the one being walked
};

}  // namespace

std::vector<ContentLine> objectContents(const ObjectModel& object,
                                        const ImmutableList<ObjectModel>& objects) {
  ContentsWalk walk(objects);
  walk.walk(object, 0);
  return std::move(walk.lines);
}

// ---- Moving -------------------------------------------------------------------------------

ImmutableList<PolicyModel> movePolicy(const ImmutableList<PolicyModel>& policies, std::size_t from,
                                      std::size_t to) {
  if (from >= policies.size() || to >= policies.size() || from == to) return policies;
  auto elements = policies.sharedElements();
  auto moved = elements[from];
  elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(from));
  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  return ImmutableList<PolicyModel>::fromShared(std::move(elements));
}

std::optional<std::pair<std::size_t, std::size_t>> singleMove(
    const std::vector<std::string>& before, const std::vector<std::string>& after) {
  if (before.size() != after.size() || before == after) return std::nullopt;
  std::size_t first = 0;
  while (before[first] == after[first])
    ++first;
  std::size_t last = before.size() - 1;
  while (before[last] == after[last])
    --last;
  // Either the rule at `first` went down to `last`, or the one at `last` came up to `first`.
  for (const auto& [from, to] : {std::pair{first, last}, std::pair{last, first}}) {
    std::vector<std::string> trial = before;
    std::string id = trial[from];
    trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(from));
    trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(to), std::move(id));
    if (trial == after) return std::pair{from, to};
  }
  return std::nullopt;
}

// ---- Switch and delete --------------------------------------------------------------------

RuleChange switchChange(const PolicyModel& policy, bool enabled) {
  if (policy.enabled == enabled) return RuleChange::nothing;
  if (enabled) return RuleChange::apply;
  if (policy.isProtected) return RuleChange::protectedNotice;
  if (policy.critical) return RuleChange::askCritical;
  return RuleChange::apply;
}

RuleChange deleteChange(const PolicyModel& policy) {
  if (policy.isProtected) return RuleChange::protectedNotice;
  if (policy.critical) return RuleChange::askCritical;
  return RuleChange::askPlain;
}

// ---- Columns ------------------------------------------------------------------------------

int resizedColumnWidth(int width, int delta) {
  return std::clamp(width + delta, kRuleMinColumnWidth, kRuleMaxColumnWidth);
}

std::array<int, kRuleColumns> effectiveColumnWidths(const std::array<int, kRuleColumns>& stored,
                                                    int available) {
  std::array<int, kRuleColumns> widths = stored;
  int natural = static_cast<int>(kRuleColumns) * kRuleColumnHandleWidth;
  for (int w : stored)
    natural += w;
  if (available <= natural) return widths;
  int others = static_cast<int>(kRuleColumns) * kRuleColumnHandleWidth;
  for (std::size_t i = 0; i + 1 < kRuleColumns; ++i)
    others += stored[i];
  widths.back() = std::max(stored.back(), available - others);
  return widths;
}

}  // namespace velmora
