// The dashboard's polling on virtual time: bandwidth every second, the status every three,
// rates on the cards from the second poll, and nothing after the view is closed.
#include "app/ui/views/dashboard/dashboard_screen.h"

#include <array>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

Task<std::vector<nlohmann::json>> answerWith(std::vector<nlohmann::json> answer) {
  co_return answer;
}

// Where `widget` lies within `view`: x, y and width.
std::array<int, 3> placeIn(Gtk::Widget& view, Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(view, 0, 0, x, y);
  return {x, y, widget.get_allocated_width()};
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
  logIn();
  const std::string wan = "if_1714550400101";  // eth0 in the agent's document
  next = {sample("eth0", 1000, 5000)};
  auto screen = open();
  EXPECT_EQ(polls, 1);  // at once
  EXPECT_EQ(screen->histories().size(), provider->workingConfig()->interfaces.size());
  EXPECT_EQ(screen->badgeTexts(wan),
            std::make_pair(Glib::ustring("IN: 0.0 KB/s"), Glib::ustring("UT: 0.0 KB/s")));
  next = {sample("eth0", 1512, 100)};
  timers.advance(DashboardScreen::kBandwidthPeriod);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(screen->badgeTexts(wan),
            std::make_pair(Glib::ustring("IN: 0.5 KB/s"), Glib::ustring("UT: 0.0 KB/s")));
  EXPECT_EQ(screen->badgeTexts("if_1714550400105").first, "IN: —");  // no sample for it
  next = {};
  timers.advance(DashboardScreen::kBandwidthPeriod);
  EXPECT_EQ(screen->badgeTexts(wan).first, "IN: —");  // no data, no invented rate
  EXPECT_EQ(screen->histories().at(wan).rxHistory.back(), 0.0);
}

// Without a document no interface is invented: the view says that nothing could be read.
TEST_F(DashboardScreenTest, NoConfigurationShowsAnEmptyStateInsteadOfInventedGraphs) {
  next = {sample("ens18", 1000, 5000)};
  auto screen = open();
  EXPECT_TRUE(screen->histories().empty());
  EXPECT_TRUE(testing::isShown(screen->noConfigurationText()));
  EXPECT_EQ(screen->noConfigurationText().get_text(),
            "No configuration could be read from the firewall.");
  EXPECT_FALSE(screen->interfaceCardFlow().get_visible());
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

// Each system card's icon sits on a square tinted in the card's colour.
TEST_F(DashboardScreenTest, SystemCardIconsSitOnSquaresTintedInTheCardColour) {
  logIn();
  auto screen = open();
  auto tint = [&](int card) {
    Gtk::Widget& tile = screen->systemCardIconTile(card);
    return tile.get_style_context()->get_background_color(tile.get_state_flags()).to_string();
  };
  auto expected = [](Color color) {
    Gdk::RGBA rgba;
    rgba.set(color.withAlpha(0.15).css());
    return rgba.to_string();
  };
  EXPECT_EQ(tint(0), expected(AppColors::accent()));
  EXPECT_EQ(tint(1), expected(AppColors::ok()));
  EXPECT_EQ(tint(2), expected(AppColors::warn()));
  EXPECT_EQ(tint(3), expected(AppColors::info()));
}

TEST_F(DashboardScreenTest, SystemCardsShareOneRowAndInterfaceCardsAre2Point2To1) {
  logIn();  // long texts on the cards ("up 2 days, 3 hours, ...")
  next = {sample("eth0", 1000, 5000)};
  auto screen = open();  // 1000 pixels wide
  const auto first = placeIn(*screen, screen->systemCard(0));
  for (int i = 1; i < 5; ++i) {
    const auto card = placeIn(*screen, screen->systemCard(i));
    EXPECT_EQ(card[1], first[1]) << i;
    EXPECT_NEAR(card[2], first[2], 1) << i;
    EXPECT_GT(card[0], placeIn(*screen, screen->systemCard(i - 1))[0]) << i;
  }
  Gtk::Widget& wan = screen->interfaceCard(screen->histories().keys().front());
  EXPECT_NEAR(wan.get_allocated_width() / 2.2, wan.get_allocated_height(), 1.0);
}

TEST_F(DashboardScreenTest, SystemCardsGoTwoPerLineWhereThreeDoNotFit) {
  CardFlow flow(DashboardScreen::kMinSystemCardWidth, 5);
  Gtk::Box cards[5];
  for (Gtk::Box& card : cards) {
    card.set_size_request(90, 40);
    flow.add(card);
  }
  Gtk::Window narrow;
  narrow.set_default_size(420, 300);
  narrow.add(flow);
  narrow.show_all();
  testing::drainMainContext();
  ASSERT_EQ(flow.get_allocated_width(), 420);
  std::array<std::array<int, 3>, 5> at{};
  for (int i = 0; i < 5; ++i)
    at[i] = placeIn(flow, *cards[i].get_parent());  // the flow's child around the card
  EXPECT_EQ(at[0][1], at[1][1]);
  EXPECT_EQ(at[2][1], at[3][1]);
  EXPECT_GT(at[2][1], at[0][1]);
  EXPECT_GT(at[4][1], at[2][1]);
  EXPECT_EQ(at[0][2], 205);  // (420 - 10) / 2
  EXPECT_EQ(at[1][0], 215);
}

}  // namespace
}  // namespace velmora
