// The chart library's texts, slice grouping and donut hit test.
#include "app/core/format/traffic_format.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FormatBps, TextsAcrossTheUnits) {
  const struct {
    std::int64_t bytesPerSecond;
    const char* text;
  } cases[] = {
      {0, "0 bit/s"},
      {124, "992 bit/s"},              // just below 1000 bits
      {125, "1.0 kbit/s"},             // 1000 bits
      {1562, "12.5 kbit/s"},           // one decimal below 100
      {12500, "100 kbit/s"},           // none from 100 up
      {124999, "1000 kbit/s"},         // 999.992 rounds up, no further division
      {125000, "1.0 Mbit/s"},          //
      {31250000, "250 Mbit/s"},        //
      {125000000, "1.0 Gbit/s"},       //
      {1000000000000, "8000 Gbit/s"},  // Gbit/s is the largest unit
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatBps(c.bytesPerSecond), c.text) << c.bytesPerSecond;
}

TEST(FormatBytes, TextsAcrossTheUnits) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 kB"},
      {1536, "1.5 kB"},
      {102400, "100 kB"},
      {std::int64_t{512} << 20, "512 MB"},
      {std::int64_t{3} << 30, "3.0 GB"},
      {std::int64_t{5} << 40, "5.0 TB"},
      {std::int64_t{1} << 50, "1.0 PB"},
      {std::int64_t{1} << 60, "1024 PB"},  // PB is the largest unit
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatBytes(c.bytes), c.text) << c.bytes;
}

TEST(FormatSpeedAndScale, CardAndAxisTexts) {
  EXPECT_EQ(formatSpeed(0.5), "0.5 KB/s");
  EXPECT_EQ(formatSpeed(1023.9), "1023.9 KB/s");
  EXPECT_EQ(formatSpeed(1024), "1.00 MB/s");
  EXPECT_EQ(formatSpeed(1536), "1.50 MB/s");
  EXPECT_EQ(formatScale(10), "10 KB/s");
  EXPECT_EQ(formatScale(5), "5 KB/s");
  EXPECT_EQ(formatScale(2048), "2.0 MB/s");
  EXPECT_EQ(formatScale(1024), "1.0 MB/s");
  EXPECT_EQ(formatScale(3 * 1048576.0), "3.0 GB/s");
}

TEST(FormatShare, OneDecimalBelowTenNoneAbove) {
  EXPECT_EQ(formatShare(75, 1000), "7.5 %");
  EXPECT_EQ(formatShare(420, 1000), "42 %");
  EXPECT_EQ(formatShare(1000, 1000), "100 %");
  EXPECT_EQ(formatShare(1, 0), "0 %");
}

std::vector<SliceItem> items(int count) {
  std::vector<SliceItem> result;
  for (int i = 1; i <= count; ++i)
    result.push_back({"item" + std::to_string(i), i * 10});
  return result;
}

TEST(BuildSlices, TopTenAndTheRestCollected) {
  const auto slices = buildSlices(items(12), "Others");
  ASSERT_EQ(slices.size(), 11u);
  EXPECT_EQ(slices[0].label, "item12");  // largest first
  EXPECT_EQ(slices[0].color, kDonutPalette[0]);
  EXPECT_EQ(slices[9].label, "item3");
  EXPECT_EQ(slices[9].color, kDonutPalette[9]);
  EXPECT_EQ(slices[10], (PieSlice{"Others", 10 + 20, kOthersSliceColor}));  // two smallest
}

TEST(BuildSlices, DropsValuesNotAboveZeroAndKeepsTiesInOrder) {
  const auto slices =
      buildSlices({{"zero", 0}, {"a", 5}, {"negative", -3}, {"b", 5}, {"c", 9}}, "Others", 2);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0].label, "c");
  EXPECT_EQ(slices[1].label, "a");  // equal values keep their order
  EXPECT_EQ(slices[2], (PieSlice{"Others", 5, kOthersSliceColor}));
  EXPECT_TRUE(buildSlices({{"zero", 0}}, "Others").empty());
  // Exactly `top` items: no collecting slice.
  EXPECT_EQ(buildSlices(items(10), "Others").size(), 10u);
}

// A donut of 200 × 200 with four equal quarters.
TEST(SliceIndexAt, QuartersClockwiseFromTwelve) {
  const std::vector<PieSlice> quarters{{"a", 1, {}}, {"b", 1, {}}, {"c", 1, {}}, {"d", 1, {}}};
  const double size = 200;
  const double ring = 90;  // between 58 and 100 from the centre
  auto at = [&](double degreesFromTwelve) {
    const double a = degreesFromTwelve * std::numbers::pi / 180;
    return sliceIndexAt(quarters, 100 + ring * std::sin(a), 100 - ring * std::cos(a), size);
  };
  EXPECT_EQ(at(0), 0);  // the boundary at 12 o'clock belongs to the first slice
  EXPECT_EQ(at(45), 0);
  EXPECT_EQ(at(135), 1);
  EXPECT_EQ(at(225), 2);
  EXPECT_EQ(at(315), 3);
  EXPECT_EQ(at(359.999), 3);                                    // the last slice closes the circle
  EXPECT_EQ(sliceIndexAt(quarters, 100, 100, size), -1);        // centre
  EXPECT_EQ(sliceIndexAt(quarters, 100, 100 - 57, size), -1);   // in the hole
  EXPECT_EQ(sliceIndexAt(quarters, 100, 100 - 58.5, size), 0);  // inner edge of the ring
  EXPECT_EQ(sliceIndexAt(quarters, 2, 2, size), -1);            // corner, outside the ring
  EXPECT_EQ(sliceIndexAt({}, 100, 10, size), -1);
  EXPECT_EQ(sliceIndexAt({{"zero", 0, {}}}, 100, 10, size), -1);
}

}  // namespace
}  // namespace velmora
