// The services against the demo agent: the states as the agent reports them, a restart
// that succeeds, one that fails with the agent's text, the agent's own restart that ends
// the session, and the periodic poll that pauses while a restart runs.
#include "app/ui/views/services/services_screen.h"

#include <gtest/gtest.h>

#include "app/ui/widgets/notice.h"
#include "faults.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class ServicesTest : public ViewTest {
 protected:
  void open() {
    area = std::make_unique<NoticeArea>(timers);
    view = std::make_unique<ServicesScreen>(*provider, timers);
    area->add(*view);
    show(*area);
    ASSERT_TRUE(testing::runUntil([&] { return !view->services().empty(); }));
  }
  void answerRestart(const std::string& id) {
    view->askRestart(id);
    ASSERT_TRUE(view->restartDialog());
    view->restartDialog()->response(Gtk::RESPONSE_OK);
  }
  ~ServicesTest() override {
    window.reset();
    view.reset();
    area.reset();
  }
  std::unique_ptr<NoticeArea> area;
  std::unique_ptr<ServicesScreen> view;
};

TEST_F(ServicesTest, ListsTheAgentsServicesWithTheirStates) {
  logIn();
  open();
  EXPECT_EQ(view->services().front().id, "agent");
  EXPECT_EQ(view->badgeText("agent"), "Active (running)");
  const ServiceStatusModel* failed = nullptr;
  for (const ServiceStatusModel& s : view->services()) {
    if (s.active == "failed" && !failed) failed = &s;
  }
  ASSERT_TRUE(failed);  // the demo appliance starts with one failed service
  EXPECT_EQ(view->badgeText(failed->id), "Failed (failed)");
  ASSERT_TRUE(view->restartButton(failed->id));
  EXPECT_EQ(view->restartButton(failed->id)->get_accessible()->get_name(),
            itemActionName("Starta om", failed->name));
  const int before = agent.requestsTo("GET", "/api/v1/services/status");
  timers.advance(ServicesScreen::kPeriod);
  ASSERT_TRUE(testing::runUntil(
      [&] { return agent.requestsTo("GET", "/api/v1/services/status") > before; }));
}

TEST_F(ServicesTest, ARestartThatSucceedsAndOneThatFails) {
  logIn();
  open();
  view->askRestart("ssh");
  ASSERT_TRUE(view->restartDialog());
  view->restartDialog()->response(Gtk::RESPONSE_CANCEL);  // asked, not done
  EXPECT_FALSE(view->restarting());

  answerRestart("ssh");
  EXPECT_EQ(view->restarting(), std::optional<std::string>("ssh"));
  ASSERT_TRUE(view->restartButton("ssh"));
  EXPECT_FALSE(view->restartButton("ssh")->is_sensitive());
  const int polls = agent.requestsTo("GET", "/api/v1/services/status");
  timers.advance(ServicesScreen::kPeriod);  // paused while the restart runs
  EXPECT_EQ(agent.requestsTo("GET", "/api/v1/services/status"), polls);
  ASSERT_TRUE(testing::runUntil([&] { return !view->restarting() && !view->loading(); }));
  EXPECT_EQ(area->text(), "SSH server restarted.");
  EXPECT_EQ(area->color(), NoticeColor::info);
  EXPECT_GT(agent.requestsTo("GET", "/api/v1/services/status"), polls);  // polled at once
  EXPECT_EQ(view->badgeText("ssh"), "Starting... (start)");

  agent.run([](agent::Agent& a) {
    agent::Fault refused;
    refused.path = "/api/v1/services/restart";
    refused.status = 500;
    refused.body = "dns: unit failed to start";
    refused.count = 1;
    a.faults().add(refused);
  });
  answerRestart("dns");
  ASSERT_TRUE(testing::runUntil([&] { return !view->restarting() && !view->loading(); }));
  EXPECT_EQ(area->text(), "Failed: dns: unit failed to start");
  EXPECT_EQ(area->color(), NoticeColor::error);
}

TEST_F(ServicesTest, RestartingTheAgentEndsTheSession) {
  logIn();
  open();
  answerRestart("agent");
  EXPECT_NE(std::string(static_cast<Gtk::Label*>(
                            static_cast<Gtk::Box*>(view->restartButton("agent")->get_child())
                                ->get_children()
                                .back())
                            ->get_text()),
            "Starta om");
  ASSERT_TRUE(
      testing::runUntil([&] { return agent.requestsTo("POST", "/api/v1/services/restart") > 0; }));
  timers.advance(ServicesScreen::kAgentRestartGrace);
  EXPECT_EQ(area->text(), "The agent is restarting — log in again in a moment.");
  ASSERT_TRUE(testing::runUntil([&] { return !provider->isLoggedIn(); }));
}

TEST_F(ServicesTest, AFailedReadSaysSo) {
  logIn();
  agent.run([](agent::Agent& a) {
    agent::Fault failing;
    failing.path = "/api/v1/services/status";
    failing.status = 500;
    a.faults().add(failing);
  });
  area = std::make_unique<NoticeArea>(timers);
  view = std::make_unique<ServicesScreen>(*provider, timers);
  area->add(*view);
  show(*area);
  ASSERT_TRUE(testing::runUntil([&] { return !view->loading(); }));
  EXPECT_EQ(view->emptyText(), "Could not fetch service status.\nThe firewall answered: Injected fault.");
}

// The reverse: an agent that answers an empty list did answer.
TEST_F(ServicesTest, AnEmptyAnswerIsNoFailure) {
  logIn();
  agent.run([](agent::Agent& a) {
    agent::Fault none;
    none.path = "/api/v1/services/status";
    none.body = "[]";
    a.faults().add(none);
  });
  area = std::make_unique<NoticeArea>(timers);
  view = std::make_unique<ServicesScreen>(*provider, timers);
  area->add(*view);
  show(*area);
  ASSERT_TRUE(testing::runUntil([&] { return !view->loading() && !view->emptyText().empty(); }));
  EXPECT_EQ(view->emptyText(), "The firewall reports no services.");
}

// Once a restart ends, the failed state and the agent's degraded report are read again at
// once: the banners of the main screen do not wait for the next periodic read.
TEST_F(ServicesTest, ARestartThatEndsAFailureClearsItsBannersAtOnce) {
  logIn();
  open();
  std::string failedId;
  std::string failedName;
  for (const ServiceStatusModel& s : view->services()) {
    if (s.active == "failed") {
      failedId = s.id;
      failedName = s.name;
    }
  }
  ASSERT_FALSE(failedId.empty());
  EXPECT_EQ(provider->failedServices(), std::vector<std::string>{failedName});
  ASSERT_TRUE(provider->systemStatus());
  ASSERT_FALSE((*provider->systemStatus())["degraded_backends"].empty());

  answerRestart(failedId);
  ASSERT_TRUE(testing::runUntil([&] { return !view->restarting() && !view->loading(); }));
  ASSERT_TRUE(testing::runUntil([&] { return provider->failedServices().empty(); }));
  ASSERT_TRUE(provider->systemStatus());
  EXPECT_TRUE((*provider->systemStatus())["degraded_backends"].empty());
}

}  // namespace
}  // namespace velmora
