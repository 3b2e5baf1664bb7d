// The interface editor in the main screen against the demo agent, for looking at it:
//
//   interfaces_sample [THEME] [view|zones|edit] [--width N] [--capture FILE]
//
// THEME is a theme name ("dark", "light", ...). "view" shows the interfaces with two
// cards open, "zones" the zone management dialog over them, "edit" the edit dialog of a
// VLAN. With --capture the program waits until the window has been drawn, saves the
// whole screen to FILE with ImageMagick's `import -window root` and quits; run it under
// xvfb-run with a screen of the window's size (1280x940 by default).
#include <iostream>

#include <gtkmm.h>

#include "app/ui/views/interfaces/interfaces_screen.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/sample_app.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  const auto args = testing::parseSampleArgs(argc, argv, {"view", "zones", "edit"});
  if (!args) return 2;
  testing::SampleApp app("se.velmora.InterfacesSample", args->theme);
  app.showMainScreen(args->width, 940);
  auto* view = dynamic_cast<InterfacesScreen*>(app.showDestination(DestinationView::interfaces));
  if (view == nullptr) {
    std::cerr << "the interfaces view is not shown\n";
    return 1;
  }
  view->setExpanded("if_1714550400102", true);
  view->setExpanded("if_1714550400101", true);
  testing::runUntil([&] { return !view->rebuildPending() && !view->discovering(); });
  if (args->scene == "zones") {
    view->showManageZonesDialog();
  } else if (args->scene == "edit") {
    view->showEditInterfaceDialog(2);
  }
  return app.run(args->capture);
}
