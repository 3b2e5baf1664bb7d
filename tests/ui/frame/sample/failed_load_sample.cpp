// A view whose data the agent fails to give, in the main screen against the demo agent,
// for looking at how a failed load shows:
//
//   failed_load_sample [THEME] [dhcp|security|hud] [--width N] [--capture FILE]
//
// "dhcp" shows the DHCP leases the agent refuses, "security" the security events it
// refuses, "hud" the tactical HUD without devices and firewall log. With --capture the
// program waits until the window has been drawn, saves the whole screen to FILE with
// ImageMagick's `import -window root` and quits; run it under xvfb-run with a screen of the
// window's size (1280x940 by default).
#include <iostream>
#include <string>

#include <gtkmm.h>

#include "agent.h"
#include "app/core/frame/main_rules.h"
#include "faults.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/sample_app.h"

using namespace velmora;

namespace {

void refuse(testing::AgentSession& session, const char* path, const char* text) {
  agent::Fault fault;
  fault.path = path;
  fault.method = "GET";
  fault.status = 500;
  fault.body = text;
  session.agent().run([&fault](agent::Agent& a) { a.faults().add(fault); });
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto args = testing::parseSampleArgs(argc, argv, {"dhcp", "security", "hud"});
  if (!args) return 2;
  testing::SampleApp app("se.velmora.FailedLoadSample", args->theme);
  testing::AgentSession& session = app.session();
  app.showMainScreen(args->width, 940);
  DestinationView view = DestinationView::dhcp;
  if (args->scene == "security") {
    refuse(session, "/api/v1/diagnostics/security-events", "eve.json: permission denied");
    view = DestinationView::securityEvents;
  } else if (args->scene == "hud") {
    refuse(session, "/api/v1/dashboard/devices", "flow accounting is restarting");
    refuse(session, "/api/v1/diagnostics/firewall-log", "journal: no entries readable");
    view = DestinationView::tacticalHud;
  } else {
    refuse(session, "/api/v1/dhcp/leases", "kea: lease database is locked");
  }
  if (app.showDestination(view) == nullptr) {
    std::cerr << "the view is not shown\n";
    return 1;
  }
  return app.run(args->capture);
}
