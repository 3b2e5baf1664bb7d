#include "app/core/views/objects/objects_rules.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <unordered_set>

#include "app/core/i18n/localization.h"
#include "app/core/base/match_text.h"
#include "app/core/document/addresses.h"

namespace velmora {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::string joined(const ImmutableList<std::string>& parts, std::string_view separator) {
  return joined(std::vector<std::string>(parts.begin(), parts.end()), separator);
}

}  // namespace

std::string kindLabel(std::string_view kind) {
  if (kind == "spamhaus_drop") return "Spamhaus DROP";
  if (kind == "spamhaus_edrop") return "Spamhaus EDROP";
  if (kind == "tor_exit_nodes") return std::string(tr("objects.tor_exit_noder"));
  if (kind == "custom_url") return std::string(tr("objects.anpassad_url"));
  if (kind == "geoip_country") return std::string(tr("objects.geoip_land"));
  return std::string(kind);
}

std::string_view kindChoiceKey(std::string_view kind) {
  if (kind == "spamhaus_drop") return "objects.spamhaus_drop_kanda_spam_botnat_nat";
  if (kind == "spamhaus_edrop") return "objects.spamhaus_edrop_utokad_drop";
  if (kind == "tor_exit_nodes") return "objects.tor_exit_noder";
  if (kind == "custom_url") return "objects.anpassad_url_en_cidr_ip_per";
  if (kind == "geoip_country") return "objects.geoip_helt_land_landskod";
  return "";
}

std::string shortTime(std::string_view text, const TimeZone& zone) {
  const auto time = parseServerTime(text, zone);
  if (!time) return std::string(text);
  const std::string full = zone.format(*time);  // "YYYY-MM-DD hh:mm:ss"
  const auto seconds = full.rfind(':');
  return seconds == std::string::npos ? full : full.substr(0, seconds);
}

std::string groupMemberNames(const ObjectModel& group, const ImmutableList<ObjectModel>& objects) {
  if (group.values.empty()) return "(inga)";
  std::unordered_map<std::string_view, std::string_view> names;
  for (const ObjectModel& object : objects)
    names.try_emplace(object.id, object.name);
  std::vector<std::string> parts;
  for (const std::string& id : group.values) {
    auto it = names.find(id);
    parts.emplace_back(it == names.end() ? std::string_view(id) : it->second);
  }
  return joined(parts, ", ");
}

std::string objectSubtitle(const ObjectModel& object, const ImmutableList<ObjectModel>& objects) {
  if (object.type == "group") {
    return trp("objects.typ_grupp_medlemmar", {{"members", groupMemberNames(object, objects)}});
  }
  return trp("objects.typ_varden",
             {{"type", upperAscii(object.type)}, {"values", joined(object.values, ", ")}});
}

std::string memberLine(const ObjectModel& object, const ImmutableList<ObjectModel>& objects) {
  if (object.type == "group") {
    return trp("objects.grupp_colon", {{"members", groupMemberNames(object, objects)}});
  }
  if (object.source) {
    return object.type + " (auto: " + object.source->kind + ") · " +
           std::to_string(object.source->entryCount) + " poster";
  }
  return object.type + " · " + joined(object.values, ", ");
}

CategoryCounts categoryCounts(const ImmutableList<ObjectModel>& objects, std::string_view query) {
  const auto matching = filterAndSortObjects(objects, query, std::nullopt);
  return {static_cast<int>(matching.size()), countByCategory(matching)};
}

std::optional<ObjectCategory> toggledCategory(std::optional<ObjectCategory> selected,
                                              std::optional<ObjectCategory> pressed) {
  if (selected && pressed && *selected == *pressed) return std::nullopt;
  return pressed;
}

std::string newObjectId(WallTime now) {
  return idMadeAt("obj_", now);
}

namespace {

// The address field split at ",", each part trimmed, empty parts dropped.
std::vector<std::string> addressParts(std::string_view addresses) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (start <= addresses.size()) {
    const std::size_t comma = addresses.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? addresses.size() : comma;
    std::string part = trimmed(addresses.substr(start, end - start));
    if (!part.empty()) values.push_back(std::move(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return values;
}

}  // namespace

std::optional<std::string> objectAddressesError(std::string_view addresses) {
  bool hosts = false;
  bool networks = false;
  for (const std::string& value : addressParts(addresses)) {
    if (parseCidr(value)) {
      networks = true;
    } else if (parseIpAddress(value)) {
      hosts = true;
    } else {
      return trp("objects.error_address", {{"value", value}});
    }
  }
  if (hosts && networks) return std::string(tr("objects.error_mixed"));
  return std::nullopt;
}

ObjectModel plainObjectFromDraft(std::string_view name, std::string_view addresses,
                                 const ObjectModel* existing, WallTime now) {
  std::vector<std::string> values = addressParts(addresses);
  ObjectModel object;
  object.id = existing ? existing->id : newObjectId(now);
  object.name = std::string(name);
  object.type = existing && existing->type == "group"
                    ? std::string("group")
                    : inferObjectType(values, existing ? existing->type : std::string("host"));
  object.values = std::move(values);
  object.description = existing ? existing->description : std::string(tr("objects.skapad_i_gui"));
  return object;
}

ObjectModel groupFromDraft(std::string_view name, const std::vector<std::string>& members,
                           const ObjectModel* existing, WallTime now) {
  ObjectModel group;
  group.id = existing ? existing->id : newObjectId(now);
  group.name = trimmed(name);
  if (group.name.empty()) group.name = std::string(tr("objects.ny_grupp"));
  group.type = "group";
  group.values = std::vector<std::string>(members);
  group.description =
      existing ? existing->description : std::string(tr("objects.grupp_skapad_i_gui"));
  return group;
}

SourceDraft sourceDraftOf(const ObjectModel* existing) {
  SourceDraft draft;
  draft.name = existing ? existing->name : std::string("Spamhaus DROP");
  if (existing && existing->source) {
    const ObjectSourceModel& source = *existing->source;
    if (!source.kind.empty()) draft.kind = source.kind;
    draft.url = source.url;
    if (!source.countryCode.empty()) draft.countryCode = source.countryCode;
    draft.refreshHours = std::to_string(source.refreshHours);
  }
  return draft;
}

ObjectModel sourceObjectFromDraft(const SourceDraft& draft, const ObjectModel* existing,
                                  WallTime now) {
  const bool kindChanged = existing && existing->source && existing->source->kind != draft.kind;
  ObjectModel object;
  object.id = existing ? existing->id : newObjectId(now);
  object.name = trimmed(draft.name);
  if (object.name.empty()) object.name = kindLabel(draft.kind);
  if (existing && !kindChanged) object.values = existing->values;
  object.description =
      existing ? existing->description
               : trp("objects.automatiskt_uppdaterad", {{"kind", kindLabel(draft.kind)}});
  ObjectSourceModel source;
  source.kind = draft.kind;
  source.url = trimmed(draft.url);
  source.countryCode = trimmed(draft.countryCode);
  const std::string hours = trimmed(draft.refreshHours);
  source.refreshHours = 24;
  if (!hours.empty()) {
    std::size_t used = 0;
    try {
      const long long parsed = std::stoll(hours, &used, 10);
      if (used == hours.size()) source.refreshHours = parsed;
    } catch (const std::exception&) {
      // not a decimal integer: the default stays
    }
  }
  object.source = share(std::move(source));
  object.type = draft.kind == "geoip_country" ? "geoip" : "iplist";
  return object;
}

std::vector<std::string> toggledMember(std::vector<std::string> selection, const std::string& id,
                                       bool checked) {
  auto it = std::find(selection.begin(), selection.end(), id);
  if (checked && it == selection.end()) selection.push_back(id);
  if (!checked && it != selection.end()) selection.erase(it);
  return selection;
}

ImmutableList<ObjectModel> withObject(const ImmutableList<ObjectModel>& objects,
                                      ObjectModel object) {
  auto elements = objects.sharedElements();
  auto shared = std::make_shared<const ObjectModel>(std::move(object));
  bool replaced = false;
  for (auto& element : elements) {
    if (element->id == shared->id) {
      element = shared;
      replaced = true;
    }
  }
  if (!replaced) elements.push_back(shared);
  return ImmutableList<ObjectModel>::fromShared(std::move(elements));
}

ImmutableList<ObjectModel> withoutObject(const ImmutableList<ObjectModel>& objects,
                                         std::string_view id) {
  auto elements = objects.sharedElements();
  std::erase_if(elements, [id](const auto& element) { return element->id == id; });
  return ImmutableList<ObjectModel>::fromShared(std::move(elements));
}

// ---- Where used ---------------------------------------------------------------------------

WhereUsedIndex WhereUsedIndex::build(const ConfigModel& document) {
  WhereUsedIndex index;
  for (std::size_t i = 0; i < document.policies.size(); ++i) {
    const PolicyModel& policy = document.policies[i];
    index.rulesByObject_[policy.sourceObj].push_back({i, policy.id, policy.name});
    if (policy.destObj != policy.sourceObj) {
      index.rulesByObject_[policy.destObj].push_back({i, policy.id, policy.name});
    }
  }
  for (std::size_t i = 0; i < document.objects.size(); ++i) {
    const ObjectModel& object = document.objects[i];
    if (object.type != "group") continue;
    for (const std::string& member : object.values) {
      auto& parents = index.groupsByMember_[member];
      if (parents.empty() || parents.back().position != i) {
        parents.push_back({i, object.id, object.name});
      }
    }
  }
  return index;
}

ObjectUsage WhereUsedIndex::usageOf(const std::string& id) const {
  // Walk up from the object through the groups that hold it; each group once, so a
  // cycle of groups ends.
  std::vector<Ref> groups;
  std::unordered_set<std::string> seen{id};
  std::deque<std::string> pending{id};
  std::vector<std::string> reached{id};
  while (!pending.empty()) {
    const std::string current = std::move(pending.front());
    pending.pop_front();
    auto parents = groupsByMember_.find(current);
    if (parents == groupsByMember_.end()) continue;
    for (const Ref& parent : parents->second) {
      if (!seen.insert(parent.id).second) continue;
      groups.push_back(parent);
      pending.push_back(parent.id);
      reached.push_back(parent.id);
    }
  }
  std::vector<Ref> rules;
  for (const std::string& holder : reached) {
    auto refs = rulesByObject_.find(holder);
    if (refs != rulesByObject_.end())
      rules.insert(rules.end(), refs->second.begin(), refs->second.end());
  }
  const auto byPosition = [](const Ref& a, const Ref& b) { return a.position < b.position; };
  const auto samePosition = [](const Ref& a, const Ref& b) { return a.position == b.position; };
  ObjectUsage usage;
  for (std::vector<Ref>* list : {&rules, &groups}) {
    std::sort(list->begin(), list->end(), byPosition);
    list->erase(std::unique(list->begin(), list->end(), samePosition), list->end());
  }
  for (const Ref& r : rules)
    usage.rules.push_back(r.name);
  for (const Ref& g : groups)
    usage.groups.push_back(g.name);
  return usage;
}

std::string usageSummary(const ObjectUsage& usage) {
  if (usage.empty()) return "";
  return trp("objects.anvands_av", {{"rules", std::to_string(usage.rules.size())},
                                    {"groups", std::to_string(usage.groups.size())}});
}

std::string usageDetail(const ObjectUsage& usage, std::size_t maxNames) {
  const auto namesOf = [maxNames](const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < maxNames; ++i)
      shown.push_back("\"" + names[i] + "\"");
    std::string text = joined(shown, ", ");
    if (names.size() > maxNames) {
      text += " " + trp("objects.och_fler", {{"count", std::to_string(names.size() - maxNames)}});
    }
    return text;
  };
  std::vector<std::string> lines;
  if (!usage.rules.empty()) {
    lines.push_back(trp("objects.delete_used_rules", {{"count", std::to_string(usage.rules.size())},
                                                      {"names", namesOf(usage.rules)}}));
  }
  if (!usage.groups.empty()) {
    lines.push_back(
        trp("objects.delete_used_groups",
            {{"count", std::to_string(usage.groups.size())}, {"names", namesOf(usage.groups)}}));
  }
  return joined(lines, "\n");
}

}  // namespace velmora
