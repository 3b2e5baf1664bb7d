// The main screen against the demo agent in a window of its own, for looking at it:
//   main_sample main     the countdown after an apply (docs/main.png)
//   main_sample review   the review of four pending changes (docs/review.png)
//   main_sample narrow   a narrow window with the drawer open
// It runs until the window is closed.
#include <iostream>
#include <string>

#include <gtkmm.h>

#include "app/ui/frame/main_screen.h"
#include "app/core/theme/theme.h"
#include "app/ui/frame/change_bar.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/sample_app.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  const std::string what = argc > 1 ? argv[1] : "main";
  if (what != "main" && what != "review" && what != "narrow") {
    std::cerr << "usage: main_sample [main|review|narrow]\n";
    return 2;
  }
  // In the theme the program starts with.
  testing::SampleApp app("se.velmora.MainSample", AppTheme::instance().mode());
  testing::AgentSession& session = app.session();
  const ConfigModel doc = *app.provider().runningConfig();
  const PolicyModel& rule = doc.policies[1];
  ObjectModel camera;
  camera.id = "obj_1714550400299";
  camera.name = "Door camera";
  camera.type = "host";
  camera.values = ImmutableList<std::string>{"192.168.30.12"};
  session.storeCandidate(
      doc.copyWith({.interfaces = doc.interfaces.with(1, doc.interfaces[1].copyWith({.mtu = 9000})),
                    .objects = doc.objects.append(camera),
                    .policies = doc.policies.with(1, rule.copyWith({.action = "drop"})),
                    .settings = share(doc.settings->copyWith({.rollbackTimeoutSec = 60}))}));

  MainScreen& screen = app.showMainScreen(what == "narrow" ? 620 : 1280, 800, false);
  if (what == "main") {
    screen.selectDestination(3);
    screen.changeBar().applyButton().clicked();
    testing::runUntil([&] { return screen.changeBar().form() == ChangeBar::Form::countdown; });
    session.timers.advance(std::chrono::seconds(3));  // the countdown at 57, the notice still up
  } else if (what == "review") {
    screen.changeBar().showChangesButton().clicked();
  } else {
    screen.selectDestination(2);
    screen.openDrawer();
  }
  return app.run();
}
