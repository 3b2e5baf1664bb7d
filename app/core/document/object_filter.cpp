#include "app/core/document/object_filter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/core/base/match_text.h"

namespace velmora {
namespace {

using IdMap = std::unordered_map<std::string, const ObjectModel*>;

bool isGroup(const ObjectModel& object) {
  return object.type == "group";
}

bool hasAutomaticSource(const ObjectModel& object) {
  return object.source && !object.source->kind.empty();
}

template <class List>
std::string inferType(const List& values, const std::string& fallback) {
  bool any = false;
  bool allCidr = true;
  for (const std::string& value : values) {
    if (trimText(value).empty()) continue;
    any = true;
    if (!isCidr(value)) allCidr = false;
  }
  if (!any) return fallback;
  return allCidr ? "network" : "host";
}

// The lower-cased names of a group's members, depth first, members of member groups
// included. Every group is expanded at most once per visited set, so cycles end.
std::vector<std::string> memberNames(const ObjectModel& group, const IdMap& byId,
                                      std::unordered_set<std::string>& visited) {
  std::vector<std::string> names;
  if (!visited.insert(group.id).second) return names;
  // An explicit stack instead of recursion: a long chain of nested groups cannot
  // exhaust the call stack. Each entry is a group and the index of its next value.
  std::vector<std::pair<const ObjectModel*, std::size_t>> pending{{&group, 0}};
  while (!pending.empty()) {
    const ObjectModel* current = pending.back().first;
    std::size_t next = pending.back().second++;
    if (next >= current->values.size()) {
      pending.pop_back();
      continue;
    }
    auto found = byId.find(current->values[next]);
    if (found == byId.end()) continue;
    const ObjectModel* member = found->second;
    names.push_back(lowerText(member->name));
    if (isGroup(*member) && visited.insert(member->id).second) pending.emplace_back(member, 0);
  }
  return names;
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

bool matchesSearch(const ObjectModel& object, const std::string& search, const IdMap& byId) {
  if (search.empty()) return true;
  if (contains(lowerText(object.name), search)) return true;
  if (contains(lowerText(object.description), search)) return true;
  if (isGroup(object)) {
    std::unordered_set<std::string> visited;
    auto names = memberNames(object, byId, visited);
    return std::any_of(names.begin(), names.end(),
                       [&search](const std::string& name) { return contains(name, search); });
  }
  if (hasAutomaticSource(object)) return false;
  return std::any_of(
      object.values.begin(), object.values.end(),
      [&search](const std::string& value) { return contains(lowerText(value), search); });
}

}  // namespace

bool isCidr(std::string_view text) {
  std::string_view t = trimText(text);
  std::size_t slash = t.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash == t.size() - 1) return false;
  return parseDecimal(t.substr(slash + 1)).has_value();
}

std::string inferObjectType(const std::vector<std::string>& values, const std::string& fallback) {
  return inferType(values, fallback);
}

std::string inferObjectType(const ImmutableList<std::string>& values, const std::string& fallback) {
  return inferType(values, fallback);
}

ObjectCategory objectCategoryOf(const ObjectModel& object) {
  if (isGroup(object)) return ObjectCategory::group;
  if (hasAutomaticSource(object)) {
    return object.source->kind == "geoip_country" ? ObjectCategory::geoip
                                                  : ObjectCategory::threatFeed;
  }
  if (object.type == "network") return ObjectCategory::network;
  return inferType(object.values, "host") == "network" ? ObjectCategory::network
                                                       : ObjectCategory::host;
}

ImmutableList<ObjectModel> filterAndSortObjects(const ImmutableList<ObjectModel>& objects,
                                                std::string_view query,
                                                std::optional<ObjectCategory> category) {
  const std::string search = lowerText(trimText(query));
  IdMap byId;
  for (const ObjectModel& object : objects)
    byId[object.id] = &object;

  struct Kept {
    std::string sortName;
    std::size_t index;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const ObjectModel& object = objects[i];
    if (category && objectCategoryOf(object) != *category) continue;
    if (!matchesSearch(object, search, byId)) continue;
    kept.push_back({lowerText(object.name), i});
  }
  std::sort(kept.begin(), kept.end(), [&objects](const Kept& a, const Kept& b) {
    if (a.sortName != b.sortName) return a.sortName < b.sortName;
    return objects[a.index].id < objects[b.index].id;
  });

  std::vector<ImmutableList<ObjectModel>::ElementPtr> result;
  result.reserve(kept.size());
  for (const Kept& k : kept)
    result.push_back(objects.shared(k.index));
  return ImmutableList<ObjectModel>::fromShared(std::move(result));
}

std::map<ObjectCategory, int> countByCategory(const ImmutableList<ObjectModel>& objects) {
  std::map<ObjectCategory, int> counts;
  for (const ObjectModel& object : objects)
    ++counts[objectCategoryOf(object)];
  return counts;
}

}  // namespace velmora
