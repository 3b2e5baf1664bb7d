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

#include <gtkmm.h>

#include "app/ui/views/dhcp/dhcp_screen.h"
#include "app/ui/views/dns_devices/dns_devices_screen.h"
#include "app/ui/views/dns/dns_screen.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/sample_app.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  const auto args =
      testing::parseSampleArgs(argc, argv, {"dns", "devices", "dhcp", "reservations", "reserve"});
  if (!args) return 2;
  const std::string& what = args->scene;
  testing::SampleApp app("se.velmora.DnsDhcpSample", args->theme);
  app.showMainScreen(args->width, 940);
  const DestinationView wanted = what == "dns"       ? DestinationView::dns
                                 : what == "devices" ? DestinationView::dnsDevices
                                                     : DestinationView::dhcp;
  Gtk::Widget* view = app.showDestination(wanted);
  if (auto* devices = dynamic_cast<DnsDevicesScreen*>(view)) {
    testing::runUntil([&] { return !devices->loading(); });
  } else if (auto* dhcp = dynamic_cast<DhcpScreen*>(view)) {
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
  } else if (dynamic_cast<DnsScreen*>(view) == nullptr) {
    std::cerr << "the view is not shown\n";
    return 1;
  }
  return app.run(args->capture);
}
