// The rule table against the demo agent: its rows and built-in rules, hit counters, and
// each action ending in the candidate the agent holds.
#include "app/ui/views/policies/policies_screen.h"

#include <gtest/gtest.h>

#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class PoliciesScreenTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<PoliciesScreen>(*provider, timers);
    show(*screen);
    ASSERT_TRUE(
        testing::runUntil([this] { return screen->countsLoaded() && screen->implicitLoaded(); }));
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  const ImmutableList<PolicyModel>& policies() const { return provider->workingConfig()->policies; }
  std::size_t indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < policies().size(); ++i) {
      if (policies()[i].name == name) return i;
    }
    ADD_FAILURE() << name;
    return 0;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const PolicyModel& p : policies())
      out.push_back(p.id);
    return out;
  }
  // Answers the open question and waits for a store when one follows.
  void answer(int response) {
    ASSERT_TRUE(screen->questionDialog());
    screen->questionDialog()->response(response);
    testing::drainMainContext();
    waitForStore();
  }
  std::unique_ptr<PoliciesScreen> screen;
};

TEST_F(PoliciesScreenTest, RowsCellsAndTheBuiltInRulesAfterThePolicies) {
  const int count = static_cast<int>(policies().size());
  ASSERT_GT(count, 0);
  EXPECT_EQ(screen->rowKind(0), RuleRowKind::policy);
  EXPECT_EQ(screen->rowKind(count - 1), RuleRowKind::policy);
  const int rows = screen->rowCount();
  // The agent reports automatic rules: a header, the rules, then deny-all last.
  if (!screen->implicitRules().empty()) {
    EXPECT_EQ(screen->rowKind(count), RuleRowKind::implicitHeader);
    EXPECT_EQ(rows, count + 1 + static_cast<int>(screen->implicitRules().size()) + 1);
  } else {
    EXPECT_EQ(rows, count + 2);  // WAN deny and deny all
  }
  EXPECT_EQ(screen->rowKind(rows - 1), RuleRowKind::builtIn);
  EXPECT_EQ(screen->rowTexts(rows - 1)[2], "Deny all other traffic (default)");

  const auto forward = screen->rowTexts(static_cast<int>(indexOf("Mail server port forward")));
  const PolicyModel& mail = policies()[indexOf("Mail server port forward")];
  ASSERT_TRUE(mail.nat);
  EXPECT_EQ(forward[1].substr(forward[1].size() - 4), "DNAT");
  EXPECT_EQ(forward[5], mail.nat->internalIp + ":" + std::to_string(mail.nat->internalPort));
  EXPECT_EQ(forward[6], "tcp:" + std::to_string(mail.nat->externalPort));
  const auto first = screen->rowTexts(0);
  EXPECT_EQ(first[0].substr(first[0].size() - 2), " 1");
  EXPECT_EQ(first[4], "LAN, Admin workstations");
  EXPECT_EQ(first[5], "SELF");  // a local rule
  EXPECT_EQ(first[6], "TCP:8443");
  EXPECT_FALSE(screen->hitCounts().empty());
}

TEST_F(PoliciesScreenTest, TheNameColumnTakesTheFreeWidthNotTheActions) {
  // A window wider than the columns' widths together: names and their badges get the rest.
  window->resize(1500, 700);
  ASSERT_TRUE(testing::runUntil([this] { return screen->table().get_allocated_width() > 1300; }));
  Gtk::TreeViewColumn* name = screen->table().get_column(2);
  Gtk::TreeViewColumn* actions = screen->table().get_column(7);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(actions, nullptr);
  EXPECT_GT(name->get_width(), kRuleColumnWidths[2] + kRuleColumnHandleWidth + 100);
  EXPECT_LE(actions->get_width(), kRuleColumnWidths[7] + kRuleColumnHandleWidth);
}

TEST_F(PoliciesScreenTest, MovesStoreTheNewOrderAndKeepPriorities) {
  const auto before = ids();
  const std::int64_t priority = policies()[0].priority;
  screen->moveRule(0, 2);
  waitForStore();
  auto expected = before;
  std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 3);
  EXPECT_EQ(ids(), expected);
  EXPECT_EQ(policies()[2].priority, priority);
  EXPECT_EQ(screen->table().get_selection()->count_selected_rows(), 1);  // the moved rule
  // The candidate the agent holds has the new order.
  const auto candidate = testing::blockOn(provider->api.getCandidateConfig());
  ASSERT_TRUE(candidate);
  ASSERT_EQ(candidate->policies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(candidate->policies[i].id, expected[i]);
  screen->moveRule(2, 0);
  waitForStore();
  EXPECT_EQ(ids(), before);
}

TEST_F(PoliciesScreenTest, SwitchProtectedCriticalAndPlainRules) {
  // Protected and enabled: the notice, nothing stored.
  screen->setRuleEnabled(0, false);
  ASSERT_TRUE(screen->questionDialog());
  EXPECT_EQ(screen->questionDialog()->get_title(), "Protected policy");
  screen->questionDialog()->response(Gtk::RESPONSE_OK);
  EXPECT_TRUE(policies()[0].enabled);

  // Critical: asked; cancel keeps it, yes disables it.
  const std::size_t ssh = indexOf("SSH to the firewall from admin workstations");
  screen->setRuleEnabled(ssh, false);
  EXPECT_EQ(screen->questionDialog()->get_title(), "Are you sure?");
  answer(Gtk::RESPONSE_CANCEL);
  EXPECT_TRUE(policies()[ssh].enabled);
  screen->setRuleEnabled(ssh, false);
  answer(Gtk::RESPONSE_OK);
  EXPECT_FALSE(policies()[ssh].enabled);

  // A disabled plain rule is enabled without a question.
  const std::size_t print = indexOf("Guests may print");
  ASSERT_FALSE(policies()[print].enabled);
  screen->setRuleEnabled(print, true);
  waitForStore();
  EXPECT_TRUE(policies()[print].enabled);
}

TEST_F(PoliciesScreenTest, DeleteAsksThenRemovesTheSameRule) {
  const std::size_t count = policies().size();
  screen->deleteRule(0);  // protected
  EXPECT_EQ(screen->questionDialog()->get_title(), "Protected policy");
  screen->questionDialog()->response(Gtk::RESPONSE_OK);
  EXPECT_EQ(policies().size(), count);

  const std::size_t legacy = indexOf("Legacy FTP to the NAS");
  const std::string id = policies()[legacy].id;
  screen->deleteRule(legacy);
  EXPECT_EQ(screen->questionDialog()->get_title(), "Delete the rule?");
  answer(Gtk::RESPONSE_OK);
  ASSERT_EQ(policies().size(), count - 1);
  const auto after = ids();
  EXPECT_EQ(std::find(after.begin(), after.end(), id), after.end());
  // The candidate on the agent holds the list without it.
  auto candidate = testing::blockOn(provider->api.getCandidateConfig());
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate->policies.size(), count - 1);
}

TEST_F(PoliciesScreenTest, ContentsDialogOfAGroupAndRefreshingCounters) {
  std::string group;
  for (const ObjectModel& o : provider->workingConfig()->objects) {
    if (o.type == "group") group = o.id;
  }
  ASSERT_FALSE(group.empty());
  screen->showObjectContents(group);
  ASSERT_TRUE(screen->contentsDialog());
  EXPECT_TRUE(screen->contentsDialog()->get_visible());
  screen->contentsDialog()->response(Gtk::RESPONSE_OK);
  EXPECT_FALSE(screen->contentsDialog()->get_visible());
  screen->refreshHitCounts();
  ASSERT_TRUE(testing::runUntil([this] { return screen->countsLoaded(); }));
}

}  // namespace
}  // namespace velmora
