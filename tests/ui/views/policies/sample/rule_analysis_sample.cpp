// The rule analysis in the main screen against the demo agent, for looking at it:
//
//   rule_analysis_sample [THEME] [trace|lint|lockout] [--width N] [--capture FILE]
//
// "trace" shows the trace panel with a connection that the rules deny, "lint" the badges
// and the summary on a candidate with a shadowed and a too-wide rule, "lockout" the
// question APPLY asks when the candidate would drop the management connection. With
// --capture the program saves the drawn screen to FILE and quits (run it under xvfb-run
// with a screen of the window's size, 1280x940 by default).
#include <iostream>
#include <string>

#include <gtkmm.h>

#include "app/core/frame/main_rules.h"
#include "app/core/frame/management_connection.h"
#include "app/ui/frame/change_bar.h"
#include "app/ui/frame/main_screen.h"
#include "app/ui/views/policies/policies_screen.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/sample_app.h"

using namespace velmora;

namespace {

// The running document with `rules` in front of its policies, stored as the candidate.
void prepend(testing::SampleApp& app, const std::vector<PolicyModel>& rules) {
  const ConfigModel running = *app.provider().runningConfig();
  auto policies = running.policies;
  for (std::size_t i = 0; i < rules.size(); ++i)
    policies = policies.insert(i, rules[i]);
  app.session().storeCandidate(running.copyWith({.policies = policies}));
}

std::string lanAddress(const ConfigModel& doc) {
  for (const InterfaceModel& i : doc.interfaces) {
    if (i.zone == "LAN" && i.ipv4.find('/') != std::string::npos)
      return i.ipv4.substr(0, i.ipv4.rfind('.')) + ".77";
  }
  return "192.168.1.77";
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto args = testing::parseSampleArgs(argc, argv, {"trace", "lint", "lockout"});
  if (!args) return 2;
  testing::SampleApp app("se.velmora.RuleAnalysisSample", args->theme);
  if (args->scene == "lint") {
    prepend(app, {{.id = "pol_all_out", .name = "Everything out", .sourceZone = "LAN",
                   .destZone = "WAN"},
                  {.id = "pol_web_out", .name = "No web out", .sourceZone = "LAN",
                   .destZone = "WAN", .service = "HTTPS", .action = "drop"},
                  {.id = "pol_wide", .name = "Temporary: anything", .sourceZone = "any",
                   .destZone = "any"}});
  } else if (args->scene == "lockout") {
    const ConfigModel running = *app.provider().runningConfig();
    const auto endpoint = agentEndpointOf(app.provider().api.baseUrl);
    PolicyModel close{.id = "pol_close",
                      .name = "Close the management port",
                      .service = "tcp:" + std::to_string(endpoint ? endpoint->port : 0),
                      .action = "drop",
                      .local = true};
    app.session().storeCandidate(running.copyWith({.policies = running.policies.insert(0, close)}));
  }
  MainScreen& screen = app.showMainScreen(args->width, 940);
  auto* policies = dynamic_cast<PoliciesScreen*>(app.showDestination(DestinationView::policies));
  if (policies == nullptr) {
    std::cerr << "the rule table is not shown\n";
    return 1;
  }
  if (!testing::runUntil([&] { return policies->lint().has_value(); })) {
    std::cerr << "the rules were not analysed\n";
    return 1;
  }
  if (args->scene == "trace") {
    policies->traceButton().clicked();
    const std::string source = lanAddress(*app.provider().workingConfig());
    policies->tracePanel().fill({source, "203.0.113.9", "tcp", 3389});
  } else if (args->scene == "lockout") {
    screen.changeBar().applyButton().clicked();
  }
  return app.run(args->capture);
}
