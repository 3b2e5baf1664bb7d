// The dashboard's polling on virtual time: bandwidth every second, the status every three,
// rates on the cards from the second poll, and nothing after the view is closed.
#include "app/screens/dashboard_screen.h"

#include <gtest/gtest.h>

#include "tests/views_gui/view_fixture.h"

namespace velmora {
namespace {

Task<std::vector<nlohmann::json>> answerWith(std::vector<nlohmann::json> answer) {
  co_return answer;
}

nlohmann::json sample(const char* device, std::int64_t rx, std::int64_t tx) {
  return {{"device", device}, {"rx_bytes", rx}, {"tx_bytes", tx}};
}

class DashboardScreenTest : public ViewTest {
 protected:
  std::unique_ptr<DashboardScreen> open() {
    auto screen = std::make_unique<DashboardScreen>(*provider, timers, [this] {
      ++polls;
      return answerWith(next);
    });
    show(*screen);
    return screen;
  }
  std::vector<nlohmann::json> next;
  int polls = 0;
};

TEST_F(DashboardScreenTest, RatesAppearFromTheSecondPoll) {
  next = {sample("ens18", 1000, 5000)};
  auto screen = open();
  EXPECT_EQ(polls, 1);                        // at once
  EXPECT_EQ(screen->histories().size(), 4u);  // the stand-ins without a document
  EXPECT_EQ(screen->badgeTexts("ens18"),
            std::make_pair(Glib::ustring("IN: 0.0 KB/s"), Glib::ustring("UT: 0.0 KB/s")));
  next = {sample("ens18", 1512, 100)};
  timers.advance(DashboardScreen::kBandwidthPeriod);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(screen->badgeTexts("ens18"),
            std::make_pair(Glib::ustring("IN: 0.5 KB/s"), Glib::ustring("UT: 0.0 KB/s")));
  EXPECT_EQ(screen->badgeTexts("ens19").first, "IN: —");  // no sample for it
  next = {};
  timers.advance(DashboardScreen::kBandwidthPeriod);
  EXPECT_EQ(screen->badgeTexts("ens18").first, "IN: —");  // no data, no invented rate
  EXPECT_EQ(screen->histories().at("ens18").rxHistory.back(), 0.0);
}

TEST_F(DashboardScreenTest, StatusCardsFollowTheProviderAndPollsStopWithTheView) {
  logIn();
  auto screen = open();
  const auto [host, version] = screen->systemCardTexts(0);
  EXPECT_NE(host, "—");  // the agent's status
  EXPECT_EQ(version.find("Ver: "), 0u);
  int notified = 0;
  Subscription counting = provider->changes().subscribe([&] { ++notified; });
  timers.advance(DashboardScreen::kStatusPeriod);  // the status is read again
  ASSERT_TRUE(testing::runUntil([&] { return notified > 0; }));
  screen.reset();
  window.reset();
  EXPECT_EQ(timers.pending(), 0u);
  const int before = polls;
  timers.advance(Millis(10000));
  EXPECT_EQ(polls, before);
}

}  // namespace
}  // namespace velmora
