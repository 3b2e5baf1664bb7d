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

#include <gtkmm.h>

#include "app/ui/views/vpn/vpn_screen.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/sample_app.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  const auto args = testing::parseSampleArgs(argc, argv, {"view", "openvpn", "qr"});
  if (!args) return 2;
  testing::SampleApp app("se.velmora.VpnSample", args->theme);
  app.showMainScreen(args->width, 940);
  auto* view = dynamic_cast<VpnScreen*>(app.showDestination(DestinationView::vpn));
  if (view == nullptr) {
    std::cerr << "the VPN view is not shown\n";
    return 1;
  }
  testing::runUntil([&] { return !view->busy(); });
  if (args->scene == "openvpn") {
    view->selectTab(1);
  } else if (args->scene == "qr") {
    view->showAddPeerFlow();
    view->addDialog()->name->set_text("Lisa (phone)");
    view->addDialog()->accept();
    testing::runUntil([&] { return view->fileDialog() != nullptr && !view->busy(); });
  }
  return app.run(args->capture);
}
