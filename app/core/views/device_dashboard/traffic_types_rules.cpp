#include "app/core/views/device_dashboard/traffic_types_rules.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr Color kUnknownCategoryColor{0xff546e7a};
}

Color categoryColor(std::string_view category) {
  for (std::size_t i = 0; i < kTrafficCategories.size(); ++i) {
    if (kTrafficCategories[i] == category) return kDonutPalette[i % 10];
  }
  return kUnknownCategoryColor;
}

std::string categoryLabelKey(std::string_view category) {
  return "traftype.cat_" + std::string(category);
}

Color legendColor(std::size_t row) {
  return kDonutPalette[row % 10];
}

std::int64_t categoryTotal(const TrafficTypesModel& data) {
  std::int64_t total = 0;
  for (const TrafficCategoryModel& c : data.categories)
    total += c.rx + c.tx;
  return total;
}

std::vector<DeviceBar> deviceBars(const TrafficTypesModel& data) {
  std::vector<DeviceBar> bars;
  for (const auto& [address, categories] : data.perDevice) {
    DeviceBar bar;
    bar.address = address;
    auto name = data.deviceNames.find(address);
    bar.name = name != data.deviceNames.end() && !name->second.empty() ? name->second : address;
    for (const TrafficCategoryModel& c : categories)
      bar.total += c.rx + c.tx;
    if (bar.total <= 0) continue;
    for (const TrafficCategoryModel& c : categories) {
      const std::int64_t bytes = c.rx + c.tx;
      bar.segments.push_back(
          {c.category, bytes, static_cast<double>(bytes) / bar.total, categoryColor(c.category)});
    }
    bars.push_back(std::move(bar));
  }
  std::stable_sort(bars.begin(), bars.end(),
                   [](const DeviceBar& a, const DeviceBar& b) { return a.total > b.total; });
  return bars;
}

}  // namespace velmora
