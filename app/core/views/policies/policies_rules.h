#pragma once
// The rule table's rules, without any display: the texts of its cells, the hit counters
// of a rule, the walk through an object's contents, moving rules and what the enable
// switch and the delete button may do with a rule.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/models/config_model.h"
#include "app/core/services/api_results.h"

namespace velmora {

// ---- Cells ----------------------------------------------------------------------------

enum class RuleActionKind { dnat, allow, reject, deny };

// "dnat", "accept" and "reject" by name; anything else denies.
RuleActionKind ruleActionKind(std::string_view action);
// The translation key of the Action column's label ("DNAT" has none: empty).
std::string_view ruleActionKey(RuleActionKind kind);

// The zones of `zoneText` (split at ",", trimmed, without blanks and "ANY") and the name of
// the object `objectRef` names (its id when the name is empty; nothing when no object has
// it), joined with ", "; "ANY" when nothing is left.
std::string zoneOrObjLabel(std::string_view zoneText, std::string_view objectRef,
                           const ImmutableList<ObjectModel>& objects);

// The first object whose id is `ref`; null for an empty reference, "ANY" in any case, or
// a reference no object has.
const ObjectModel* objectFor(const ImmutableList<ObjectModel>& objects, std::string_view ref);

// The Port column of a service text: the presets ("HTTPS" is "tcp:443"), a text holding
// "TCP:", "UDP:" or "ICMP" upper-cased, anything else "tcp:" and the text upper-cased.
std::string portForService(std::string_view service);

// A port forward: action "dnat" with a NAT record.
bool isPortForward(const PolicyModel& policy);
// The To column: "ip:port" of a port forward, "SELF" of a local rule, else the zones and
// destination object.
std::string destinationLabel(const PolicyModel& policy, const ImmutableList<ObjectModel>& objects);
// The Port column: "tcp:" and the external port of a port forward, else portForService.
std::string portLabel(const PolicyModel& policy);

struct HitCount {
  std::int64_t packets = 0;
  std::int64_t bytes = 0;
  bool operator==(const HitCount&) const = default;
};

// The sum of the counters whose key is `name`, or starts with `name` and " (" or " on LAN".
HitCount hitCountFor(const HitCounts& counts, std::string_view name);

// ---- The contents of an object --------------------------------------------------------

inline constexpr std::size_t kContentsShown = 50;
inline constexpr int kContentsMaxDepth = 6;

struct ContentLine {
  enum class Kind {
    member,  // a member object of a group: its name and type; its own lines follow
    value,   // an address or other value, shown as is
    cyclic,  // an object already on the path (or too deep): not expanded
    empty,   // an object without values
    more,    // "Showing {shown} of {total} entries"
  };
  Kind kind = Kind::value;
  int depth = 0;
  std::string text;  // the value, or the member's name
  std::string type;  // the member's type
  bool memberIsGroup = false;
  std::size_t shown = 0;
  std::size_t total = 0;
  bool operator==(const ContentLine&) const = default;
};

// The lines of the contents dialog of `object`. Groups are expanded through their members;
// an object that is already on the path from the top to the member (a real cycle), or a
// member at depth 6 and deeper, gives one cyclic line. An object reached twice through
// different members is expanded both times.
std::vector<ContentLine> objectContents(const ObjectModel& object,
                                        const ImmutableList<ObjectModel>& objects);

// ---- Moving ---------------------------------------------------------------------------

// The list with the rule at `from` taken out and inserted at `to` (both positions in the
// list; the list as it is when either is out of range).
ImmutableList<PolicyModel> movePolicy(const ImmutableList<PolicyModel>& policies, std::size_t from,
                                      std::size_t to);

// The one move (from, to) that turns `before` into `after`, both orders of the same ids;
// none when they are equal or differ by more than one move.
std::optional<std::pair<std::size_t, std::size_t>> singleMove(
    const std::vector<std::string>& before, const std::vector<std::string>& after);

// ---- Switch and delete ----------------------------------------------------------------

enum class RuleChange {
  apply,            // store the change
  protectedNotice,  // show the protected-rule notice; nothing changes
  askCritical,      // ask the critical-change question first
  askPlain,         // ask the plain delete question first
  nothing,          // the switch already shows this state
};

// What switching the rule to `enabled` does: enabling always applies; disabling a
// protected rule shows the notice, a critical one asks.
RuleChange switchChange(const PolicyModel& policy, bool enabled);
// What the delete button does.
RuleChange deleteChange(const PolicyModel& policy);

// ---- Columns --------------------------------------------------------------------------

inline constexpr std::size_t kRuleColumns = 8;
inline constexpr std::array<int, kRuleColumns> kRuleColumnWidths{28,  70,  160, 90,
                                                                    150, 150, 70,  160};
inline constexpr int kRuleColumnHandleWidth = 14;
inline constexpr int kRuleMinColumnWidth = 28;
inline constexpr int kRuleMaxColumnWidth = 900;

// A stored width after a drag by `delta` pixels, clamped to 28..900.
int resizedColumnWidth(int width, int delta);
// The drawn widths: the stored ones, with the last column widened to fill `available`
// when the table is narrower than that.
std::array<int, kRuleColumns> effectiveColumnWidths(const std::array<int, kRuleColumns>& stored,
                                                    int available);

}  // namespace velmora
