// The chart painters on an offscreen surface, and the donut's hover behaviour.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include "app/core/theme/theme.h"
#include "app/ui/widgets/traffic_charts.h"

namespace velmora {
namespace {

struct Canvas {
  explicit Canvas(int w, int h)
      : surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h)),
        cr(Cairo::Context::create(surface)) {}
  // The colour at (x, y) as 0xAARRGGBB (premultiplied; opaque pixels are exact).
  std::uint32_t pixel(int x, int y) {
    surface->flush();
    const auto* row = surface->get_data() + y * surface->get_stride();
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  }
  // True when a pixel within `reach` rows of (x, y) shows `color` (antialiased edges are
  // unpremultiplied and compared with a tolerance for what shows through).
  bool shows(int x, int y, Color color, int reach = 1) {
    for (int row = std::max(0, y - reach); row <= std::min(surface->get_height() - 1, y + reach);
         ++row) {
      const std::uint32_t p = pixel(x, row);
      const int a = static_cast<int>(p >> 24);
      if (a < 128) continue;
      auto channel = [&](int shift) { return static_cast<int>((p >> shift) & 0xff) * 255 / a; };
      if (std::abs(channel(16) - color.red()) <= 40 && std::abs(channel(8) - color.green()) <= 40 &&
          std::abs(channel(0) - color.blue()) <= 40) {
        return true;
      }
    }
    return false;
  }
  int paintedPixels() {
    surface->flush();
    int count = 0;
    for (int y = 0; y < surface->get_height(); ++y)
      for (int x = 0; x < surface->get_width(); ++x)
        count += pixel(x, y) != 0;
    return count;
  }
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  Cairo::RefPtr<Cairo::Context> cr;
};

TEST(BandwidthGraphPainter, ScaleIsTheLargestValueAndAtLeastTen) {
  EXPECT_EQ(BandwidthGraphPainter::scaleMax({1, 2}, {3}), 10);
  EXPECT_EQ(BandwidthGraphPainter::scaleMax({1, 2048}, {3}), 2048);
  EXPECT_EQ(BandwidthGraphPainter::scaleMax({}, {}), 10);
}

TEST(BandwidthGraphPainter, DrawsNothingWithoutHistoryAndTheLinesWithIt) {
  AppTheme::instance().setMode(AppThemeMode::dark);
  const std::vector<double> none;
  const std::vector<double> rx{0, 10, 10, 0};
  const std::vector<double> tx{0, 5, 5, 0};
  Canvas empty(300, 100);
  BandwidthGraphPainter(none, tx).paint(empty.cr, 300, 100);
  EXPECT_EQ(empty.paintedPixels(), 0);

  Canvas canvas(300, 100);
  BandwidthGraphPainter(rx, tx).paint(canvas.cr, 300, 100);
  // Plot height 86 from y = 6: a receive peak of 10 reaches the top line, and the
  // transmit line at 5 lies halfway (y = 49) in the warning colour.
  const Color warn = AppColors::warn();
  EXPECT_TRUE(canvas.shows(179, 49, warn));
  EXPECT_FALSE(canvas.shows(179, 70, warn, 15));
  EXPECT_TRUE(canvas.shows(179, 6, AppColors::ok()));
  // Too narrow for a plot: only the grid and the labels.
  Canvas narrow(50, 100);
  BandwidthGraphPainter(rx, tx).paint(narrow.cr, 50, 100);
  EXPECT_GT(narrow.paintedPixels(), 0);
}

TEST(SparklinePainter, ReceiveUpwardsTransmitDownwards) {
  AppTheme::instance().setMode(AppThemeMode::light);
  const std::vector<std::int64_t> rx{4, 4, 4, 4};
  const std::vector<std::int64_t> tx{2, 2, 2, 2};
  Canvas canvas(100, 42);
  SparklinePainter(rx, tx).paint(canvas.cr, 100, 42);
  EXPECT_TRUE(canvas.shows(40, 1, AppColors::ok()));     // 21 - 20
  EXPECT_TRUE(canvas.shows(40, 31, AppColors::warn()));  // 21 + 10
  EXPECT_FALSE(canvas.shows(40, 11, AppColors::warn(), 3));
  Canvas empty(100, 42);
  SparklinePainter({}, {}).paint(empty.cr, 100, 42);
  EXPECT_EQ(empty.paintedPixels(), 0);
  AppTheme::instance().setMode(AppThemeMode::dark);
}

TEST(PieChartPainter, SlicesInTheirColoursAndTheHighlightWider) {
  const std::vector<PieSlice> slices{{"a", 1, Color{0xffff0000}}, {"b", 1, Color{0xff0000ff}}};
  Canvas plain(200, 200);
  PieChartPainter(slices, -1).paint(plain.cr, 200, 200);
  EXPECT_EQ(plain.pixel(180, 100), 0xffff0000u);  // right half: first slice
  EXPECT_EQ(plain.pixel(20, 100), 0xff0000ffu);   // left half: second
  EXPECT_EQ(plain.pixel(100, 100), 0u);           // the hole
  // The ring reaches 100 from the centre; highlighted it reaches further in.
  EXPECT_EQ(plain.pixel(100 + 56, 100), 0u);
  Canvas highlighted(200, 200);
  PieChartPainter(slices, 0).paint(highlighted.cr, 200, 200);
  EXPECT_EQ(highlighted.pixel(100 + 56, 100), 0xffff0000u);
  Canvas empty(200, 200);
  PieChartPainter({{"zero", 0, Color{0xffff0000}}}, -1).paint(empty.cr, 200, 200);
  EXPECT_EQ(empty.paintedPixels(), 0);
}

TEST(InteractivePieChart, HoverHighlightsTheSliceUnderThePointer) {
  InteractivePieChart chart(200, "Total");
  chart.setSlices({{"web", 3072, Color{0xffff0000}}, {"dns", 1024, Color{0xff0000ff}}});
  chart.pointerMovedTo(190, 100, 0, 0);  // 3 o'clock: the first slice (three quarters)
  EXPECT_EQ(chart.highlighted(), 0);
  EXPECT_EQ(chart.readOutText(0), "web: 3.0 kB");
  chart.pointerMovedTo(10, 100, 0, 0);  // 9 o'clock: the second
  EXPECT_EQ(chart.highlighted(), 1);
  chart.pointerMovedTo(100, 100, 0, 0);  // the hole
  EXPECT_EQ(chart.highlighted(), -1);
  chart.pointerMovedTo(190, 100, 0, 0);
  chart.pointerLeft();
  EXPECT_EQ(chart.highlighted(), -1);
  // New slices drop a highlight that no longer exists.
  chart.pointerMovedTo(10, 100, 0, 0);
  chart.setSlices({{"only", 5, Color{0xff00ff00}}});
  EXPECT_EQ(chart.highlighted(), -1);
}

}  // namespace
}  // namespace velmora
