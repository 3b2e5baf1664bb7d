#pragma once
// What the rule-table and address-picker benchmarks share: their 2,000 objects, the
// language and style the views draw in, the wait for a drawn frame, and a main that starts
// the toolkit (it needs an X server: run under xvfb-run) before the benchmarks run.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include "app/ui/theme/theme_ui.h"
#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"
#include "tests/support/run_loop.h"

namespace velmora::bench {

inline constexpr int kObjects = 2000;

// Hosts "Host 0" to "Host 1999" (ids "obj_b0" ...), one address each in 10.0.0.0/8.
inline std::vector<ObjectModel> hostObjects() {
  std::vector<ObjectModel> objects;
  for (int i = 0; i < kObjects; ++i) {
    ObjectModel o;
    o.id = "obj_b" + std::to_string(i);
    o.name = "Host " + std::to_string(i);
    o.values = ImmutableList<std::string>{"10." + std::to_string(i / 250) + ".0." +
                                          std::to_string(i % 250 + 1)};
    objects.push_back(std::move(o));
  }
  return objects;
}

// The views draw in English with the application's style.
inline void useApplicationStyle() {
  currentLanguage = AppLanguage::en;
  installApplicationStyle();
}

// Calls `start`, then runs the loop until `drawn` has drawn once.
inline void runUntilDrawn(Gtk::Widget& drawn, const std::function<void()>& start) {
  bool done = false;
  auto connection = drawn.signal_draw().connect(
      [&done](const Cairo::RefPtr<Cairo::Context>&) {
        done = true;
        return false;
      },
      true);
  start();
  velmora::testing::runUntil([&done] { return done; });
  connection.disconnect();
}

inline double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The body of main: starts the toolkit (1 without an X server) and runs the benchmarks.
inline int runBenchmarks(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  Gtk::Main::init_gtkmm_internals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace velmora::bench
