#pragma once
// The texts of the pending-changes review, without any widget: the changes grouped by
// section, the section headings, the field labels and the two lines of a change row.
// Headings and field labels are the same in both languages.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/document/config_diff.h"

namespace velmora {

// One section of the review with its changes, in list order.
struct SectionChanges {
  std::string section;
  std::vector<ConfigChange> changes;

  bool operator==(const SectionChanges&) const = default;
};

// The changes grouped by section: the sections in the order of their first change, the
// changes of each in list order.
std::vector<SectionChanges> groupBySection(const std::vector<ConfigChange>& changes);

// The heading of a section: its title ("interfaces" is "Gränssnitt"), or the key itself
// when it has none, in upper case ("GRÄNSSNITT", "REVISION").
std::string sectionHeading(std::string_view section);

// The label of a field: its name from the table ("ipv4" is "IP-adress") when the field
// matches an entry exactly, else the field path itself.
std::string fieldLabel(std::string_view field);

// The text lines of one change row.
struct ChangeRowText {
  std::string item;        // bold; may be empty
  std::string separator;   // " · " between a non-empty item and a non-empty field, else ""
  std::string fieldLabel;  // accent colour; may be empty
  // Second line of a modified change: before (struck through) and after, "—" for none.
  std::optional<std::string> before;
  std::optional<std::string> after;
  // Second line of an added or removed change (muted); none when there is nothing to show.
  std::optional<std::string> summary;
};

ChangeRowText changeRowText(const ConfigChange& change);

// The arrow between the before and after texts.
inline constexpr std::string_view kChangeArrow = "  →  ";

}  // namespace velmora
