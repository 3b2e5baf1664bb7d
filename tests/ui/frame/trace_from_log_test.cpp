// "Trace this connection" in a firewall log row: the rule table opens with the row's
// connection traced and the deciding rule selected.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/core/analysis/rule_engine.h"
#include "app/core/i18n/localization.h"
#include "app/core/views/policies/rule_analysis_rules.h"
#include "app/ui/frame/main_screen.h"
#include "app/ui/views/firewall_log/connections_screen.h"
#include "app/ui/views/policies/policies_screen.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_session.h"

namespace velmora {
namespace {

using namespace velmora::testing;

struct TraceFromLogTest : ::testing::Test {
  TraceFromLogTest() { currentLanguage = AppLanguage::en; }
  ~TraceFromLogTest() override {
    screen.reset();
    drainMainContext();
    currentLanguage = AppLanguage::sv;
  }
  AgentSession session;
  Gtk::Window window;
  std::unique_ptr<MainScreen> screen;
};

TEST_F(TraceFromLogTest, ATraceFilledFromALogRowSelectsTheDecidingRule) {
  screen = std::make_unique<MainScreen>(session.provider(), session.timers);
  window.set_default_size(1400, 900);
  window.add(*screen);
  window.show_all();
  ASSERT_TRUE(click(*findByName<Gtk::Button>("Logging", screen.get())));
  auto* log = dynamic_cast<ConnectionsScreen*>(screen->view());
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(runUntilTrue([&] { return !log->rows().empty(); }));

  // A row that one of the document's own rules decides.
  const auto engine = analysis::RuleEngine::build(*session.provider().workingConfig());
  std::optional<std::size_t> chosen;
  analysis::TraceResult expected;
  for (std::size_t i = 0; i < log->rows().size() && !chosen; ++i) {
    const auto r = engine->trace(traceConnectionOf(*log->rows()[i].entry));
    if (r.kind == analysis::RuleKind::policy && r.verdict != analysis::Verdict::undecided) {
      chosen = i;
      expected = r;
    }
  }
  ASSERT_TRUE(chosen) << "no log row decided by a rule of the document";
  const std::string source = log->rows()[*chosen].entry->srcIp;

  // The row's menu offers the trace.
  Gtk::Menu* menu = log->openCellMenu(*chosen, LogColumn::source);
  ASSERT_NE(menu, nullptr);
  Gtk::MenuItem* item = nullptr;
  for (Gtk::Widget* child : menu->get_children()) {
    if (auto* m = dynamic_cast<Gtk::MenuItem*>(child); m && m->get_label() == "Trace this connection")
      item = m;
  }
  ASSERT_NE(item, nullptr);
  item->activate();

  ASSERT_TRUE(runUntilTrue([&] { return screen->viewKind() == DestinationView::policies; }));
  auto* rules = dynamic_cast<PoliciesScreen*>(screen->view());
  ASSERT_NE(rules, nullptr);
  TracePanel& panel = rules->tracePanel();
  EXPECT_TRUE(panel.get_visible());
  EXPECT_EQ(panel.sourceField().get_text(), source);
  ASSERT_TRUE(runUntilTrue([&] { return panel.result().has_value(); }));
  EXPECT_EQ(panel.result()->ruleName, expected.ruleName);
  const auto selected = rules->table().get_selection()->get_selected_rows();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected.front().to_string(), std::to_string(expected.index));
  EXPECT_NE(rules->rowTexts(static_cast<int>(expected.index))[2].find(expected.ruleName), std::string::npos);
}

}  // namespace
}  // namespace velmora
