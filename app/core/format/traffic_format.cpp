#include "app/core/format/traffic_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace velmora {

namespace {

std::string printf1(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// One decimal below 100, none from 100 up, a blank and the unit.
std::string scaled(double value, std::string_view unit) {
  std::string number = printf1(value < 100 ? "%.1f" : "%.0f", value);
  return number + " " + std::string(unit);
}

}  // namespace

std::string formatBps(std::int64_t bytesPerSecond) {
  const double bits = static_cast<double>(bytesPerSecond) * 8;
  if (bits < 1000) return std::to_string(bytesPerSecond * 8) + " bit/s";
  static constexpr std::string_view kUnits[] = {"kbit/s", "Mbit/s", "Gbit/s"};
  double value = bits / 1000;
  int divisions = 0;
  while (value >= 1000 && divisions < 2) {
    value /= 1000;
    ++divisions;
  }
  return scaled(value, kUnits[divisions]);
}

std::string formatBytes(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr std::string_view kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024;
  int divisions = 0;
  while (value >= 1024 && divisions < 4) {
    value /= 1024;
    ++divisions;
  }
  return scaled(value, kUnits[divisions]);
}

std::string formatSpeed(double kilobytesPerSecond) {
  if (kilobytesPerSecond >= 1024) return printf1("%.2f MB/s", kilobytesPerSecond / 1024);
  return printf1("%.1f KB/s", kilobytesPerSecond);
}

std::string formatScale(double kilobytesPerSecond) {
  if (kilobytesPerSecond >= 1048576) return printf1("%.1f GB/s", kilobytesPerSecond / 1048576);
  if (kilobytesPerSecond >= 1024) return printf1("%.1f MB/s", kilobytesPerSecond / 1024);
  return printf1("%.0f KB/s", kilobytesPerSecond);
}

std::string formatShare(std::int64_t value, std::int64_t total) {
  if (total <= 0) return "0 %";
  const double percent = static_cast<double>(value) * 100 / static_cast<double>(total);
  return printf1(percent < 10 ? "%.1f %%" : "%.0f %%", percent);
}

std::vector<PieSlice> buildSlices(std::vector<SliceItem> items, std::string_view othersLabel,
                                  int top) {
  std::erase_if(items, [](const SliceItem& item) { return item.value <= 0; });
  std::stable_sort(items.begin(), items.end(),
                   [](const SliceItem& a, const SliceItem& b) { return a.value > b.value; });
  std::vector<PieSlice> slices;
  const std::size_t shown = std::min(items.size(), static_cast<std::size_t>(std::max(top, 0)));
  for (std::size_t i = 0; i < shown; ++i) {
    slices.push_back({items[i].label, items[i].value, kDonutPalette[i % 10]});
  }
  std::int64_t rest = 0;
  for (std::size_t i = shown; i < items.size(); ++i)
    rest += items[i].value;
  if (rest > 0) slices.push_back({std::string(othersLabel), rest, kOthersSliceColor});
  return slices;
}

std::int64_t sliceTotal(const std::vector<PieSlice>& slices) {
  std::int64_t total = 0;
  for (const PieSlice& slice : slices)
    total += slice.value;
  return total;
}

int sliceIndexAt(const std::vector<PieSlice>& slices, double x, double y, double size) {
  const std::int64_t total = sliceTotal(slices);
  if (total <= 0) return -1;
  const double r = size / 2;
  const double dx = x - r;
  const double dy = y - r;
  const double d = std::hypot(dx, dy);
  if (d > r || d < kDonutHoleRatio * r) return -1;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
  if (angle < 0) angle += kTwoPi;
  double start = 0;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const double sweep = static_cast<double>(slices[i].value) / static_cast<double>(total) * kTwoPi;
    // The last slice closes the circle, whatever the rounding of the sweeps before it.
    const double end = i + 1 == slices.size() ? kTwoPi : start + sweep;
    if (start <= angle && angle < end) return static_cast<int>(i);
    start += sweep;
  }
  return -1;
}

}  // namespace velmora
