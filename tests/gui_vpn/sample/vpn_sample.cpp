// The VPN editor in the main screen against the demo agent, for looking at it:
//
//   vpn_sample [THEME] [view|openvpn|qr] [--width N] [--capture FILE]
//
// THEME is a theme name ("dark", "light", ...). "view" shows the WireGuard tab, "openvpn"
// the OpenVPN tab, "qr" the one-time file of a new peer with its QR code. With --capture
// the program waits until the window has been drawn, saves the whole screen to FILE with
// ImageMagick's `import -window root` and quits; run it under xvfb-run with a screen of the
// window's size (1280x940 by default).
#include <iostream>
#include <string>

#include <glibmm/spawn.h>
#include <gtkmm.h>

#include "app/base/theme_ui.h"
#include "app/localization.h"
#include "app/screens/main_screen.h"
#include "app/screens/vpn_screen.h"
#include "app/theme.h"
#include "tests/gui_main/agent_session.h"
#include "tests/support/run_loop.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  std::string themeName = "dark";
  std::string what = "view";
  std::string capture;
  int width = 1280;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--capture" && i + 1 < argc) {
      capture = argv[++i];
    } else if (arg == "--width" && i + 1 < argc) {
      width = std::stoi(argv[++i]);
    } else if (arg == "view" || arg == "openvpn" || arg == "qr") {
      what = arg;
    } else {
      themeName = arg;
    }
  }
  const auto mode = themeModeFromName(themeName);
  if (!mode) {
    std::cerr << "unknown theme " << themeName << "\n";
    return 2;
  }
  auto application = Gtk::Application::create("se.velmora.VpnSample", Gio::APPLICATION_NON_UNIQUE);
  application->register_application();
  currentLanguage = AppLanguage::en;
  AppTheme::instance().setMode(*mode);
  installApplicationStyle();

  testing::AgentSession session;
  ConfigProvider& provider = session.provider();

  Gtk::Window window;
  window.set_title("Velmora");
  window.set_default_size(width, 940);
  window.move(0, 0);
  MainScreen screen(provider, session.timers);
  window.add(screen);
  window.show_all();
  testing::runUntil([&] { return screen.servicePollsAnswered() == 1; });
  for (int i = 0; i < static_cast<int>(screen.destinations().size()); ++i) {
    if (screen.destinations()[i].view == DestinationView::vpn) screen.selectDestination(i);
  }
  auto* view = dynamic_cast<VpnScreen*>(screen.view());
  if (view == nullptr) {
    std::cerr << "the VPN view is not shown\n";
    return 1;
  }
  testing::runUntil([&] { return !view->busy(); });
  if (what == "openvpn") {
    view->selectTab(1);
  } else if (what == "qr") {
    view->showAddPeerFlow();
    view->addDialog()->name->set_text("Lisa (phone)");
    view->addDialog()->accept();
    testing::runUntil([&] { return view->fileDialog() != nullptr && !view->busy(); });
  }
  testing::drainMainContext();

  if (!capture.empty()) {
    Glib::signal_timeout().connect_once(
        [&] {
          int status = 0;
          Glib::spawn_command_line_sync("import -window root " + Glib::shell_quote(capture),
                                        nullptr, nullptr, &status);
          application->quit();
        },
        1500);
  }
  window.signal_hide().connect([&] { application->quit(); });
  return application->run(window);
}
