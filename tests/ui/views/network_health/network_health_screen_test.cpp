// Network health against the demo agent and with scripted snapshots: the first snapshot
// without increases, the second with them, the unsupported and the failure notices, a
// failed poll that keeps the data, and no poll after the view is closed.
#include "app/ui/views/network_health/network_health_screen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

Task<NetworkHealthResult> answerWith(NetworkHealthResult answer) {
  co_return answer;
}

class NetworkHealthTest : public ViewTest {};

TEST_F(NetworkHealthTest, TheAgentsSnapshotsFirstWithoutThenWithIncreases) {
  logIn();
  NetworkHealthScreen view(*provider, timers);
  show(view);
  ASSERT_TRUE(testing::runUntil([&] { return view.snapshots().current.has_value(); }));
  // Without a previous snapshot only states (not increases) can be problems.
  const auto problems = healthProblems(*view.snapshots().current, nullptr);
  ASSERT_FALSE(view.summaryTexts().empty());
  EXPECT_EQ(view.summaryTexts().front(),
            problems.empty() ? "No known problems. Increases are shown from the next refresh."
                             : problems.front().text);
  EXPECT_EQ(view.sinceBootText().find("Counters since boot "), 0u);
  bool dashes = false;
  for (const std::string& cell : view.cellTexts())
    dashes = dashes || cell.find("Errors: –") == 0;
  EXPECT_TRUE(dashes);
  agent.advanceClock(std::chrono::seconds(10));
  timers.advance(NetworkHealthScreen::kPeriod);
  ASSERT_TRUE(testing::runUntil([&] { return view.snapshots().previous.has_value(); }));
  bool increases = false;
  for (const std::string& cell : view.cellTexts())
    increases = increases || cell.find("Errors: +") == 0;
  EXPECT_TRUE(increases);
}

TEST_F(NetworkHealthTest, UnsupportedFailedAndAFailedPollAfterData) {
  logIn();
  std::vector<NetworkHealthResult> answers = {
      {.data = std::nullopt, .unsupported = true},
      {},  // failed
      {.data = nlohmann::json{{"uptime_seconds", 60}, {"interfaces", nlohmann::json::array()}}},
      {},  // failed again: the data stays
  };
  std::size_t next = 0;
  NetworkHealthScreen view(*provider, timers, [&] { return answerWith(answers.at(next++)); });
  show(view);
  EXPECT_EQ(
      view.noticeText(),
      "The firewall agent is too old for network health. Update it under Settings → Updates.");
  timers.advance(NetworkHealthScreen::kPeriod);
  EXPECT_EQ(view.noticeText(), "Could not fetch network health from the firewall.");
  view.refreshButton().clicked();
  EXPECT_EQ(view.noticeText(), "");
  EXPECT_EQ(view.sinceBootText().find("Counters since boot 1m ago."), 0u);
  timers.advance(NetworkHealthScreen::kPeriod);
  EXPECT_TRUE(view.failed());
  EXPECT_EQ(view.noticeText(), "");
  EXPECT_TRUE(view.snapshots().current.has_value());
  EXPECT_EQ(next, 4u);
}

TEST_F(NetworkHealthTest, NothingIsAskedWhileLoggedOutOrAfterClosing) {
  int calls = 0;
  auto view = std::make_unique<NetworkHealthScreen>(*provider, timers, [&] {
    ++calls;
    return answerWith({});
  });
  show(*view);
  EXPECT_EQ(calls, 0);  // not logged in
  window.reset();
  view.reset();
  EXPECT_EQ(timers.pending(), 0u);
}

}  // namespace
}  // namespace velmora
