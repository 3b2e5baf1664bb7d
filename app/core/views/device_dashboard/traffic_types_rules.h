#pragma once
// The traffic-types view's rules, without a display: the fixed categories and their
// colours, the donut's slices, the legend's colours and the per-device bars.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/models/monitoring_models.h"
#include "app/core/theme/theme.h"
#include "app/core/format/traffic_format.h"

namespace velmora {

// The categories the agent classifies into, in their fixed order: a category's position
// gives its colour.
inline constexpr std::array<std::string_view, 11> kTrafficCategories = {
    "streaming", "social",    "messaging", "gaming", "work", "cloud",
    "updates",   "smarthome", "ads",       "web",    "other"};

// The colour of a category wherever it stands for itself (the per-device bars, the help):
// the donut palette's entry at its position modulo 10; #546E7A outside the list.
Color categoryColor(std::string_view category);
// The translation key of a category's label ("traftype.cat_streaming").
std::string categoryLabelKey(std::string_view category);
// The colour of the overview legend's row `row` (the answer's order).
Color legendColor(std::size_t row);

// The donut: each category's label (from `label`) and received plus sent bytes, all
// eleven places named and the rest as `othersLabel`.
template <class LabelOf>
std::vector<PieSlice> categorySlices(const TrafficTypesModel& data, LabelOf label,
                                     std::string_view othersLabel) {
  std::vector<SliceItem> items;
  for (const TrafficCategoryModel& c : data.categories)
    items.push_back({std::string(label(c.category)), c.rx + c.tx});
  return buildSlices(std::move(items), othersLabel, 11);
}

// The sum of received and sent bytes over all categories.
std::int64_t categoryTotal(const TrafficTypesModel& data);

// One segment of a device's bar.
struct BarSegment {
  std::string category;
  std::int64_t bytes = 0;  // received plus sent
  double share = 0;        // of the device's total, 0 to 1
  Color color;
  bool operator==(const BarSegment&) const = default;
};

// One device's bar: its name ("device_names", else the address), its total and one
// segment per category in the answer's order.
struct DeviceBar {
  std::string address;
  std::string name;
  std::int64_t total = 0;
  std::vector<BarSegment> segments;
  bool operator==(const DeviceBar&) const = default;
};

// The bars of the per-device card: largest total first; a device whose total is 0 has
// none.
std::vector<DeviceBar> deviceBars(const TrafficTypesModel& data);

// The range chips: the fixed text and the value sent to the agent.
struct RangeChoice {
  std::string_view label;
  std::string_view value;
};
inline constexpr RangeChoice kTrafficRanges[2] = {{"48 h", "1h"}, {"90 d", "1d"}};

}  // namespace velmora
