// One second of the tactical HUD's animation at 60 frames per second with a full data set
// (110 stars at the highest speed, so every star has its streak and glow; twelve radar
// blips, one of them selected; the gauge and the status dot), each frame drawn onto
// offscreen surfaces of the sizes the view has in a 1280 × 940 window.
//
// "core_share" is the process's CPU time for that second of animation as a share of one
// core (goal at most 0.15). The baseline clears the same surfaces 60 times;
// "ratio_to_clear" is the animation's CPU time over the baseline's.
#include <string>
#include <time.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pangomm/init.h>

#include "app/ui/theme/theme_ui.h"
#include "app/ui/views/tactical_hud/tactical_hud_painters.h"

namespace {

using namespace velmora;

constexpr int kFramesPerSecond = 60;
constexpr int kStarWidth = 470;
constexpr int kStarHeight = 430;
constexpr int kDial = 170;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Surfaces {
  Cairo::RefPtr<Cairo::ImageSurface> stars =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kStarWidth, kStarHeight);
  Cairo::RefPtr<Cairo::ImageSurface> gauge =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kDial, kDial);
  Cairo::RefPtr<Cairo::ImageSurface> radar =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kDial, kDial);
  Cairo::RefPtr<Cairo::ImageSurface> dot = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
  Cairo::RefPtr<Cairo::Context> starsCr = Cairo::Context::create(stars);
  Cairo::RefPtr<Cairo::Context> gaugeCr = Cairo::Context::create(gauge);
  Cairo::RefPtr<Cairo::Context> radarCr = Cairo::Context::create(radar);
  Cairo::RefPtr<Cairo::Context> dotCr = Cairo::Context::create(dot);

  void clear() {
    for (const auto& cr : {starsCr, gaugeCr, radarCr, dotCr}) {
      setSourceColor(cr, AppColors::bg());
      cr->paint();
    }
  }
  void flush() {
    for (const auto& s : {stars, gauge, radar, dot})
      s->flush();
  }
};

std::vector<DeviceStatModel> fullRanking() {
  std::vector<DeviceStatModel> devices;
  for (int i = 0; i < 12; ++i) {
    DeviceStatModel d;
    d.ip = "192.168.1." + std::to_string(10 + i);
    d.online = i % 4 != 3;
    devices.push_back(d);
  }
  return devices;
}

void report(benchmark::State& state, double cpu) {
  state.counters["core_share"] = cpu / static_cast<double>(state.iterations());
}

double clearBaseline = 0;  // CPU seconds per second of frames, measured first

void BM_ClearSurfaces(benchmark::State& state) {
  Surfaces s;
  double cpu = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
      s.clear();
      s.flush();
    }
    cpu += cpuSeconds() - start;
  }
  report(state, cpu);
  clearBaseline = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClearSurfaces)->Unit(benchmark::kMillisecond);

void BM_HudAnimationSecond(benchmark::State& state) {
  Surfaces s;
  StarField field;
  const double speed = starSpeed(10e9);  // the fastest: streaks and glows on every star
  const std::string warp = warpFactorText(10e9);
  const auto ranking = fullRanking();
  double cpu = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    for (int frame = 0; frame < kFramesPerSecond; ++frame, ++frames) {
      const double phase = static_cast<double>(frames % 360) / 360;
      field.step(speed);
      s.clear();
      paintHudGrid(s.starsCr, kStarWidth, kStarHeight);
      paintStarField(s.starsCr, kStarWidth, kStarHeight, field, speed, phase, warp);
      paintShieldGauge(s.gaugeCr, kDial, kDial, 87, phase);
      paintRadar(s.radarCr, kDial, kDial, ranking, ranking[3].ip, phase);
      paintStatusDot(s.dotCr, 8, 8, true, phase);
      s.flush();
    }
    cpu += cpuSeconds() - start;
  }
  report(state, cpu);
  if (clearBaseline > 0) {
    state.counters["ratio_to_clear"] =
        cpu / static_cast<double>(state.iterations()) / clearBaseline;
  }
}
BENCHMARK(BM_HudAnimationSecond)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Pango::init();  // the C++ wrappers of the text layouts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
