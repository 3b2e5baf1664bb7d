// APPLY checks the management connection first: a candidate that stops it is not sent
// until the user has chosen to go back or to apply anyway.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "agent.h"
#include "app/core/frame/management_connection.h"
#include "config_store.h"
#include "app/core/i18n/localization.h"
#include "app/ui/frame/change_bar.h"
#include "app/ui/frame/main_screen.h"
#include "app/ui/frame/pending_changes_dialog.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_session.h"

namespace velmora {
namespace {

using namespace velmora::testing;
using Form = ChangeBar::Form;

struct LockOutTest : ::testing::Test {
  LockOutTest() { currentLanguage = AppLanguage::en; }
  ~LockOutTest() override {
    screen.reset();
    drainMainContext();
    currentLanguage = AppLanguage::sv;
  }
  void open() {
    screen = std::make_unique<MainScreen>(session.provider(), session.timers);
    window.set_default_size(1200, 800);
    window.add(*screen);
    window.show_all();
    ASSERT_TRUE(runUntilTrue([&] { return screen->get_allocated_width() == 1200; }));
  }
  // The running document with a first rule that drops what reaches the agent's port.
  ConfigModel closingTheAgentsPort() {
    const ConfigModel running = *session.provider().runningConfig();
    const auto endpoint = agentEndpointOf(session.provider().api.baseUrl);
    EXPECT_TRUE(endpoint);
    PolicyModel close{.id = "pol_close",
                      .name = "Close the API",
                      .service = "tcp:" + std::to_string(endpoint ? endpoint->port : 0),
                      .action = "drop",
                      .local = true};
    return running.copyWith({.policies = running.policies.insert(0, close)});
  }
  bool agentRunsTheClosingRule() {
    bool found = false;
    session.agent().run([&found](agent::Agent& a) {
      for (const auto& p : a.config().running().value("policies", nlohmann::json::array()))
        found = found || p.value("id", "") == "pol_close";
    });
    return found;
  }

  AgentSession session;
  Gtk::Window window;
  std::unique_ptr<MainScreen> screen;
};

TEST_F(LockOutTest, ACandidateThatDropsTheManagementConnectionAsksAndSendsNothingUntilAnswered) {
  session.storeCandidate(closingTheAgentsPort());
  open();
  ChangeBar& bar = screen->changeBar();
  ASSERT_EQ(bar.form(), Form::unapplied);

  ASSERT_TRUE(click(bar.applyButton()));
  Gtk::Window* question = waitForWindow("This apply would lock you out");
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->get_modal());
  // The question names the rule that would cut the connection off.
  ASSERT_NE(bar.lockOutQuestion(), nullptr);
  std::string body;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& w) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&w)) body += label->get_text() + "\n";
    if (auto* box = dynamic_cast<Gtk::Container*>(&w)) {
      for (Gtk::Widget* inner : box->get_children())
        collect(*inner);
    }
  };
  collect(*bar.lockOutQuestion());
  EXPECT_NE(body.find("Dropped by \u201CClose the API\u201D"), std::string::npos) << body;
  // Nothing is sent while the question is open.
  drainMainContext();
  EXPECT_EQ(session.provider().applyStatus(), ApplyStatus::idle);
  EXPECT_FALSE(agentRunsTheClosingRule());

  // Going back sends nothing.
  ASSERT_TRUE(click(*findByName<Gtk::Button>("Go back", question)));
  ASSERT_TRUE(runUntilTrue([&] { return findWindow("This apply would lock you out") == nullptr; }));
  drainMainContext();
  EXPECT_EQ(bar.form(), Form::unapplied);
  EXPECT_EQ(session.provider().applyStatus(), ApplyStatus::idle);
  EXPECT_FALSE(agentRunsTheClosingRule());

  // Applying anyway applies.
  ASSERT_TRUE(click(bar.applyButton()));
  question = waitForWindow("This apply would lock you out");
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(click(*findByName<Gtk::Button>("Apply anyway", question)));
  ASSERT_TRUE(runUntilTrue([&] { return bar.form() == Form::countdown; }));
  EXPECT_EQ(session.provider().applyStatus(), ApplyStatus::unconfirmed);
  EXPECT_TRUE(agentRunsTheClosingRule());
}

TEST_F(LockOutTest, TheReviewSaysWhetherTheManagementConnectionStaysOpen) {
  session.storeCandidate(closingTheAgentsPort());
  open();
  ASSERT_TRUE(click(screen->changeBar().showChangesButton()));
  Gtk::Window* review = waitForWindow("Changes that will be applied");
  ASSERT_NE(review, nullptr);
  auto* dialog = dynamic_cast<PendingChangesDialog*>(review);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->accessText(),
            "Applying would cut off your management connection from 127.0.0.1: Dropped by "
            "\u201CClose the API\u201D");
  EXPECT_TRUE(dialog->get_content_area()->get_children().size() > 1);
  dialog->response(Gtk::RESPONSE_CLOSE);
  ASSERT_TRUE(runUntilTrue([&] { return findWindow("Changes that will be applied") == nullptr; }));
  // Nothing was applied by looking.
  EXPECT_EQ(session.provider().applyStatus(), ApplyStatus::idle);
}

TEST_F(LockOutTest, ACandidateThatKeepsTheConnectionAppliesWithoutAQuestion) {
  const ConfigModel running = *session.provider().runningConfig();
  session.storeCandidate(running.copyWith(
      {.settings = share(running.settings->copyWith({.timezone = "UTC"}))}));
  open();
  ASSERT_TRUE(click(screen->changeBar().applyButton()));
  ASSERT_TRUE(runUntilTrue([&] { return screen->changeBar().form() == Form::countdown; }));
  EXPECT_EQ(findWindow("This apply would lock you out"), nullptr);
}

}  // namespace
}  // namespace velmora
