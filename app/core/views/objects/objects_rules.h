#pragma once
// The objects view's rules, without any display: the card texts, the category counts,
// the objects the three dialogs save, and where each object is used.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"
#include "app/core/document/object_filter.h"
#include "app/core/format/time_format.h"

namespace velmora {

// The source kinds in the order of the source dialog's dropdown.
inline constexpr std::string_view kSourceKinds[] = {
    "spamhaus_drop", "spamhaus_edrop", "tor_exit_nodes", "custom_url", "geoip_country"};

// The label of a source kind in the current language; an unknown kind is its own label.
std::string kindLabel(std::string_view kind);
// The dropdown entry's translation key of a known kind; empty for others.
std::string_view kindChoiceKey(std::string_view kind);

// An agent time as "YYYY-MM-DD hh:mm" in `zone`; text that is no time comes back as is.
std::string shortTime(std::string_view text, const TimeZone& zone = TimeZone::local());

// The names of a group's members (a member no object has by its id), joined with ", ";
// "(inga)" for no members.
std::string groupMemberNames(const ObjectModel& group, const ImmutableList<ObjectModel>& objects);

// The card's subtitle of a plain object or group (not of an automatic one).
std::string objectSubtitle(const ObjectModel& object, const ImmutableList<ObjectModel>& objects);
// The second line of an object's row in the group dialog's member list.
std::string memberLine(const ObjectModel& object, const ImmutableList<ObjectModel>& objects);

// The number on each category button: "All" counts every object matching the search,
// the others their category among those (0 when absent).
struct CategoryCounts {
  int all = 0;
  std::map<ObjectCategory, int> byCategory;
  int of(ObjectCategory category) const {
    auto it = byCategory.find(category);
    return it == byCategory.end() ? 0 : it->second;
  }
};
CategoryCounts categoryCounts(const ImmutableList<ObjectModel>& objects, std::string_view query);

// The selected category after pressing `pressed`: pressing the selected one clears it.
std::optional<ObjectCategory> toggledCategory(std::optional<ObjectCategory> selected,
                                              std::optional<ObjectCategory> pressed);

// "obj_" and the time in milliseconds since the Unix epoch.
std::string newObjectId(WallTime now);

// The object the object dialog saves. `existing` is the edited object or null.
// What is wrong with the address field of the object dialog, as a text to show beside it;
// none when it can be saved. Every comma-separated part (blank ones are dropped) must be
// an IP address or a network in CIDR form, and one object holds either addresses or
// networks, never both: the appliance refuses anything else.
std::optional<std::string> objectAddressesError(std::string_view addresses);

ObjectModel plainObjectFromDraft(std::string_view name, std::string_view addresses,
                                 const ObjectModel* existing, WallTime now);
// The group the group dialog saves, with `members` in their order.
ObjectModel groupFromDraft(std::string_view name, const std::vector<std::string>& members,
                           const ObjectModel* existing, WallTime now);

struct SourceDraft {
  std::string name;
  std::string kind = "spamhaus_drop";
  std::string url;
  std::string countryCode = "RU";
  std::string refreshHours = "24";
};
// The draft of an automatic object (or of a new one, when `existing` is null).
SourceDraft sourceDraftOf(const ObjectModel* existing);
// The automatic object the source dialog saves.
ObjectModel sourceObjectFromDraft(const SourceDraft& draft, const ObjectModel* existing,
                                  WallTime now);

// The group dialog's selection after checking (or unchecking) `id`: added at the end
// once, or removed.
std::vector<std::string> toggledMember(std::vector<std::string> selection, const std::string& id,
                                       bool checked);

// `objects` with every object of `object.id` replaced in place, or `object` appended
// when none has it.
ImmutableList<ObjectModel> withObject(const ImmutableList<ObjectModel>& objects,
                                      ObjectModel object);
// `objects` without the objects of `id`.
ImmutableList<ObjectModel> withoutObject(const ImmutableList<ObjectModel>& objects,
                                         std::string_view id);

// Where an object is used: the rules whose source or destination names it or a group
// that holds it (also through groups in groups), and those groups. Names in document
// order, each once.
struct ObjectUsage {
  std::vector<std::string> rules;
  std::vector<std::string> groups;
  bool empty() const { return rules.empty() && groups.empty(); }
};

// Built once from a document; answering for one object walks only the groups above it.
class WhereUsedIndex {
 public:
  static WhereUsedIndex build(const ConfigModel& document);
  ObjectUsage usageOf(const std::string& id) const;

 private:
  struct Ref {
    std::size_t position;  // in the document's list, for the order of the answer
    std::string id;
    std::string name;
  };
  std::unordered_map<std::string, std::vector<Ref>> rulesByObject_;
  std::unordered_map<std::string, std::vector<Ref>> groupsByMember_;
};

// The card's usage line ("Used by 2 rules and 1 group"); empty when unused.
std::string usageSummary(const ObjectUsage& usage);
// The delete question's paragraph naming the first few users; empty when unused.
std::string usageDetail(const ObjectUsage& usage, std::size_t maxNames = 3);

}  // namespace velmora
