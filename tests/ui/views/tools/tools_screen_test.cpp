// The tools against the demo agent: every tool's request and output, one tool at a time,
// the refusals of what cannot be sent, a failed run whose text lands in the console, the
// console's buttons, and a run left behind when the view closes.
#include "app/ui/views/tools/tools_screen.h"

#include <gtest/gtest.h>

#include "faults.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class ToolsTest : public ViewTest {
 protected:
  void open() {
    view = std::make_unique<ToolsScreen>(*provider, timers);
    show(*view);
  }

  // Presses the run button of `tool`, lets the agent finish the tool's run and waits for
  // its output.
  void runToCompletion(Tool tool) {
    const auto before = agent.timersArmed();
    ASSERT_TRUE(testing::click(view->runButton(tool)));
    ASSERT_EQ(view->running(), tool);
    // The agent holds the request for the tool's run time (the ARP table answers at once).
    ASSERT_TRUE(
        testing::runUntil([&] { return agent.timersArmed() > before || !view->running(); }));
    agent.advanceClock(std::chrono::minutes(10));
    ASSERT_TRUE(testing::runUntil([&] { return !view->running(); }));
  }

  std::unique_ptr<ToolsScreen> view;
};

TEST_F(ToolsTest, EachToolRunsOnTheApplianceAndWritesItsOutput) {
  logIn();
  open();
  const std::string rule = std::string(50, '-') + "\n";
  struct Case {
    Tool tool;
    std::function<void()> prepare;
    const char* path;
    std::string start;
    const char* output;
  };
  const Case cases[] = {
      {Tool::ping, [&] { view->targetEntry().set_text("  1.1.1.1 "); }, "/api/v1/diagnostics/ping",
       "Running ping (4 packets) against 1.1.1.1 from the firewall...\n", "PING 1.1.1.1"},
      {Tool::traceroute, [] {}, "/api/v1/diagnostics/traceroute",
       "Running traceroute (max 15 hops) against 1.1.1.1 from the firewall...\n",
       "traceroute to 1.1.1.1"},
      {Tool::nmap, [&] { view->nmapOption(4).set_active(true); }, "/api/v1/diagnostics/nmap",
       "Running nmap against 1.1.1.1 from the firewall...\n", "Nmap scan report for"},
      {Tool::dig,
       [&] {
         view->targetEntry().set_text("example.com");
         view->recordTypeChoice().set_active_id("MX");
         view->serverEntry().set_text("9.9.9.9");
       },
       "/api/v1/diagnostics/dig", "Running dig MX example.com @9.9.9.9 from the firewall...\n",
       "<<>> DiG"},
      {Tool::arp, [] {}, "/api/v1/diagnostics/arp",
       "Fetching the ARP/neighbor table from the firewall (ip neigh show)...\n", " lladdr "},
      {Tool::capture,
       [&] {
         view->filterEntry().set_text("port 53");
         view->packetChoice().set_active_id("50");
         view->secondsChoice().set_active_id("5");
       },
       "/api/v1/diagnostics/tcpdump",
       "Capturing packets on " + view->form().captureInterface + " from the firewall...\n",
       "listening on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.prepare();
    const int sent = agent.requestsTo("POST", c.path);
    const auto before = agent.timersArmed();
    ASSERT_TRUE(testing::click(view->runButton(c.tool)));
    // While it runs: its start text, every run button disabled, copying allowed.
    EXPECT_EQ(view->consoleText(), c.start + rule);
    for (Tool tool : kTools)
      EXPECT_FALSE(view->runButton(tool).get_sensitive());
    EXPECT_TRUE(view->copyButton().get_sensitive());
    EXPECT_FALSE(view->placeholderShown());
    // The agent holds the request for the tool's run time (the ARP table answers at once).
    ASSERT_TRUE(
        testing::runUntil([&] { return agent.timersArmed() > before || !view->running(); }));
    agent.advanceClock(std::chrono::minutes(10));
    ASSERT_TRUE(testing::runUntil([&] { return !view->running(); }));
    EXPECT_EQ(agent.requestsTo("POST", c.path), sent + 1);
    EXPECT_EQ(view->consoleText().find(c.start + rule), 0u);
    EXPECT_NE(view->consoleText().find(c.output), std::string::npos) << view->consoleText();
    EXPECT_TRUE(view->runButton(Tool::ping).get_sensitive());
  }
}

TEST_F(ToolsTest, AFailedRunEndsWithItsTextInTheConsole) {
  logIn();
  open();
  agent.run([](agent::Agent& a) {
    agent::Fault failing;
    failing.path = "/api/v1/diagnostics/ping";
    failing.status = 500;
    failing.count = 1;
    a.faults().add(failing);
  });
  ASSERT_TRUE(testing::click(view->runButton(Tool::ping)));
  ASSERT_TRUE(testing::runUntil([&] { return !view->running(); }));
  // The agent answered: its text, not "Ingen kontakt".
  EXPECT_EQ(view->consoleText(), "Running ping (4 packets) against 8.8.8.8 from the firewall...\n" +
                                     std::string(50, '-') + "\nInjected fault.");
  // The appliance's own complaint about a filter is the tool's output.
  view->filterEntry().set_text("port (");
  runToCompletion(Tool::capture);
  EXPECT_NE(view->consoleText().find("tcpdump: can't parse filter expression"), std::string::npos);
  // An unknown host is the tool's own answer too.
  view->targetEntry().set_text("nosuchhost.invalid");
  runToCompletion(Tool::ping);
  EXPECT_NE(view->consoleText().find("Name or service not known"), std::string::npos);
}

// The console lies below the tools' cards: a run brings it into view, so something
// visibly happens after "Run Ping".
TEST_F(ToolsTest, ARunBringsTheConsoleIntoView) {
  logIn();
  open();
  auto inView = [this] {
    int x = 0;
    int top = 0;
    // In the coordinates of the scrolled page, the viewport's child.
    Gtk::Widget* page = static_cast<Gtk::Bin*>(view->get_child())->get_child();
    if (!view->console().translate_coordinates(*page, 0, 0, x, top)) return false;
    auto adjustment = view->get_vadjustment();
    const double bottom = top + view->console().get_allocated_height();
    return top >= adjustment->get_value() &&
           bottom <= adjustment->get_value() + adjustment->get_page_size() + 0.5;
  };
  ASSERT_TRUE(testing::runUntil([&] { return view->get_vadjustment()->get_page_size() > 0; }));
  ASSERT_FALSE(inView());  // below the fold in a 700-pixel window
  ASSERT_EQ(view->get_vadjustment()->get_value(), 0);
  ASSERT_TRUE(testing::click(view->runButton(Tool::ping)));
  EXPECT_TRUE(testing::runUntil(inView));
}

TEST_F(ToolsTest, WhatCannotBeSentIsRefusedAndKept) {
  logIn();
  open();
  const int before = agent.requestsTo("POST", "/api/v1/diagnostics/ping");
  view->targetEntry().set_text("   ");
  view->run(Tool::ping);
  EXPECT_EQ(view->consoleText(), "");  // an empty target does nothing
  view->targetEntry().set_text("-oG /tmp/x 8.8.8.8");
  view->run(Tool::ping);
  EXPECT_EQ(view->consoleText(), "Not a valid host name or IP address: -oG /tmp/x 8.8.8.8\n");
  EXPECT_EQ(view->targetEntry().get_text(), "-oG /tmp/x 8.8.8.8");  // kept for mending
  view->targetEntry().set_text("8.8.8.8");
  view->serverEntry().set_text("1.1.1.1 +tcp");
  view->run(Tool::dig);
  EXPECT_EQ(view->consoleText(), "Not a valid DNS server: 1.1.1.1 +tcp\n");
  view->filterEntry().set_text("-w /tmp/dump");
  view->run(Tool::capture);
  EXPECT_EQ(view->consoleText().find("The capture filter cannot be sent"), 0u);
  EXPECT_FALSE(view->running());
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/diagnostics/ping"), before);
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/diagnostics/dig"), 0);
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/diagnostics/tcpdump"), 0);
}

TEST_F(ToolsTest, FormChoicesButtonsAndConsole) {
  logIn();
  open();
  EXPECT_EQ(view->targetEntry().get_text(), "8.8.8.8");
  EXPECT_TRUE(view->placeholderShown());
  EXPECT_FALSE(view->copyButton().get_sensitive());
  // The first interface of the document is chosen for the capture.
  const auto choices = captureInterfaces(&*provider->workingConfig());
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(view->form().captureInterface, choices.front().device);
  EXPECT_EQ(view->interfaceChoice().get_active_text(), choices.front().label);
  EXPECT_TRUE(view->runButton(Tool::capture).get_sensitive());
  // Quick picks fill the target.
  ASSERT_TRUE(testing::click(view->quickPick(2)));
  EXPECT_EQ(view->targetEntry().get_text(), "9.9.9.9");
  ASSERT_TRUE(testing::click(view->quickPick(3)));
  EXPECT_EQ(view->targetEntry().get_text(), ToolsScreen::kExampleHost);
  // No kind of scan, only fast timing: no nmap.
  view->nmapOption(4).set_active(true);
  view->nmapOption(0).set_active(false);
  EXPECT_FALSE(view->runButton(Tool::nmap).get_sensitive());
  view->nmapOption(3).set_active(true);
  EXPECT_TRUE(view->runButton(Tool::nmap).get_sensitive());

  runToCompletion(Tool::arp);
  EXPECT_TRUE(view->copyButton().get_sensitive());
  ASSERT_TRUE(testing::click(view->clearButton()));
  EXPECT_EQ(view->consoleText(), "");
  EXPECT_TRUE(view->placeholderShown());
  EXPECT_FALSE(view->copyButton().get_sensitive());
}

TEST_F(ToolsTest, ARunLeftBehindIsDroppedAndTheRestGoesOn) {
  logIn();
  open();
  const auto before = agent.timersArmed();
  ASSERT_TRUE(testing::click(view->runButton(Tool::nmap)));
  ASSERT_TRUE(testing::runUntil([&] { return agent.timersArmed() > before; }));
  window.reset();
  view.reset();  // leaving the view while the scan runs
  // The client goes on: another request is answered meanwhile.
  bool statusRead = false;
  Scope scope;
  scope.spawn([](ConfigProvider& p, bool& done) -> Task<void> {
    co_await p.refreshSystemStatus();
    done = true;
  }(*provider, statusRead));
  ASSERT_TRUE(testing::runUntil([&] { return statusRead; }));
  // Its answer arrives after the view is gone and is dropped.
  agent.advanceClock(std::chrono::minutes(10));
  testing::drainMainContext();
  EXPECT_TRUE(provider->isLoggedIn());
}

// A screen reader walking the view hears what each control does: the run buttons by their
// action, not their glyph, and the choices by their caption, not their value; in both
// languages.
TEST_F(ToolsTest, EveryControlIsNamedByWhatItDoes) {
  logIn();
  for (AppLanguage language : {AppLanguage::en, AppLanguage::sv}) {
    SCOPED_TRACE(languageName(language));
    currentLanguage = language;
    open();
    EXPECT_EQ(testing::badlyNamedControls(*view), std::vector<std::string>{});
    const struct {
      Gtk::Widget* control;
      const char* key;
    } named[] = {
        {&view->runButton(Tool::ping), "tools.kor_ping"},
        {&view->recordTypeChoice(), "tools.typ"},
        {&view->secondsChoice(), "tools.sekunder"},
    };
    for (const auto& c : named)
      EXPECT_EQ(testing::accessibleName(*c.control), text(c.key)) << c.key;
    window.reset();
    view.reset();
  }
  currentLanguage = AppLanguage::en;
}

}  // namespace
}  // namespace velmora
