#pragma once
// The firewall log view's rules, without any display: the direction class of an entry,
// the rows shown for the filter settings, the filter terms a cell's menu offers and how a
// term joins the typed expression, the active filter count and the column widths.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/log_filter/log_filter_prefs.h"
#include "app/core/models/config_model.h"
#include "app/core/models/firewall_log_model.h"

namespace velmora {

class ObjectNameIndex;

// --- Direction ------------------------------------------------------------------------

// Interface device name to its zone, from the document's interfaces.
using ZoneByDevice = std::unordered_map<std::string, std::string>;
ZoneByDevice zonesByDevice(const std::optional<ConfigModel>& document);

// "IN" when the input interface's zone is WAN, else "OUT" when the output interface's is,
// else "INTERNAL". Zones compare upper-cased; an unknown interface has no zone.
std::string directionClass(const FirewallLogModel& entry, const ZoneByDevice& zones);

// --- Rows -------------------------------------------------------------------------------

// One display row: the entry (owned by the poll's answer, which outlives the rows made
// from it), its direction class and the object names of its addresses ("" for none).
struct TrafficRow {
  const FirewallLogModel* entry = nullptr;
  std::string direction;
  std::string srcObject;
  std::string dstObject;

  bool accepted() const { return entry->accepted(); }
  // The filter language's target of this row.
  FilterTarget filterTarget() const;
};

// The rows one set of filter settings shows, and the expression's error when it did not
// compile (the expression step is then skipped and the other steps still apply).
struct ShownRows {
  std::vector<TrafficRow> rows;
  std::optional<std::string> filterError;
};

// Applies the settings' filters in order (action, direction, IP version, IP text, MAC
// text, name text, hide DefaultDeny, expression) and sorts by timestamp text, newest
// first. `index` names the addresses (its cache fills).
ShownRows rowsShown(const std::vector<FirewallLogModel>& entries, const LogFilterPrefs& settings,
                    const ZoneByDevice& zones, ObjectNameIndex& index);

// One per non-blank expression, IP, MAC and name text, and per from/to, direction, action
// and IP version away from its default. The window and hide DefaultDeny do not count.
int activeFilterCount(const LogFilterPrefs& settings);

// The settings after "Clear filter": texts emptied and choices at their defaults; the
// window and hide DefaultDeny stay.
LogFilterPrefs clearedFilter(const LogFilterPrefs& settings);

// --- Cell menus -------------------------------------------------------------------------

// The table's columns, in order.
enum class LogColumn {
  action,
  time,
  direction,
  rule,
  protocol,
  source,
  sourceMac,
  destination,
  destinationMac,
  chain,
};
inline constexpr std::size_t kLogColumnCount = 10;

enum class CellActionKind { include, exclude, copy };

// One choice of a cell's menu: its label (a translation key) and what it does: a term to
// add (include) or to add negated (exclude), or a text to copy.
struct CellAction {
  std::string labelKey;
  CellActionKind kind = CellActionKind::include;
  std::string text;  // the term, or the text to copy
  bool operator==(const CellAction&) const = default;
};

// A value of a cell that the menu offers filter terms for: its heading (the value as
// shown) and its actions.
struct CellTarget {
  std::string label;
  std::vector<CellAction> actions;
  bool operator==(const CellTarget&) const = default;
};

// The targets of a cell, in menu order; none for a column without targets and for empty
// values.
std::vector<CellTarget> cellTargets(const TrafficRow& row, LogColumn column);

// `field`, ":" and `value` written so that the filter language reads back one term of that
// field with exactly that value: bare when it reads back so, else in quotes (double
// quotes, single quotes for a value holding a double quote, sections of both for a value
// holding both).
std::string filterTerm(std::string_view field, std::string_view value);

// True when the expression has an "or" outside every parenthesis.
bool hasTopLevelOr(std::string_view expression);

// The expression with `term` added (negated with "not " for an exclusion) by "and": the
// term alone for a blank expression, and an expression with a top-level "or" in
// parentheses first, so that the term applies to all of it.
std::string expressionWithTerm(std::string_view expression, std::string_view term, bool exclude);

// --- Columns -----------------------------------------------------------------------------

inline constexpr std::array<int, kLogColumnCount> kLogColumnWidths{62,  130, 90,  170, 60,
                                                                       200, 130, 200, 130, 90};
inline constexpr int kLogColumnHandleWidth = 14;
inline constexpr int kLogMinColumnWidth = 40;
inline constexpr int kLogMaxColumnWidth = 800;
using ColumnWidths = std::array<int, kLogColumnCount>;

// A dragged column's width: `start` moved by `dx`, limited to 40..800.
int draggedColumnWidth(int start, int dx);
// The table's width: the columns and one handle after each.
int tableWidth(const ColumnWidths& widths);
// The widths as laid out in `available` pixels: the last column widened to fill a wider
// space, never narrowed.
ColumnWidths laidOutWidths(const ColumnWidths& widths, int available);

// --- Texts -------------------------------------------------------------------------------

// The time windows, and their fixed labels ("15 min", "1 timme").
struct TimeWindowChoice {
  const char* value;
  const char* label;
};
inline constexpr std::array<TimeWindowChoice, 6> kTimeWindows{{{"5m", "5 min"},
                                                               {"15m", "15 min"},
                                                               {"1h", "1 timme"},
                                                               {"6h", "6 timmar"},
                                                               {"24h", "24 timmar"},
                                                               {"7d", "7 dagar"}}};

// An address cell's first line: the address, and ":" and the port when it is at least 1.
std::string addressText(const std::string& address, std::int64_t port);

// A row as one line of tab-separated texts, for copying (action, time as sent, direction,
// rule, protocol, source, its MAC, destination, its MAC, chain).
std::string rowCopyText(const TrafficRow& row);

}  // namespace velmora
