// The main screen against the demo agent in a window of its own, for looking at it:
//   main_sample main     the countdown after an apply (docs/main.png)
//   main_sample review   the review of four pending changes (docs/review.png)
//   main_sample narrow   a narrow window with the drawer open
// It runs until the window is closed.
#include <iostream>
#include <string>

#include <gtkmm.h>

#include "app/localization.h"
#include "app/screens/main_screen.h"
#include "app/base/theme_ui.h"
#include "app/widgets/change_bar.h"
#include "tests/gui_main/agent_session.h"
#include "tests/support/run_loop.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  const std::string what = argc > 1 ? argv[1] : "main";
  if (what != "main" && what != "review" && what != "narrow") {
    std::cerr << "usage: main_sample [main|review|narrow]\n";
    return 2;
  }
  auto application = Gtk::Application::create("se.velmora.MainSample", Gio::APPLICATION_NON_UNIQUE);
  application->register_application();
  currentLanguage = AppLanguage::en;
  installApplicationStyle();

  testing::AgentSession session;
  ConfigProvider& provider = session.provider();
  const ConfigModel doc = *provider.runningConfig();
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

  Gtk::Window window;
  window.set_title("Velmora");
  window.set_default_size(what == "narrow" ? 620 : 1280, 800);
  MainScreen screen(provider, session.timers);
  window.add(screen);
  window.show_all();
  testing::runUntil([&] { return screen.servicePollsAnswered() == 1; });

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
  window.signal_hide().connect([&] { application->quit(); });
  return application->run(window);
}
