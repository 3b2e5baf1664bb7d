// One full dashboard redraw (five system cards and eight bandwidth graphs) onto an
// offscreen 1280 × 900 surface, reported as a fraction of the 16.7 ms frame budget
// ("frame_fraction", goal at most 0.1). The baseline is clearing the same surface.
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pangomm/init.h>

#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/traffic_charts.h"

namespace {

using namespace velmora;

constexpr int kWidth = 1280;
constexpr int kHeight = 900;
constexpr double kFrameBudgetSeconds = 0.0167;

void roundedCard(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
  const double r = 8;
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  setSourceColor(cr, AppColors::surface());
  cr->fill_preserve();
  setSourceColor(cr, AppColors::border());
  cr->set_line_width(1);
  cr->stroke();
}

void redraw(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<double>& rx,
            const std::vector<double>& tx) {
  setSourceColor(cr, AppColors::bg());
  cr->paint();
  const double gap = 10;
  const double cardW = (kWidth - 32 - 4 * gap) / 5;
  const char* titles[5] = {"System", "Uptime", "CPU", "Memory", "Disk"};
  for (int i = 0; i < 5; ++i) {
    const double x = 16 + i * (cardW + gap);
    roundedCard(cr, x, 16, cardW, 96);
    drawText(cr, titles[i], x + 12, 24, 11, false, AppColors::textMuted());
    drawText(cr, "42.5%", x + 12, 44, 18, true, AppColors::text());
    drawText(cr, "Cores: 4", x + 12, 74, 11, false, AppColors::warn());
  }
  const double graphW = (kWidth - 32 - gap) / 2;
  const double graphH = graphW / 2.2 * 0.55;
  for (int i = 0; i < 8; ++i) {
    const double x = 16 + (i % 2) * (graphW + gap);
    const double y = 140 + (i / 2) * (graphH + 60 + gap);
    roundedCard(cr, x, y, graphW, graphH + 60);
    drawText(cr, "if_1714550400101 (LAN)", x + 40, y + 12, 12, true, AppColors::text());
    drawText(cr, "IN: 512.0 KB/s", x + graphW - 220, y + 12, 11, true, AppColors::ok());
    drawText(cr, "UT: 12.5 KB/s", x + graphW - 110, y + 12, 11, true, AppColors::warn());
    cr->save();
    cr->translate(x + 8, y + 44);
    BandwidthGraphPainter(rx, tx).paint(cr, graphW - 16, graphH);
    cr->restore();
  }
}

std::vector<double> series(double phase) {
  std::vector<double> values;
  for (int i = 0; i < 20; ++i)
    values.push_back(400 + 300 * std::sin(i * 0.7 + phase));
  return values;
}

void BM_ClearSurface(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  for (auto _ : state) {
    setSourceColor(cr, AppColors::bg());
    cr->paint();
    surface->flush();
  }
}
BENCHMARK(BM_ClearSurface)->Unit(benchmark::kMicrosecond);

void BM_DashboardRedraw(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  const auto rx = series(0);
  const auto tx = series(1.3);
  for (auto _ : state) {
    redraw(cr, rx, tx);
    surface->flush();
  }
  state.counters["frame_fraction"] = benchmark::Counter(
      // time per redraw / budget = elapsed / (budget × iterations)
      kFrameBudgetSeconds * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DashboardRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Pango::init();  // the C++ wrappers of the text layouts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
