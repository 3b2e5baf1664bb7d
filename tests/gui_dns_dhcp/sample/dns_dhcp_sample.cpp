// The DNS, DNS devices and DHCP views in the main screen against the demo agent, for
// looking at them:
//
//   dns_dhcp_sample [THEME] [dns|devices|dhcp|reservations|reserve] [--width N]
//                   [--capture FILE]
//
// THEME is a theme name ("dark", "light", ...). "reserve" shows the reservation dialog
// over the lease table. With --capture the program waits until the window has been drawn,
// saves the whole screen to FILE with ImageMagick's `import -window root` and quits; run it
// under xvfb-run with a screen of the window's size (1280x940 by default).
#include <iostream>
#include <string>

#include <glibmm/spawn.h>
#include <gtkmm.h>

#include "app/base/theme_ui.h"
#include "app/localization.h"
#include "app/screens/dhcp_screen.h"
#include "app/screens/dns_devices_screen.h"
#include "app/screens/dns_screen.h"
#include "app/screens/main_screen.h"
#include "app/theme.h"
#include "tests/gui_main/agent_session.h"
#include "tests/support/run_loop.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  std::string themeName = "dark";
  std::string what = "dns";
  std::string capture;
  int width = 1280;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--capture" && i + 1 < argc) {
      capture = argv[++i];
    } else if (arg == "--width" && i + 1 < argc) {
      width = std::stoi(argv[++i]);
    } else if (arg == "dns" || arg == "devices" || arg == "dhcp" || arg == "reservations" ||
               arg == "reserve") {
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
  auto application =
      Gtk::Application::create("se.velmora.DnsDhcpSample", Gio::APPLICATION_NON_UNIQUE);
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
  const DestinationView wanted = what == "dns"       ? DestinationView::dns
                                 : what == "devices" ? DestinationView::dnsDevices
                                                     : DestinationView::dhcp;
  for (int i = 0; i < static_cast<int>(screen.destinations().size()); ++i) {
    if (screen.destinations()[i].view == wanted) screen.selectDestination(i);
  }
  if (auto* devices = dynamic_cast<DnsDevicesScreen*>(screen.view())) {
    testing::runUntil([&] { return !devices->loading(); });
  } else if (auto* dhcp = dynamic_cast<DhcpScreen*>(screen.view())) {
    testing::runUntil([&] { return dhcp->pollsAnswered() >= 1; });
    if (what == "reservations") dhcp->showTable(DhcpScreen::Table::reservations);
    if (what == "reserve") {
      for (const DhcpLeaseModel& lease : dhcp->visible()) {
        if (lease.hostname.empty()) {
          dhcp->showReservationDialog({lease.hostname, lease.mac, lease.ip, lease.interface});
          break;
        }
      }
    }
  } else if (dynamic_cast<DnsScreen*>(screen.view()) == nullptr) {
    std::cerr << "the view is not shown\n";
    return 1;
  }
  testing::drainMainContext();

  if (!capture.empty()) {
    // Let the window and the dialog be drawn, then take the whole screen.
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
