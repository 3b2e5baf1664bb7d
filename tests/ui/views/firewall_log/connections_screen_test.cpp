// The firewall log view against the demo agent (the table fills, a cell menu's term
// filters the rows, the settings survive a new view) and on a scripted log with virtual
// time (polling, pause, the busy guard, failures, columns, the folding filter panel).
#include "app/ui/views/firewall_log/connections_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>

#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using Answer = std::optional<FirewallLogResult>;

FirewallLogModel entry(std::string ts, std::string src, std::string dst, std::string action,
                       std::string policy) {
  FirewallLogModel e;
  e.timestamp = std::move(ts);
  e.srcIp = std::move(src);
  e.dstIp = std::move(dst);
  e.action = std::move(action);
  e.policyName = std::move(policy);
  e.protocol = "udp";
  e.dstPort = 53;
  e.srcPort = 40000;
  e.chain = "forward";
  return e;
}

// The items of a menu under the heading `target`: their labels.
Gtk::MenuItem* itemUnder(Gtk::Menu& menu, const Glib::ustring& target, const Glib::ustring& label) {
  bool inTarget = false;
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (!item) continue;
    if (!item->get_sensitive()) {  // a heading
      auto* heading = dynamic_cast<Gtk::Label*>(item->get_child());
      inTarget = heading && heading->get_text() == target;
      continue;
    }
    if (inTarget && item->get_label() == label) return item;
  }
  return nullptr;
}

class ConnectionsScreenTest : public ViewTest {
 protected:
  // A view on the scripted log: each poll waits until the test answers it.
  std::unique_ptr<ConnectionsScreen> openScripted() {
    auto screen = std::make_unique<ConnectionsScreen>(
        *provider, timers, [this](const std::string& window) -> Task<Answer> {
          windows.push_back(window);
          auto waiting = awaitCallback<Answer>([this](Resolver<Answer> r) { pending = r; });
          Answer answer = co_await waiting;
          co_return answer;
        });
    show(*screen);
    return screen;
  }
  void answer(Answer value) {
    ASSERT_TRUE(pending);
    auto resolve = *std::exchange(pending, std::nullopt);
    resolve(std::move(value));
    testing::drainMainContext();
  }
  std::unique_ptr<ConnectionsScreen> openOnAgent() {
    auto screen = std::make_unique<ConnectionsScreen>(*provider, timers);
    show(*screen);
    EXPECT_TRUE(testing::runUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
    return screen;
  }
  FirewallLogResult sample() {
    return {{entry("2024-05-01T10:00:01", "10.0.0.5", "1.1.1.1", "accept", "Allow DNS"),
             entry("2024-05-01T10:00:03", "203.0.113.9", "10.0.0.5", "drop", "DefaultDeny"),
             entry("2024-05-01T10:00:02", "10.0.0.7", "9.9.9.9", "accept", "Say \"hi\"")},
            false};
  }
  std::vector<std::string> windows;
  std::optional<Resolver<Answer>> pending;
};

TEST_F(ConnectionsScreenTest, TheTableFillsFromTheAgentAndACellTermFiltersTheRows) {
  logIn();
  auto screen = openOnAgent();
  const std::size_t all = screen->rows().size();
  EXPECT_EQ(screen->table().get_model()->children().size(), all);
  EXPECT_EQ(screen->rowCountText(), std::to_string(all) + " rows");
  EXPECT_EQ(screen->emptyText(), "");
  for (std::size_t i = 1; i < all; ++i) {
    EXPECT_GE(screen->rows()[i - 1].entry->timestamp, screen->rows()[i].entry->timestamp);
  }

  // Exclude the first row's source address.
  const std::string address = screen->rows().front().entry->srcIp;
  Gtk::Menu* menu = screen->openCellMenu(0, LogColumn::source);
  ASSERT_NE(menu, nullptr);
  Gtk::MenuItem* exclude = itemUnder(*menu, address, "Exclude");
  ASSERT_NE(exclude, nullptr);
  exclude->activate();
  EXPECT_EQ(screen->expressionEntry().get_text(), "not ip:" + address);
  EXPECT_FALSE(screen->filterError());
  ASSERT_LT(screen->rows().size(), all);
  for (const TrafficRow& row : screen->rows()) {
    EXPECT_NE(row.entry->srcIp, address);
    EXPECT_NE(row.entry->dstIp, address);
  }
  EXPECT_EQ(screen->table().get_model()->children().size(), screen->rows().size());
  EXPECT_EQ(LogFilterPrefs::load(prefs).expression, "not ip:" + address);  // saved
}

TEST_F(ConnectionsScreenTest, AnExclusionAfterAnOrAppliesToBothAlternatives) {
  logIn();
  auto screen = openOnAgent();
  screen->expressionEntry().set_text("action:accept or action:deny");
  const std::size_t all = screen->rows().size();
  const std::string rule = screen->rows().front().entry->policyName;
  ASSERT_FALSE(rule.empty());
  Gtk::Menu* menu = screen->openCellMenu(0, LogColumn::rule);
  ASSERT_NE(menu, nullptr);
  itemUnder(*menu, rule, "Exclude")->activate();
  EXPECT_EQ(screen->expressionEntry().get_text(),
            "(action:accept or action:deny) and not " + filterTerm("rule", rule));
  EXPECT_LT(screen->rows().size(), all);
  for (const TrafficRow& row : screen->rows())
    EXPECT_NE(row.entry->policyName, rule);
}

TEST_F(ConnectionsScreenTest, SettingsSurviveANewViewButPauseAndWidthsDoNot) {
  auto screen = openScripted();
  screen->expressionEntry().set_text("proto:udp");
  screen->ipEntry().set_text("10.0");
  screen->macEntry().set_text("aa:");
  screen->nameEntry().set_text("dns");
  screen->fromToChoice().set_active_id("FROM");
  screen->directionChoice().set_active_id("OUT");
  screen->actionChoice().set_active_id("ACCEPT");
  screen->ipVersionChoice().set_active_id("ALL");
  screen->windowChoice().set_active_id("6h");
  screen->setHideDefaultDeny(true);
  screen->setPaused(true);
  screen->setColumnWidth(LogColumn::rule, 300);
  const LogFilterPrefs saved = screen->settings();
  screen.reset();
  window.reset();

  screen = openScripted();
  EXPECT_EQ(screen->settings(), saved);
  EXPECT_EQ(screen->expressionEntry().get_text(), "proto:udp");
  EXPECT_EQ(screen->ipEntry().get_text(), "10.0");
  EXPECT_EQ(screen->macEntry().get_text(), "aa:");
  EXPECT_EQ(screen->nameEntry().get_text(), "dns");
  EXPECT_EQ(screen->fromToChoice().get_active_id(), "FROM");
  EXPECT_EQ(screen->directionChoice().get_active_id(), "OUT");
  EXPECT_EQ(screen->actionChoice().get_active_id(), "ACCEPT");
  EXPECT_EQ(screen->ipVersionChoice().get_active_id(), "ALL");
  EXPECT_EQ(screen->windowChoice().get_active_id(), "6h");
  EXPECT_EQ(screen->windowChoice().get_active_text(), "Time window: 6 timmar");
  EXPECT_EQ(windows.back(), "6h");  // the first poll asks for the saved window
  EXPECT_FALSE(screen->paused());
  EXPECT_EQ(screen->column(LogColumn::rule).get_fixed_width(), 170);

  // Clearing keeps the window and the DefaultDeny switch.
  screen->clearFilter();
  EXPECT_EQ(LogFilterPrefs::load(prefs), (LogFilterPrefs{.window = "6h", .hideDefaultDeny = true}));
  EXPECT_EQ(screen->expressionEntry().get_text(), "");
  EXPECT_EQ(screen->ipVersionChoice().get_active_id(), "IPV4");
}

TEST_F(ConnectionsScreenTest, PollsEveryFourSecondsUnlessPausedAndNeverTwiceAtOnce) {
  auto screen = openScripted();
  EXPECT_EQ(windows.size(), 1u);  // at once, with the default window
  EXPECT_EQ(windows.back(), "15m");
  EXPECT_TRUE(screen->loading());
  screen->refreshNow();  // a request is on its way: nothing
  timers.advance(ConnectionsScreen::kPollPeriod);
  EXPECT_EQ(windows.size(), 1u);
  answer(sample());
  EXPECT_FALSE(screen->loading());
  EXPECT_EQ(screen->rowCountText(), "3 rows");

  timers.advance(ConnectionsScreen::kPollPeriod);
  EXPECT_EQ(windows.size(), 2u);
  answer(sample());
  screen->setPaused(true);
  timers.advance(ConnectionsScreen::kPollPeriod * 3);
  EXPECT_EQ(windows.size(), 2u);
  screen->refreshNow();  // also while paused
  EXPECT_EQ(windows.size(), 3u);
  answer(sample());

  // A new window polls at once.
  screen->windowChoice().set_active_id("1h");
  EXPECT_EQ(windows.back(), "1h");
  EXPECT_EQ(LogFilterPrefs::load(prefs).window, "1h");
  answer(sample());

  screen.reset();
  window.reset();
  EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(ConnectionsScreenTest, AWindowChosenDuringARequestIsFetchedWhenItEnds) {
  auto screen = openScripted();
  screen->windowChoice().set_active_id("24h");  // the 15m request is still out
  EXPECT_EQ(windows, (std::vector<std::string>{"15m"}));
  answer(sample());
  EXPECT_EQ(windows, (std::vector<std::string>{"15m", "24h"}));
}

TEST_F(ConnectionsScreenTest, RowsNoticesAndFailures) {
  auto screen = openScripted();
  FirewallLogResult capped = sample();
  capped.truncated = true;
  answer(capped);
  EXPECT_EQ(screen->rows().size(), 3u);
  EXPECT_EQ(screen->rows().front().entry->srcIp, "203.0.113.9");  // newest first
  EXPECT_TRUE(screen->truncationNotice().is_visible());
  EXPECT_EQ(screen->truncationText(),
            "The response was capped at 3000 entries — choose a shorter window to see everything.");

  screen->setHideDefaultDeny(true);
  EXPECT_EQ(screen->rowCountText(), "2 rows");
  screen->expressionEntry().set_text("rule:");
  EXPECT_EQ(screen->filterError(), "Fältet \"rule\" saknar värde");
  EXPECT_EQ(screen->rows().size(), 2u);  // the other filters still apply
  // A quoted rule name from the cell menu parses back.
  screen->expressionEntry().set_text("");
  const std::size_t quoted = screen->rows().front().entry->policyName == "Say \"hi\"" ? 0 : 1;
  itemUnder(*screen->openCellMenu(quoted, LogColumn::rule), "Say \"hi\"", "Include")->activate();
  EXPECT_FALSE(screen->filterError());
  ASSERT_EQ(screen->rows().size(), 1u);
  EXPECT_EQ(screen->rows().front().entry->policyName, "Say \"hi\"");

  // A failed poll empties the table and says the log could not be fetched.
  timers.advance(ConnectionsScreen::kPollPeriod);
  answer(std::nullopt);
  EXPECT_TRUE(screen->rows().empty());
  EXPECT_EQ(screen->emptyText(), "The data could not be loaded from the firewall.");
  EXPECT_FALSE(screen->truncationNotice().is_visible());
  timers.advance(ConnectionsScreen::kPollPeriod);
  answer(FirewallLogResult{});
  EXPECT_EQ(screen->emptyText(), "No traffic matches the filter.");
}

TEST_F(ConnectionsScreenTest, ColumnsResizeWithinLimitsAndTheLastFillsAWideTable) {
  auto screen = openScripted();
  answer(sample());
  screen->setColumnWidth(LogColumn::action, 10);
  EXPECT_EQ(screen->column(LogColumn::action).get_fixed_width(), kLogMinColumnWidth);
  screen->setColumnWidth(LogColumn::source, 5000);
  EXPECT_EQ(screen->column(LogColumn::source).get_fixed_width(), kLogMaxColumnWidth);
  screen->setColumnWidth(LogColumn::source, 200);
  window->resize(1700, 700);
  // The State/Chain column takes what the others leave.
  ASSERT_TRUE(testing::runUntil(
      [&] { return screen->column(LogColumn::chain).get_width() > kLogColumnWidths.back(); }));
  int widths = 0;
  for (std::size_t i = 0; i < kLogColumnCount; ++i)
    widths += screen->column(static_cast<LogColumn>(i)).get_width();
  EXPECT_EQ(widths, screen->table().get_allocated_width());
}

TEST_F(ConnectionsScreenTest, TheFilterPanelFoldsInALowWindowAndShowsTheCount) {
  auto screen = openScripted();
  EXPECT_TRUE(screen->filterPanelBodyShown());
  EXPECT_FALSE(screen->panelHeader().get_visible());
  screen->ipEntry().set_text("10.");
  window->resize(1000, 420);
  ASSERT_TRUE(testing::runUntil([&] { return !screen->filterPanelBodyShown(); }))
      << window->get_height() << " " << screen->get_allocated_height();
  EXPECT_TRUE(screen->panelHeader().get_visible());
  EXPECT_EQ(screen->filterBadgeText(), "1");  // the IP text
  screen->panelHeader().clicked();
  EXPECT_TRUE(screen->filterPanelBodyShown());
  EXPECT_EQ(screen->filterBadgeText(), "");
  screen->panelHeader().clicked();
  EXPECT_FALSE(screen->filterPanelBodyShown());
  // Back in a tall window a folded panel keeps its header, so it can be unfolded.
  window->resize(1000, 700);
  ASSERT_TRUE(testing::runUntil([&] { return screen->get_allocated_height() > 600; }));
  EXPECT_TRUE(screen->panelHeader().get_visible());
  screen->panelHeader().clicked();
  EXPECT_TRUE(screen->filterPanelBodyShown());
  ASSERT_TRUE(testing::runUntil([&] { return !screen->panelHeader().get_visible(); }));
}

TEST_F(ConnectionsScreenTest, TheHelpOpensAndCloses) {
  auto screen = openScripted();
  screen->showFilterHelp();
  ASSERT_NE(screen->helpDialog(), nullptr);
  EXPECT_EQ(screen->helpDialog()->get_title(), "How to write filters");
  screen->helpDialog()->response(Gtk::RESPONSE_OK);
  EXPECT_FALSE(screen->helpDialog()->get_visible());
}

}  // namespace
}  // namespace velmora
