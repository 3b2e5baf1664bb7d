// The device dashboard against the demo agent and with scripted answers: the first
// load, the 10-second poll, a resolution change that reloads at once, sorting by a
// header, the search (an upper-case MAC among them), the no-data card after a failure,
// the tabs, and no poll after the view is closed.
#include "app/ui/views/device_dashboard/device_dashboard_screen.h"

#include <gtest/gtest.h>

#include "faults.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

Task<std::optional<DashboardDataModel>> answerWith(std::optional<DashboardDataModel> answer) {
  co_return answer;
}

DashboardDataModel twoDevices() {
  DashboardDataModel data;
  DeviceStatModel a;
  a.ip = "10.0.0.2";
  a.hostname = "anna";
  a.mac = "A4:83:E7:00:11:22";
  a.rxBytes = 500;
  a.online = true;
  DeviceStatModel b;
  b.ip = "10.0.0.10";
  b.mac = "b8:27:eb:33:44:55";
  b.rxBytes = 900;
  b.isNew = true;
  data.devices = {a, b};
  data.totals = {.rx = 1400, .tx = 0};
  data.totalRxBps = 1000;
  return data;
}

class DeviceDashboardTest : public ViewTest {
 protected:
  std::unique_ptr<DeviceDashboardScreen> openScripted() {
    auto screen =
        std::make_unique<DeviceDashboardScreen>(*provider, timers, [this](std::string resolution) {
          asked.push_back(resolution);
          return answerWith(next);
        });
    show(*screen);
    return screen;
  }
  std::optional<DashboardDataModel> next = twoDevices();
  std::vector<std::string> asked;
};

TEST_F(DeviceDashboardTest, ShowsTheAgentsDevicesAndPollsEveryTenSeconds) {
  logIn();
  auto screen = std::make_unique<DeviceDashboardScreen>(*provider, timers);
  show(*screen);
  DeviceDashboard* devices = screen->deviceDashboard();
  ASSERT_TRUE(devices);
  ASSERT_TRUE(testing::runUntil([&] { return !devices->loading(); }));
  ASSERT_TRUE(devices->hasData());
  const auto rows = devices->rowAddresses();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(devices->tableTitle(), "Devices (" + std::to_string(rows.size()) + ")");
  EXPECT_NE(devices->figure(0).second.raw().find("online"), std::string::npos);
  EXPECT_FALSE(devices->donut(0).readOutText(0).empty());
  const int before = agent.requestsTo("GET", "/api/v1/dashboard/devices");
  timers.advance(DeviceDashboard::kPeriod);
  ASSERT_TRUE(testing::runUntil(
      [&] { return agent.requestsTo("GET", "/api/v1/dashboard/devices") > before; }));
}

TEST_F(DeviceDashboardTest, AFailedReadShowsTheNoDataCardUntilOneSucceeds) {
  logIn();
  agent.run([](agent::Agent& a) {
    agent::Fault once;
    once.path = "/api/v1/dashboard/devices";
    once.status = 500;
    once.count = 1;
    a.faults().add(once);
  });
  auto screen = std::make_unique<DeviceDashboardScreen>(*provider, timers);
  show(*screen);
  DeviceDashboard* devices = screen->deviceDashboard();
  ASSERT_TRUE(testing::runUntil([&] { return !devices->loading(); }));
  EXPECT_FALSE(devices->hasData());
  EXPECT_TRUE(devices->noDataCard().get_visible());
  timers.advance(DeviceDashboard::kPeriod);
  ASSERT_TRUE(testing::runUntil([&] { return devices->hasData(); }));
  EXPECT_FALSE(devices->noDataCard().get_visible());
}

TEST_F(DeviceDashboardTest, ResolutionSortAndSearch) {
  auto screen = openScripted();
  DeviceDashboard* devices = screen->deviceDashboard();
  EXPECT_EQ(asked, std::vector<std::string>{"5m"});
  EXPECT_EQ(devices->rowAddresses(), (std::vector<std::string>{"10.0.0.10", "10.0.0.2"}));
  EXPECT_EQ(devices->headerText(DeviceSortColumn::rx), "↓ total ↓");
  EXPECT_EQ(devices->figure(3).first, "1");  // one new device

  devices->chooseResolution("1d");  // "2 år": reloads at once
  EXPECT_EQ(asked, (std::vector<std::string>{"5m", "1d"}));

  devices->chooseSortColumn(DeviceSortColumn::ip);  // ascending by number
  EXPECT_EQ(devices->rowAddresses(), (std::vector<std::string>{"10.0.0.2", "10.0.0.10"}));
  EXPECT_EQ(devices->headerText(DeviceSortColumn::ip), "IP ↑");
  devices->chooseSortColumn(DeviceSortColumn::ip);
  EXPECT_EQ(devices->rowAddresses(), (std::vector<std::string>{"10.0.0.10", "10.0.0.2"}));

  // The agent stores this MAC upper-case; typed in either case it is found.
  devices->searchEntry().set_text("a4:83:e7");
  EXPECT_EQ(devices->rowAddresses(), std::vector<std::string>{"10.0.0.2"});
  EXPECT_EQ(devices->tableTitle(), "Devices (1)");
  devices->searchEntry().set_text("B8:27");
  EXPECT_EQ(devices->rowAddresses(), std::vector<std::string>{"10.0.0.10"});

  next.reset();  // the next poll fails: no data in place of everything
  timers.advance(DeviceDashboard::kPeriod);
  EXPECT_FALSE(devices->hasData());
  EXPECT_TRUE(devices->noDataCard().get_visible());
}

TEST_F(DeviceDashboardTest, TabsMakeTheirContentAfreshAndPollsEndWithTheView) {
  auto screen = openScripted();
  EXPECT_EQ(screen->subtitle().find("Real-time bandwidth"), 0u);
  screen->tabButton(1).clicked();
  EXPECT_EQ(screen->selectedTab(), 1);
  EXPECT_FALSE(screen->deviceDashboard());
  ASSERT_TRUE(screen->trafficTypes());
  EXPECT_EQ(screen->subtitle().find("What the network is used for"), 0u);
  const std::size_t polls = asked.size();
  timers.advance(DeviceDashboard::kPeriod);  // the device poll went with its tab
  EXPECT_EQ(asked.size(), polls);
  screen->tabButton(0).clicked();
  EXPECT_EQ(asked.size(), polls + 1);  // afresh: loads at once
  EXPECT_EQ(screen->deviceDashboard()->resolution(), "5m");
  screen.reset();
  window.reset();
  EXPECT_EQ(timers.pending(), 0u);
}

// The tabs hold a glyph before their text: a screen reader hears the text, in both
// languages.
TEST_F(DeviceDashboardTest, TheTabsAreNamedByTheirTitles) {
  for (AppLanguage language : {AppLanguage::en, AppLanguage::sv}) {
    SCOPED_TRACE(languageName(language));
    currentLanguage = language;
    auto screen = openScripted();
    const struct {
      int tab;
      const char* key;
    } cases[] = {{0, "devdash.rubrik"}, {1, "traftype.rubrik"}};
    for (const auto& c : cases) {
      EXPECT_EQ(screen->tabButton(c.tab).get_accessible()->get_name(), text(c.key)) << c.key;
    }
    window.reset();
  }
  currentLanguage = AppLanguage::en;
}

}  // namespace
}  // namespace velmora
