#pragma once
// Opening the shell's window and waiting for the first frame of its view, for the shell's
// suites (the start suite runs its own main loop helper, without the GUI suites' support).
#include <functional>

#include "shell/my_application.h"

namespace velmora::testing {

// Opens `window` and runs the main loop with `runUntil` until its view has drawn once;
// false when `runUntil` gave up first.
template <typename RunUntil>
bool openUntilFirstFrame(shell::MainWindow& window, RunUntil runUntil) {
  bool drawn = false;
  sigc::connection drawing = window.view()->signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      true);
  window.open();
  const bool done = runUntil([&drawn] { return drawn; });
  drawing.disconnect();
  return done;
}

}  // namespace velmora::testing
