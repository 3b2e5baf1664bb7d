#pragma once
// The display-free half of the chart library that the monitoring views share: the rate
// and byte-count texts, the grouping of values into donut slices and the donut's hit
// test. The Cairo painters that draw them live in app/ui/widgets/traffic_charts.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/theme/theme.h"

namespace velmora {

// One donut slice: a label, a value in bytes and its colour.
struct PieSlice {
  std::string label;
  std::int64_t value = 0;
  Color color;
  bool operator==(const PieSlice&) const = default;
};

// One value to be grouped into slices.
struct SliceItem {
  std::string label;
  std::int64_t value = 0;
};

// Slice colours by position, cycling after ten, and the colour of the collecting slice.
inline constexpr Color kDonutPalette[10] = {
    Color{0xff4fc3f7}, Color{0xff81c784}, Color{0xffffb74d}, Color{0xffe57373}, Color{0xffba68c8},
    Color{0xff4dd0e1}, Color{0xfffff176}, Color{0xffa1887f}, Color{0xff90a4ae}, Color{0xfff06292}};
inline constexpr Color kOthersSliceColor{0xff546e7a};

// The ring of the donut spans from this fraction of the radius to the radius.
inline constexpr double kDonutHoleRatio = 0.58;

// A rate in bytes per second as bits: "992 bit/s", "12.5 kbit/s", "250 Mbit/s" (one
// decimal below 100, none from 100 up; Gbit/s is the largest unit).
std::string formatBps(std::int64_t bytesPerSecond);
// A byte count: "1023 B", "1.5 kB", "512 MB" (powers of 1024; PB is the largest unit).
std::string formatBytes(std::int64_t bytes);

// A rate in KB/s as a card shows it: "1.00 MB/s" from 1024 up, else "1023.9 KB/s".
std::string formatSpeed(double kilobytesPerSecond);
// A rate in KB/s as a graph axis shows it: "2.0 GB/s", "2.0 MB/s", "10 KB/s".
std::string formatScale(double kilobytesPerSecond);
// A share of a total as the donut's centre shows it: "7.5 %", "42 %".
std::string formatShare(std::int64_t value, std::int64_t total);

// The items as slices: largest first, values not above 0 dropped, the first `top` in
// palette colours and the rest (when their sum is above 0) as one slice labelled
// `othersLabel`.
std::vector<PieSlice> buildSlices(std::vector<SliceItem> items, std::string_view othersLabel,
                                  int top = 10);

// The index of the slice under (x, y), relative to the top-left corner of a donut of
// `size` × `size`; -1 in the hole, outside the ring or when the total is not above 0.
// 12 o'clock belongs to the first slice; slices run clockwise.
int sliceIndexAt(const std::vector<PieSlice>& slices, double x, double y, double size);

// The sum of the slice values.
std::int64_t sliceTotal(const std::vector<PieSlice>& slices);

}  // namespace velmora
