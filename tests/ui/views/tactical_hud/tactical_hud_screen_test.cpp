// The tactical HUD against the demo agent and with scripted answers: the panels after the
// first poll, selecting a device in the matrix, the fallbacks after failed requests, the
// layout at both sides of the width where the panels stand side by side, and the
// animation that runs only while the view is on screen and ends with it.
#include "app/ui/views/tactical_hud/tactical_hud_screen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

template <typename T>
Task<T> answer(T value) {
  co_return value;
}

FirewallLogModel logEntry(std::string action, std::string src) {
  FirewallLogModel e;
  e.action = std::move(action);
  e.srcIp = std::move(src);
  e.dstIp = "192.168.1.10";
  e.dstPort = 443;
  e.protocol = "tcp";
  return e;
}

DashboardDataModel devicesWith(std::int64_t rxBps) {
  DashboardDataModel data;
  DeviceStatModel nas;
  nas.ip = "192.168.1.20";
  nas.hostname = "nas";
  nas.online = true;
  nas.rxBps = 1000;
  DeviceStatModel phone;
  phone.ip = "192.168.1.30";
  phone.rxBps = 5000;
  data.devices = {nas, phone};
  data.totalRxBps = rxBps;
  data.totalTxBps = 125;
  data.totals.rx = 1536;
  return data;
}

class HudTest : public ViewTest {
 protected:
  std::unique_ptr<TacticalHudScreen> view;
};

TEST_F(HudTest, ThePanelsShowTheAgentsDevicesStatusAndLog) {
  logIn();
  view = std::make_unique<TacticalHudScreen>(*provider, timers);
  show(*view);
  ASSERT_TRUE(testing::runUntil([&] { return !view->loading(); }));
  EXPECT_FALSE(view->calibrating());
  EXPECT_EQ(agent.requestsTo("GET", "/api/v1/system"), 2);  // login and the poll
  // The score is the one of the status the agent gave, now also the provider's.
  ASSERT_TRUE(provider->systemStatus());
  const int expected = integrityScore(IntegrityInputs::of(&*provider->systemStatus()));
  EXPECT_EQ(view->score(), expected);
  EXPECT_EQ(view->scoreText(), std::to_string(expected) + "%");
  const auto pills = view->pillTexts();
  ASSERT_GE(pills.size(), 5u);
  EXPECT_EQ(pills[0].find("FW OS "), 0u);
  EXPECT_EQ(pills[1].find("ONLINE NODES: "), 0u);
  EXPECT_EQ(pills[2], "DEFENSE MATRIX: ACTIVE");
  EXPECT_NE(pills[3].find("DOWN: "), std::string::npos);
  const auto bars = view->barTexts();
  EXPECT_EQ(bars[0].find("CPU REACTOR CORE ("), 0u);
  EXPECT_EQ(bars[2], "STATE FLOW INTEGRITY: 100%");
  EXPECT_EQ(view->subsystemTexts()[2], "NFTABLES FILTER: ACTIVE");
  EXPECT_FALSE(view->tickerTexts().empty());
  EXPECT_LE(view->tickerTexts().size(), kTickerLines);
  // The agent's log holds denials, so the ticker shows only blocked flows.
  for (const std::string& line : view->tickerTexts())
    EXPECT_EQ(line.find("[BLOCKED] "), 0u) << line;
  const auto rows = view->matrixTexts();
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.size(), kMatrixDevices);
  EXPECT_EQ(view->targetText().find("RADAR TARGET: SECTOR AUTO-SCAN ("), 0u);

  // Tapping a row selects its device; tapping it again clears the selection. The
  // selection survives the next poll.
  auto* first = view->matrix().get_row_at_index(0);
  ASSERT_NE(first, nullptr);
  first->activate();
  ASSERT_TRUE(view->selectedDevice().has_value());
  EXPECT_EQ(view->targetText().find("TARGET: "), 0u);
  const int polls = agent.requestsTo("GET", "/api/v1/system");
  timers.advance(TacticalHudScreen::kPeriod);
  ASSERT_TRUE(testing::runUntil(
      [&] { return agent.requestsTo("GET", "/api/v1/system") > polls && !view->loading(); }));
  ASSERT_TRUE(testing::runUntil([&] { return view->matrix().get_row_at_index(0) != nullptr; }));
  EXPECT_TRUE(view->selectedDevice().has_value());
  const std::string selected = *view->selectedDevice();
  for (int i = 0; auto* row = view->matrix().get_row_at_index(i); ++i) {
    if (row->get_style_context()->has_class("hud-selected")) {
      row->activate();
      break;
    }
  }
  EXPECT_FALSE(view->selectedDevice().has_value()) << selected;
}

TEST_F(HudTest, FailedRequestsFallBackAsTheyShould) {
  logIn();
  const nlohmann::json providerStatus = {{"cpu", 95}, {"degraded_backends", {"ids", "dns"}}};
  provider->storeSystemStatusQuietly(providerStatus);
  std::vector<std::optional<DashboardDataModel>> devices = {devicesWith(300'000'000 / 8),
                                                            std::nullopt};
  std::vector<std::optional<nlohmann::json>> statuses = {nlohmann::json{{"cpu", 10}}, std::nullopt};
  std::vector<std::optional<FirewallLogResult>> logs = {
      FirewallLogResult{{logEntry("accept", "10.0.0.1"), logEntry("drop", "10.0.0.2")}, false},
      std::nullopt};
  std::size_t round = 0;
  HudSources sources{
      .devices = [&] { return answer(devices.at(round)); },
      .status = [&] { return answer(statuses.at(round)); },
      .log = [&] { return answer(logs.at(round++)); },
  };
  view = std::make_unique<TacticalHudScreen>(*provider, timers, sources);
  show(*view);
  EXPECT_FALSE(view->loading());
  EXPECT_EQ(view->score(), 100);
  EXPECT_EQ(view->warpText(), "HYPERSPACE (WARP 9.9)");
  EXPECT_EQ(view->tickerTexts(),
            (std::vector<std::string>{"[ALLOWED] 10.0.0.2 → 192.168.1.10:443  TCP",
                                      "[ALLOWED] 10.0.0.1 → 192.168.1.10:443  TCP"}));
  EXPECT_EQ(view->matrixTexts().front(), "● 192.168.1.30 40.0 kbit/s");
  EXPECT_EQ(view->pillTexts()[1], "ONLINE NODES: 1/2");
  EXPECT_EQ(view->pillTexts()[3], "↓ DOWN: 300 Mbit/s");
  // The provider holds the HUD's status now.
  EXPECT_EQ(provider->systemStatus(), statuses[0]);

  EXPECT_EQ(view->gapsText(), "");

  // Every request fails: the device pills go and the rates say there is no data (no
  // zeros), the score falls back to the provider's status, the log stays, and a line
  // says what is missing.
  provider->storeSystemStatusQuietly(providerStatus);
  timers.advance(TacticalHudScreen::kPeriod);
  EXPECT_EQ(round, 2u);
  EXPECT_EQ(view->pillTexts().size(), 3u);  // the version badge and the two rates
  EXPECT_EQ(view->pillTexts()[1], "↓ DOWN: NO DATA");
  EXPECT_EQ(view->pillTexts()[2], "↑ UP: NO DATA");
  EXPECT_EQ(view->score(), 35);
  EXPECT_EQ(view->scoreText(), "35%");
  EXPECT_EQ(view->operationalStatusLabel(), "OPERATIONAL STATUS (2 FAULTS)");
  EXPECT_EQ(view->tickerTexts().size(), 2u);
  EXPECT_EQ(view->warpText(), "NO FLOW DATA");
  EXPECT_EQ(view->matrixTexts().size(), 0u);
  EXPECT_EQ(view->targetText(), "RADAR TARGET: NO DEVICE DATA");
  EXPECT_EQ(view->radarStatusText(), "NO DEVICE DATA");
  EXPECT_EQ(view->gapsText(), "NO DATA FROM THE FIREWALL: DEVICES · FIREWALL LOG");
}

// Nothing could be read from the first round on, and the session holds no status: the HUD
// shows no zeros, no perfect score and no quiet log, but that there is no data.
TEST_F(HudTest, AHudWithoutAnyDataSaysSo) {
  logIn();
  provider->storeSystemStatusQuietly(std::nullopt);
  HudSources sources{
      .devices = [] { return answer(std::optional<DashboardDataModel>()); },
      .status = [] { return answer(std::optional<nlohmann::json>()); },
      .log = [] { return answer(std::optional<FirewallLogResult>()); },
  };
  view = std::make_unique<TacticalHudScreen>(*provider, timers, sources);
  show(*view);
  ASSERT_FALSE(view->loading());
  EXPECT_FALSE(view->calibrating());
  EXPECT_EQ(view->scoreText(), "NO DATA");
  EXPECT_EQ(view->barTexts()[0], "CPU REACTOR CORE: NO DATA");
  EXPECT_EQ(view->barTexts()[1], "PLASMA MEMORY LOAD: NO DATA");
  EXPECT_EQ(view->tickerTexts(),
            (std::vector<std::string>{"[NO DATA] The firewall log could not be read"}));
  EXPECT_EQ(view->targetText(), "RADAR TARGET: NO DEVICE DATA");
  EXPECT_EQ(view->gapsText(),
            "NO DATA FROM THE FIREWALL: DEVICES · SYSTEM STATUS · FIREWALL LOG");
  for (const std::string& pill : view->pillTexts())
    EXPECT_EQ(pill.find(" 0 "), std::string::npos) << pill;
}

TEST_F(HudTest, NothingIsAskedWhileLoggedOut) {
  int calls = 0;
  HudSources sources{
      .devices =
          [&] {
            ++calls;
            return answer(std::optional<DashboardDataModel>());
          },
      .status = [&] { return answer(std::optional<nlohmann::json>()); },
      .log = [&] { return answer(std::optional<FirewallLogResult>()); },
  };
  view = std::make_unique<TacticalHudScreen>(*provider, timers, sources);
  show(*view);
  timers.advance(TacticalHudScreen::kPeriod);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(view->calibrating());
  EXPECT_EQ(view->tickerTexts(), (std::vector<std::string>{"[QUIET] Reading the firewall log…"}));
}

TEST_F(HudTest, PanelsStandSideBySideFrom900Pixels) {
  logIn();
  HudSources sources{
      .devices = [] { return answer(std::optional<DashboardDataModel>(devicesWith(0))); },
      .status = [] { return answer(std::optional<nlohmann::json>(nlohmann::json::object())); },
      .log = [] { return answer(std::optional<FirewallLogResult>()); },
  };
  view = std::make_unique<TacticalHudScreen>(*provider, timers, sources);
  show(*view);
  for (int width : {1280, 600}) {
    window->resize(width, 900);
    testing::drainMainContext();
    ASSERT_TRUE(testing::runUntil([&] { return view->panels().get_allocated_width() <= width; }));
    const int allocated = view->panels().get_allocated_width();
    EXPECT_EQ(view->panels().sideBySide(), panelsSideBySide(allocated)) << width;
    EXPECT_EQ(view->panels().sideBySide(), width == 1280) << allocated;
  }
}

TEST_F(HudTest, TheAnimationRunsWhileShownAndEndsWithTheView) {
  HudSources sources{
      .devices = [] { return answer(std::optional<DashboardDataModel>()); },
      .status = [] { return answer(std::optional<nlohmann::json>()); },
      .log = [] { return answer(std::optional<FirewallLogResult>()); },
  };
  view = std::make_unique<TacticalHudScreen>(*provider, timers, sources);
  EXPECT_FALSE(view->animating());  // not on screen yet
  show(*view);
  EXPECT_TRUE(view->animating());
  view->hide();
  testing::drainMainContext();
  EXPECT_FALSE(view->animating());
  // Frames move every star by the idle speed and turn the phase once in six seconds.
  const std::vector<WarpStar> before = view->stars().stars();
  view->animateFrame(1'000'000);
  view->animateFrame(4'000'000);  // three seconds later: half a turn
  EXPECT_DOUBLE_EQ(view->phase(), 0.5);
  ASSERT_EQ(view->stars().stars().size(), kStarCount);
  for (std::size_t i = 0; i < kStarCount; ++i) {
    const double z = view->stars().stars()[i].z;
    if (before[i].z > 0.02) {
      EXPECT_NEAR(z, before[i].z - 2 * starSpeed(0), 1e-12);
    }
  }
  view->show();
  testing::drainMainContext();
  EXPECT_TRUE(view->animating());
  // The window minimised and restored.
  auto windowState = [&](GdkWindowState state) {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = state;
    gtk_widget_event(GTK_WIDGET(window->gobj()), event);
    gdk_event_free(event);
  };
  windowState(GDK_WINDOW_STATE_ICONIFIED);
  EXPECT_FALSE(view->animating());
  windowState(GdkWindowState(0));
  EXPECT_TRUE(view->animating());
  window.reset();
  view.reset();
  EXPECT_EQ(timers.pending(), 0u);
}

}  // namespace
}  // namespace velmora
