// The traffic types' colours by fixed position, the donut with its collecting slice,
// the legend colours and the per-device bars.
#include "app/core/views/device_dashboard/traffic_types_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TrafficCategoryModel category(std::string name, std::int64_t rx, std::int64_t tx) {
  return {.category = std::move(name), .rx = rx, .tx = tx};
}

TEST(TrafficCategories, ColoursFollowTheFixedPosition) {
  EXPECT_EQ(categoryColor("streaming"), kDonutPalette[0]);
  EXPECT_EQ(categoryColor("web"), kDonutPalette[9]);
  EXPECT_EQ(categoryColor("other"), kDonutPalette[0]);  // position 10
  EXPECT_EQ(categoryColor("quantum"), (Color{0xff546e7a}));
  EXPECT_EQ(categoryLabelKey("smarthome"), "traftype.cat_smarthome");
  EXPECT_EQ(legendColor(3), kDonutPalette[3]);
  EXPECT_EQ(legendColor(12), kDonutPalette[2]);
}

TEST(TrafficCategories, DonutLeavesOutEmptyCategoriesAndCollectsAfterEleven) {
  TrafficTypesModel data;
  data.categories.push_back(category("web", 0, 0));
  for (int i = 1; i <= 12; ++i)
    data.categories.push_back(category("c" + std::to_string(i), i * 10, i));
  auto label = [](const std::string& c) { return "L:" + c; };
  const auto slices = categorySlices(data, label, "Others");
  ASSERT_EQ(slices.size(), 12u);  // eleven named and the smallest as "Others"
  EXPECT_EQ(slices[0].label, "L:c12");
  EXPECT_EQ(slices[0].value, 132);
  EXPECT_EQ(slices[11].label, "Others");
  EXPECT_EQ(slices[11].value, 11);
  for (const PieSlice& s : slices)
    EXPECT_NE(s.label, "L:web");
  EXPECT_EQ(categoryTotal(data), 11 * 78);
}

TEST(TrafficCategories, DeviceBarsLargestFirstWithoutEmptyDevices) {
  TrafficTypesModel data;
  data.perDevice = {
      {"10.0.0.2", {category("web", 100, 0), category("streaming", 200, 100)}},
      {"10.0.0.3", {category("gaming", 0, 0)}},
      {"10.0.0.4", {category("quantum", 900, 100)}},
  };
  data.deviceNames = {{"10.0.0.2", "anna"}, {"10.0.0.4", ""}};
  const auto bars = deviceBars(data);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].name, "10.0.0.4");  // an empty name: the address
  EXPECT_EQ(bars[0].total, 1000);
  EXPECT_EQ(bars[0].segments[0].color, (Color{0xff546e7a}));
  EXPECT_EQ(bars[1].name, "anna");
  ASSERT_EQ(bars[1].segments.size(), 2u);
  EXPECT_EQ(bars[1].segments[0].category, "web");  // the answer's order
  EXPECT_DOUBLE_EQ(bars[1].segments[0].share, 0.25);
  EXPECT_EQ(bars[1].segments[1].bytes, 300);
  EXPECT_EQ(bars[1].segments[1].color, kDonutPalette[0]);
}

}  // namespace
}  // namespace velmora
