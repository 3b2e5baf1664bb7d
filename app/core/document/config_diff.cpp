#include "app/core/document/config_diff.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;
using Changes = std::vector<ConfigChange>;

constexpr std::array<std::string_view, 12> kSectionOrder{
    "interfaces", "policies", "objects",   "zones", "static_routes", "sni_routes",
    "dns",        "openvpn",  "wireguard", "ids",   "syslog",        "settings"};
// Kept by the agent: never a change, never shown.
constexpr std::array<std::string_view, 3> kStatusKeys{"last_updated", "last_error", "entry_count"};
// Members of the document itself that the agent maintains on every store: not a change a
// user made, so neither shown nor counted.
constexpr std::array<std::string_view, 3> kAgentMaintainedKeys{"version", "revision", "updated_at"};
constexpr std::array<std::string_view, 5> kIdentityKeys{"id", "name", "device", "mac", "ip"};
constexpr std::array<std::string_view, 5> kLabelKeys{"name", "hostname", "device", "network", "ip"};
constexpr std::array<std::string_view, 14> kSummaryKeys{
    "action", "source_zone", "dest_zone", "service", "zone", "ipv4", "address_type",
    "type",   "values",      "network",   "gateway", "ip",   "mac",  "enabled"};
// Lists longer than this are shown as a count and their first three elements.
constexpr std::size_t kListShownInFull = 12;
// No configuration document nests anywhere near this deep; deeper input is refused so
// that the recursive steps below cannot exhaust the stack.
constexpr int kMaxDepth = 128;

const Json kNull;

bool isStatusKey(std::string_view key) {
  return std::find(kStatusKeys.begin(), kStatusKeys.end(), key) != kStatusKeys.end();
}

const Json::object_t& entries(const Json& object) {
  return object.get_ref<const Json::object_t&>();
}

// The value under `key` of an object, or null for a missing key.
const Json* member(const Json& object, std::string_view key) {
  for (const auto& [k, v] : entries(object)) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool present(const Json* v) {
  return v != nullptr && !v->is_null();
}

// A scalar as text; a nested object or array as compact JSON.
std::string textForm(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      return v.get_ref<const std::string&>();
    case Json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::null:
      return "null";
    default:
      return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

bool hasNonEmptyTextForm(const Json& v) {
  return v.is_string() ? !v.get_ref<const std::string&>().empty() : !v.is_null();
}

bool jsonEqual(const Json* a, const Json* b);

bool objectsEqual(const Json& a, const Json& b) {
  const auto& x = entries(a);
  const auto& y = entries(b);
  if (x.size() == y.size()) {
    // Documents written by the same code list their keys in the same order.
    bool sameKeys = true;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (i->first != j->first) {
        sameKeys = false;
        break;
      }
      if (!isStatusKey(i->first) && !jsonEqual(&i->second, &j->second)) return false;
    }
    if (sameKeys) return true;
  }
  for (const auto& [k, v] : x) {
    if (!isStatusKey(k) && !jsonEqual(&v, member(b, k))) return false;
  }
  for (const auto& [k, v] : y) {
    if (!isStatusKey(k) && member(a, k) == nullptr && !v.is_null()) return false;
  }
  return true;
}

// Deep equality: status keys are ignored, a missing key equals null, key order does
// not matter, numbers compare by value.
bool jsonEqual(const Json* a, const Json* b) {
  const Json& x = a ? *a : kNull;
  const Json& y = b ? *b : kNull;
  if (&x == &y) return true;
  if (x.is_object() && y.is_object()) return objectsEqual(x, y);
  if (x.is_array() && y.is_array()) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!jsonEqual(&x[i], &y[i])) return false;
    }
    return true;
  }
  if (x.is_object() || x.is_array() || y.is_object() || y.is_array()) return false;
  return x == y;
}

void renderInto(const Json* v, std::string& out);

void renderListInto(const Json* v, std::string& out) {
  if (!v || !v->is_array() || v->size() <= kListShownInFull) {
    renderInto(v, out);
    return;
  }
  out += std::to_string(v->size());
  out += " poster (";
  for (std::size_t i = 0; i < 3; ++i) {
    if (i) out += ", ";
    renderInto(&(*v)[i], out);
  }
  out += ", …)";
}

// A value as one line of text.
void renderInto(const Json* v, std::string& out) {
  if (!v || v->is_null()) return;
  if (v->is_array()) {
    if (v->empty()) {
      out += "[]";
    } else if (v->size() <= kListShownInFull) {
      for (std::size_t i = 0; i < v->size(); ++i) {
        if (i) out += ", ";
        renderInto(&(*v)[i], out);
      }
    } else {
      renderListInto(v, out);
    }
    return;
  }
  if (v->is_object()) {
    bool first = true;
    for (const auto& [k, value] : entries(*v)) {
      if (isStatusKey(k)) continue;
      if (!first) out += ", ";
      first = false;
      out += k;
      out += '=';
      renderInto(&value, out);
    }
    return;
  }
  out += textForm(*v);
}

std::string render(const Json* v) {
  std::string out;
  renderInto(v, out);
  return out;
}

std::string renderList(const Json* v) {
  std::string out;
  renderListInto(v, out);
  return out;
}

// The first identity key that every element holds with a non-empty value.
std::optional<std::string_view> identityKeyFor(const Json& list) {
  if (list.empty()) return std::nullopt;
  for (std::string_view key : kIdentityKeys) {
    bool all = std::all_of(list.begin(), list.end(), [key](const Json& element) {
      if (!element.is_object()) return false;
      const Json* v = member(element, key);
      return present(v) && hasNonEmptyTextForm(*v);
    });
    if (all) return key;
  }
  return std::nullopt;
}

// The object elements of a list by the text of their identity, in first-seen order;
// a later element with the same identity replaces the earlier one in its place.
class ByIdentity {
 public:
  std::vector<std::pair<std::string, const Json*>> entries;

  const Json* find(const std::string& identity) const {
    auto it = index_.find(identity);
    return it == index_.end() ? nullptr : entries[it->second].second;
  }

 private:
  friend ByIdentity byIdentity(const Json& list, std::string_view key);
  std::unordered_map<std::string, std::size_t> index_;
};

ByIdentity byIdentity(const Json& list, std::string_view key) {
  ByIdentity result;
  result.entries.reserve(list.size());
  result.index_.reserve(list.size());
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    const Json* v = member(element, key);
    std::string identity = v ? textForm(*v) : "null";
    auto [it, inserted] = result.index_.try_emplace(identity, result.entries.size());
    if (inserted) {
      result.entries.emplace_back(std::move(identity), &element);
    } else {
      result.entries[it->second].second = &element;
    }
  }
  return result;
}

std::string elementLabel(const Json& element, const std::string& identity) {
  for (std::string_view key : kLabelKeys) {
    const Json* v = member(element, key);
    if (present(v) && hasNonEmptyTextForm(*v)) return textForm(*v);
  }
  return identity;
}

std::string elementSummary(const Json& element) {
  std::string out;
  for (std::string_view key : kSummaryKeys) {
    const Json* v = member(element, key);
    if (!present(v)) continue;
    std::string rendered = render(v);
    if (rendered.empty()) continue;
    if (!out.empty()) out += ", ";
    out += key;
    out += '=';
    out += rendered;
  }
  return out;
}

void diffMap(Changes& out, const std::string& section, const std::string& item, const Json& a,
              const Json& b);

void diffList(Changes& out, const std::string& section, const Json& a, const Json& b) {
  auto key = identityKeyFor(a);
  if (!key) key = identityKeyFor(b);
  if (!key) {
    out.push_back({section, "", "", ChangeKind::modified, renderList(&a), renderList(&b)});
    return;
  }
  const ByIdentity olds = byIdentity(a, *key);
  const ByIdentity news = byIdentity(b, *key);
  for (const auto& [identity, element] : news.entries) {
    if (olds.find(identity)) continue;
    out.push_back({section, elementLabel(*element, identity), "", ChangeKind::added, std::nullopt,
                   elementSummary(*element)});
  }
  for (const auto& [identity, element] : olds.entries) {
    const Json* now = news.find(identity);
    if (!now) {
      out.push_back({section, elementLabel(*element, identity), "", ChangeKind::removed,
                     elementSummary(*element), std::nullopt});
    } else if (!jsonEqual(element, now)) {  // equal elements have nothing to list
      diffMap(out, section, elementLabel(*now, identity), *element, *now);
    }
  }
}

void diffMap(Changes& out, const std::string& section, const std::string& item, const Json& a,
              const Json& b) {
  std::vector<std::string_view> keys;
  keys.reserve(a.size() + b.size());
  for (const auto& entry : entries(a))
    keys.push_back(entry.first);
  for (const auto& entry : entries(b))
    keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  for (std::string_view key : keys) {
    if (isStatusKey(key)) continue;
    const Json* x = member(a, key);
    const Json* y = member(b, key);
    if (jsonEqual(x, y)) continue;
    if (x && y && x->is_object() && y->is_object()) {
      Changes inner;
      diffMap(inner, section, item, *x, *y);
      for (auto& change : inner) {
        change.field =
            change.field.empty() ? std::string(key) : std::string(key) + "." + change.field;
        out.push_back(std::move(change));
      }
    } else if (x && y && x->is_array() && y->is_array() &&
               (identityKeyFor(*x) || identityKeyFor(*y))) {
      Changes inner;
      diffList(inner, section, *x, *y);
      for (auto& change : inner) {
        if (!item.empty()) change.item = item + " › " + change.item;
        out.push_back(std::move(change));
      }
    } else {
      out.push_back(
          {section, item, std::string(key), ChangeKind::modified, render(x), render(y)});
    }
  }
}

void diffValue(Changes& out, const std::string& section, const Json* a, const Json* b) {
  if (jsonEqual(a, b)) return;
  if (a && b && a->is_array() && b->is_array()) {
    diffList(out, section, *a, *b);
  } else if (a && b && a->is_object() && b->is_object()) {
    diffMap(out, section, "", *a, *b);
  } else {
    out.push_back({section, "", "", ChangeKind::modified, render(a), render(b)});
  }
}

// Whether a value nests objects and arrays more than `limit` levels deep.
bool nestsDeeperThan(const Json& root, int limit) {
  std::vector<std::pair<const Json*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth >= limit) return true;
    for (const Json& child : *v)
      pending.emplace_back(&child, depth + 1);
  }
  return false;
}

// Known sections first, in their order; any other key after them, sorted.
bool sectionBefore(std::string_view x, std::string_view y) {
  auto rank = [](std::string_view key) {
    return std::find(kSectionOrder.begin(), kSectionOrder.end(), key) - kSectionOrder.begin();
  };
  auto rx = rank(x), ry = rank(y);
  if (rx != ry) return rx < ry;
  return x < y;
}

}  // namespace

std::vector<ConfigChange> diffConfigs(const nlohmann::ordered_json& before,
                                      const nlohmann::ordered_json& after) {
  if (!before.is_object() || !after.is_object()) return {};
  if (nestsDeeperThan(before, kMaxDepth) || nestsDeeperThan(after, kMaxDepth)) return {};

  std::vector<std::string_view> keys;
  for (const auto& entry : entries(before))
    keys.push_back(entry.first);
  for (const auto& entry : entries(after)) {
    if (!member(before, entry.first)) keys.push_back(entry.first);
  }
  std::sort(keys.begin(), keys.end(), sectionBefore);

  Changes out;
  for (std::string_view key : keys) {
    if (std::find(kAgentMaintainedKeys.begin(), kAgentMaintainedKeys.end(), key) !=
        kAgentMaintainedKeys.end()) {
      continue;
    }
    diffValue(out, std::string(key), member(before, key), member(after, key));
  }
  return out;
}

std::vector<ConfigChange> diffConfigs(const ConfigModel* before, const ConfigModel* after) {
  if (!before || !after) return {};
  return diffConfigs(before->toJson(), after->toJson());
}

}  // namespace velmora
