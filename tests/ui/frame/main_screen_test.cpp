// The main screen against the demo agent: destinations and layouts, the header chips,
// the banners, the change bar driving apply, confirm, rollback and undo, the service
// poll and the logo button's pulse. Time is virtual; the network is waited for.
#include "app/ui/frame/main_screen.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include "app/core/document/config_diff.h"
#include "app/core/i18n/localization.h"
#include "app/ui/views/dashboard/dashboard_screen.h"
#include "app/ui/frame/destination_views.h"
#include "app/ui/views/static_routes/routes_screen.h"
#include "app/ui/views/vpn/vpn_screen.h"
#include "app/core/theme/theme.h"
#include "app/ui/frame/change_bar.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/frame/main_banners.h"
#include "app/ui/frame/main_header.h"
#include "app/ui/frame/nav_rail.h"
#include "tests/support_agent/agent_session.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"

namespace velmora {
namespace {

using namespace velmora::testing;
using namespace std::chrono_literals;
using Form = ChangeBar::Form;

// English texts for the whole test, the session's own included.
struct InEnglish {
  InEnglish() { currentLanguage = AppLanguage::en; }
  ~InEnglish() { currentLanguage = AppLanguage::sv; }
};

struct MainScreenTest : ::testing::Test, InEnglish {
  ~MainScreenTest() override {
    screen.reset();
    drainMainContext();
  }

  // Shows the screen in a window of the given size and waits until it is laid out and
  // its first service poll has been answered.
  void open(int width = 1200, int height = 800) {
    screen = std::make_unique<MainScreen>(session.provider(), session.timers);
    window.set_default_size(width, height);
    window.add(*screen);
    window.show_all();
    ASSERT_TRUE(runUntilTrue([&] { return screen->get_allocated_width() == width; }));
    ASSERT_TRUE(runUntilTrue([&] { return screen->servicePollsAnswered() == 1; }));
  }
  void resize(int width) {
    window.resize(width, 800);
    ASSERT_TRUE(runUntilTrue([&] { return screen->get_allocated_width() == width; }));
  }
  Gtk::Button* button(const Glib::ustring& name, Gtk::Widget* root = nullptr) {
    return findByName<Gtk::Button>(name, root != nullptr ? root : screen.get());
  }
  ConfigModel running() { return *session.provider().runningConfig(); }
  ConfigModel withSettings(SettingsModel::Changes changes) {
    const ConfigModel doc = running();
    return doc.copyWith({.settings = share(doc.settings->copyWith(std::move(changes)))});
  }

  AgentSession session;
  Gtk::Window window;
  std::unique_ptr<MainScreen> screen;
};

std::vector<std::string> railLabels(MainScreen& screen) {
  std::vector<std::string> labels;
  for (Gtk::Button* item : screen.rail().items())
    labels.push_back(accessibleName(*item));
  return labels;
}

int selectedRailItems(MainScreen& screen) {
  int count = 0;
  for (Gtk::Button* item : screen.rail().items()) {
    if (item->get_style_context()->has_class("selected")) ++count;
  }
  return count;
}

TEST_F(MainScreenTest, HostModeGivesElevenDestinationsAndKeepsOrResetsTheSelection) {
  open();
  EXPECT_EQ(screen->selected(), -1);  // the view starts on the device dashboard
  EXPECT_EQ(screen->viewKind(), DestinationView::deviceDashboard);
  EXPECT_EQ(screen->destinations().size(), 18u);
  EXPECT_FALSE(isShown(screen->header().hostChip()));

  // VPN (7) selected when host mode sets in: position 7 stays and now shows Services.
  ASSERT_TRUE(click(*button("VPN")));
  EXPECT_EQ(screen->viewKind(), DestinationView::vpn);
  session.makeRunning(withSettings({.mode = "host"}));
  EXPECT_EQ(railLabels(*screen),
            (std::vector<std::string>{"Dashboard", "Tactical HUD", "Interfaces", "Policies",
                                      "Objects", "Routing", "Logging", "Services", "Network health",
                                      "Tools", "Settings"}));
  EXPECT_EQ(screen->selected(), 7);
  EXPECT_EQ(screen->viewKind(), DestinationView::services);
  EXPECT_TRUE(isShown(screen->header().hostChip()));
  EXPECT_EQ(screen->header().hostChip().get_text(), "MODE: HOST");

  // Tools (16) selected when host mode sets in: 16 is past the 11, so Dashboard.
  session.makeRunning(withSettings({.mode = ""}));
  ASSERT_EQ(screen->destinations().size(), 18u);
  ASSERT_TRUE(click(*button("Tools")));
  EXPECT_EQ(screen->selected(), 16);
  session.makeRunning(withSettings({.mode = "host"}));
  EXPECT_EQ(screen->selected(), 0);
  EXPECT_EQ(screen->viewKind(), DestinationView::dashboard);
}

TEST_F(MainScreenTest, Below700PixelsADrawerFromTheMenuAt700TheRailAndTitle) {
  open(699);
  EXPECT_EQ(screen->get_allocated_width(), 699);  // neither layout asks for more
  EXPECT_FALSE(screen->wideLayout());
  EXPECT_TRUE(isShown(screen->header().menuButton()));
  EXPECT_FALSE(isShown(screen->header().title()));
  EXPECT_FALSE(isShown(screen->rail()));
  EXPECT_EQ(screen->header().connection().get_text(), "ONLINE");

  ASSERT_TRUE(click(*button("Menu")));
  ASSERT_TRUE(screen->drawerOpen());
  ASSERT_TRUE(click(*button("Policies", &screen->drawer())));
  EXPECT_EQ(screen->selected(), 3);
  EXPECT_FALSE(screen->drawerOpen());
  EXPECT_TRUE(screen->drawer().items()[3]->get_style_context()->has_class("selected"));
  // The drawer's top row opens the device dashboard; its title turns to the accent.
  ASSERT_TRUE(click(*button("Menu")));
  ASSERT_TRUE(click(screen->drawer().topRow()));
  EXPECT_EQ(screen->selected(), -1);
  EXPECT_FALSE(screen->drawerOpen());
  EXPECT_TRUE(screen->drawer().title().get_style_context()->has_class("accent-text"));

  resize(700);
  EXPECT_TRUE(screen->wideLayout());
  EXPECT_TRUE(isShown(screen->rail()));
  EXPECT_TRUE(isShown(screen->header().title()));
  EXPECT_FALSE(isShown(screen->header().menuButton()));
  EXPECT_EQ(screen->header().connection().get_text(),
            "ONLINE (" + session.provider().api.baseUrl + ")");
  EXPECT_EQ(selectedRailItems(*screen), 0);  // nothing highlighted on the device dashboard

  resize(699);
  EXPECT_FALSE(screen->wideLayout());
  EXPECT_FALSE(isShown(screen->rail()));
}

TEST_F(MainScreenTest, TheDestinationInKeyboardFocusIsScrolledIntoViewOfAShortRail) {
  open(1200, 420);
  Glib::RefPtr<Gtk::Adjustment> scroll = screen->rail().get_vadjustment();
  ASSERT_GT(scroll->get_upper(), scroll->get_page_size()) << "the rail must be taller than shown";
  ASSERT_EQ(scroll->get_value(), 0);
  Gtk::Button& last = *screen->rail().items().back();
  last.grab_focus();
  drainMainContext();
  int top = 0;
  int unused = 0;
  ASSERT_TRUE(last.translate_coordinates(
      *dynamic_cast<Gtk::Bin&>(*screen->rail().get_child()).get_child(), 0, 0, unused, top));
  EXPECT_GE(top, scroll->get_value());
  EXPECT_LE(top + last.get_allocated_height(), scroll->get_value() + scroll->get_page_size());
}

TEST_F(MainScreenTest, NeitherLayoutHoldsTheWindowAt700PixelsOrMore) {
  // The longest texts: Swedish, host mode, failed services and the change bar.
  currentLanguage = AppLanguage::sv;
  session.makeRunning(withSettings({.mode = "host"}));
  session.storeCandidate(withSettings({.mode = "host", .timezone = "UTC"}));
  session.serveServices(nlohmann::json::array(
      {{{"name", "unbound"}, {"active", "failed"}}, {{"name", "suricata"}, {"active", "failed"}}}));
  open(1200);
  const auto leastWidth = [&] {
    int minimum = 0;
    int natural = 0;
    screen->get_preferred_width(minimum, natural);
    return minimum;
  };
  ASSERT_EQ(screen->changeBar().form(), Form::unapplied);
  EXPECT_LT(leastWidth(), MainScreen::kWideLayoutMinWidth);
  ASSERT_TRUE(click(screen->changeBar().applyButton()));
  ASSERT_TRUE(runUntilTrue([&] { return screen->changeBar().form() == Form::countdown; }));
  EXPECT_LT(leastWidth(), MainScreen::kWideLayoutMinWidth);
  // So the window can be made narrow, and the narrow layout fits it too.
  resize(699);
  EXPECT_FALSE(screen->wideLayout());
  EXPECT_LT(leastWidth(), 699);
}

TEST_F(MainScreenTest, ApplyShowsTheCountdownOfTheConfiguredTimeOutAndConfirmEndsIt) {
  session.storeCandidate(withSettings({.rollbackTimeoutSec = 45}));
  open();
  ChangeBar& bar = screen->changeBar();
  ASSERT_EQ(bar.form(), Form::unapplied);
  EXPECT_TRUE(isShown(bar.applyButton()));

  ASSERT_TRUE(click(*button("APPLY (SAFE APPLY)")));
  ASSERT_TRUE(runUntilTrue([&] { return !session.provider().isLoading(); }));
  ASSERT_EQ(bar.form(), Form::countdown);
  // The keyboard is on the confirm button while the countdown runs.
  EXPECT_TRUE(button("CONFIRM (COMMIT)")->is_focus());
  EXPECT_EQ(bar.countdownText().get_text(),
            "CHANGES APPLIED TO THE FIREWALL (SAFE APPLY): automatic rollback in 45 seconds "
            "unless you confirm!");
  // The notice names the real countdown, not a fixed 30 seconds.
  EXPECT_TRUE(screen->notices().showing());
  EXPECT_EQ(screen->notices().text(),
            "Changes applied to the firewall! Confirm (Commit) within 45s to keep them.");
  EXPECT_EQ(screen->notices().color(), NoticeColor::info);

  session.timers.advance(1s);
  EXPECT_NE(bar.countdownText().get_text().raw().find("in 44 seconds"), std::string::npos);
  // A new edit while the apply waits: the countdown form still wins.
  session.storeCandidate(withSettings({.timezone = "Europe/Stockholm"}));
  EXPECT_EQ(bar.form(), Form::countdown);

  ASSERT_TRUE(click(*button("CONFIRM (COMMIT)")));
  ASSERT_TRUE(runUntilTrue([&] { return !session.provider().isLoading(); }));
  EXPECT_EQ(session.provider().applyStatus(), ApplyStatus::idle);
  EXPECT_FALSE(session.provider().rollbackTimerRunning());
  EXPECT_NE(bar.form(), Form::countdown);
  EXPECT_EQ(screen->notices().text(), "Configuration confirmed and committed to running.json!");
  EXPECT_EQ(screen->notices().color(), NoticeColor::success);
}

TEST_F(MainScreenTest, RollBackEndsTheCountdownWithTheOrangeNotice) {
  const std::string timezone = running().settings->timezone;
  session.storeCandidate(withSettings({.timezone = "UTC"}));
  open();
  ASSERT_TRUE(click(*button("APPLY (SAFE APPLY)")));
  ASSERT_TRUE(runUntilTrue([&] { return screen->changeBar().form() == Form::countdown; }));
  ASSERT_TRUE(click(*button("ROLL BACK")));
  ASSERT_TRUE(runUntilTrue([&] { return !session.provider().isLoading(); }));
  // The candidate is still there, newer than what runs again: the bar offers it anew.
  EXPECT_EQ(screen->changeBar().form(), Form::unapplied);
  EXPECT_EQ(screen->notices().text(), "Configuration restored to the last safe state.");
  EXPECT_EQ(screen->notices().color(), NoticeColor::rollback);
  EXPECT_EQ(running().settings->timezone, timezone);
}

TEST_F(MainScreenTest, UndoAsksFirstAndRevertsOnlyOnYes) {
  const std::string timezone = running().settings->timezone;
  session.storeCandidate(withSettings({.timezone = "UTC"}));
  open();
  ASSERT_TRUE(click(*button("UNDO CHANGES")));
  Gtk::Window* question = waitForWindow("Undo changes?");
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->get_modal());
  ASSERT_TRUE(click(*button("Cancel", question)));
  ASSERT_TRUE(runUntilTrue([&] { return findWindow("Undo changes?") == nullptr; }));
  drainMainContext();
  EXPECT_EQ(screen->changeBar().form(), Form::unapplied);
  EXPECT_FALSE(screen->notices().showing());

  // Closing the window is a no as well.
  ASSERT_TRUE(click(*button("UNDO CHANGES")));
  question = waitForWindow("Undo changes?");
  ASSERT_NE(question, nullptr);
  static_cast<Gtk::Dialog*>(question)->response(Gtk::RESPONSE_DELETE_EVENT);
  ASSERT_TRUE(runUntilTrue([&] { return findWindow("Undo changes?") == nullptr; }));
  EXPECT_EQ(screen->changeBar().form(), Form::unapplied);

  ASSERT_TRUE(click(*button("UNDO CHANGES")));
  question = waitForWindow("Undo changes?");
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(click(*button("Undo changes", question)));
  ASSERT_TRUE(runUntilTrue([&] { return screen->notices().showing(); }));
  EXPECT_EQ(screen->notices().text(), "The changes were reverted to the running configuration.");
  EXPECT_EQ(screen->notices().color(), NoticeColor::info);
  EXPECT_EQ(screen->changeBar().form(), Form::none);
  EXPECT_EQ(session.provider().candidateConfig()->settings->timezone, timezone);
}

TEST_F(MainScreenTest, ShowChangesListsAChangedRuleUnderItsSection) {
  const ConfigModel doc = running();
  const PolicyModel& rule = doc.policies[1];
  ASSERT_EQ(rule.action, "accept");
  const ConfigModel candidate =
      doc.copyWith({.policies = doc.policies.with(1, rule.copyWith({.action = "drop"}))});
  session.storeCandidate(candidate);
  open();
  ASSERT_TRUE(click(*button("Show changes")));
  Gtk::Window* review = waitForWindow("Changes that will be applied");
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(review->get_modal());
  const auto changes = diffConfigs(&doc, &*session.provider().candidateConfig());
  const std::vector<Glib::ustring> texts = shownTexts(*review);
  const auto has = [&](const Glib::ustring& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has(std::to_string(changes.size()) + " changes"));
  EXPECT_TRUE(has("POLICYER"));
  EXPECT_TRUE(has("Changed"));
  EXPECT_TRUE(has(rule.name + " · åtgärd"));
  EXPECT_TRUE(has("accept  →  drop"));
  EXPECT_TRUE(has("None of this is applied yet. Close and press Apply to activate it."));

  ASSERT_TRUE(click(*button("OK", review)));
  ASSERT_TRUE(runUntilTrue([&] { return findWindow("Changes that will be applied") == nullptr; }));
}

TEST_F(MainScreenTest, WanChipShowsTheFirstEnabledWanAddress) {
  open();
  Gtk::Box& chip = screen->header().wanChip();
  ASSERT_TRUE(isShown(chip));
  EXPECT_EQ(screen->header().wanText().get_text(), "WAN 203.0.113.24");  // seed: 203.0.113.24/29
  EXPECT_EQ(chip.get_tooltip_text(), "The firewall's public WAN address");
  resize(699);
  EXPECT_EQ(screen->header().wanText().get_text(), "203.0.113.24");

  ConfigModel doc = running();
  ASSERT_EQ(doc.interfaces[0].zone, "WAN");
  session.makeRunning(doc.copyWith(
      {.interfaces = doc.interfaces.with(0, doc.interfaces[0].copyWith({.enabled = false}))}));
  EXPECT_FALSE(isShown(chip));
}

TEST_F(MainScreenTest, FailedServicesBannerFollowsThePollEveryTwentySeconds) {
  session.serveServices(nlohmann::json::array(
      {{{"name", "unbound"}, {"active", "failed"}}, {{"name", "dnsmasq"}, {"active", "active"}}}));
  open();
  StatusBanners& banners = screen->banners();
  ASSERT_EQ(screen->failedServices().size(), 1u);
  EXPECT_TRUE(isShown(banners.failedServices()));
  EXPECT_EQ(banners.failedServicesText().get_text(),
            "The service \"unbound\" is stuck in a failed state.");

  session.serveServices(nlohmann::json::array({{{"name", "a"}, {"active", "failed"}},
                                               {{"name", "b"}, {"active", "failed"}},
                                               {{"name", "x"}, {"active", "inactive"}},
                                               {{"name", "c"}, {"active", "failed"}}}));
  session.timers.advance(19s);
  drainMainContext();
  EXPECT_EQ(screen->servicePollsAnswered(), 1);  // not polled again yet
  session.timers.advance(1s);
  ASSERT_TRUE(runUntilTrue([&] { return screen->servicePollsAnswered() == 2; }));
  EXPECT_EQ(banners.failedServicesText().get_text(),
            "3 services are stuck in a failed state: a, b, c.");

  ASSERT_TRUE(click(*button("Show Services")));
  EXPECT_EQ(screen->selected(), 14);
  EXPECT_EQ(screen->viewKind(), DestinationView::services);

  // A failed poll clears the banner.
  session.serveServices(nullptr, 500);
  session.timers.advance(20s);
  ASSERT_TRUE(runUntilTrue([&] { return screen->servicePollsAnswered() == 3; }));
  EXPECT_TRUE(screen->failedServices().empty());
  EXPECT_FALSE(isShown(banners.failedServices()));
}

TEST_F(MainScreenTest, DegradedComponentsAndProgressBanners) {
  open();
  StatusBanners& banners = screen->banners();
  EXPECT_FALSE(isShown(banners.degraded()));
  EXPECT_FALSE(isShown(banners.progress()));
  session.reportDegraded(
      nlohmann::json::array({{{"component", "ids"}, {"message", "IDS engine is not running"}},
                             {{"component", "dns"}},
                             {{"component", "log"}, {"message", "Log reader lags behind"}}}));

  Gtk::Button* refresh = button("Refresh everything (re-fetch status and configuration)");
  ASSERT_NE(refresh, nullptr);
  ASSERT_TRUE(click(*refresh));
  EXPECT_TRUE(isShown(banners.progress()));
  EXPECT_EQ(banners.progressText().get_text(), "Updating…");
  EXPECT_FALSE(refresh->is_sensitive());

  ASSERT_TRUE(runUntilTrue([&] { return !session.provider().isLoading(); }));
  EXPECT_FALSE(isShown(banners.progress()));
  EXPECT_TRUE(refresh->is_sensitive());
  EXPECT_TRUE(isShown(banners.degraded()));
  EXPECT_EQ(banners.degradedText().get_text(), "IDS engine is not running\nLog reader lags behind");
}

TEST_F(MainScreenTest, LogoButtonShowsTheDeviceDashboardWithA450MillisecondPulse) {
  open();
  ASSERT_TRUE(click(*button("Interfaces")));
  EXPECT_EQ(selectedRailItems(*screen), 1);
  Gtk::Button& logo = screen->rail().dashboardButton();
  EXPECT_EQ(logo.get_tooltip_text(), "Traffic per device");

  ASSERT_TRUE(click(logo));
  EXPECT_EQ(screen->selected(), -1);
  EXPECT_EQ(screen->viewKind(), DestinationView::deviceDashboard);
  EXPECT_EQ(selectedRailItems(*screen), 0);
  EXPECT_TRUE(screen->pulse());
  EXPECT_TRUE(screen->rail().logo().pulse());
  EXPECT_TRUE(screen->rail().logo().active());

  session.timers.advance(300ms);
  ASSERT_TRUE(click(logo));  // a second press starts the pulse over
  session.timers.advance(449ms);
  EXPECT_TRUE(screen->pulse());
  session.timers.advance(1ms);
  EXPECT_FALSE(screen->pulse());
  EXPECT_FALSE(screen->rail().logo().pulse());
  EXPECT_TRUE(screen->rail().logo().active());
}

TEST_F(MainScreenTest, EachDestinationShowsItsOwnViewAndOnlyTheSelectedOneExists) {
  open();
  const std::vector<std::string> labels = railLabels(*screen);
  ASSERT_FALSE(labels.empty());
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(click(*button(label)));
    ASSERT_NE(screen->view(), nullptr);
    EXPECT_EQ(dynamic_cast<UnavailableView*>(screen->view()), nullptr);
    drainMainContext();
  }
  ASSERT_TRUE(click(*button("Dashboard")));
  EXPECT_NE(dynamic_cast<DashboardScreen*>(screen->view()), nullptr);
  ASSERT_TRUE(click(*button("Routing")));
  EXPECT_NE(dynamic_cast<RoutesScreen*>(screen->view()), nullptr);
  EXPECT_EQ(screen->viewKind(), DestinationView::staticRoutes);
  ASSERT_TRUE(click(*button("VPN")));
  EXPECT_NE(dynamic_cast<VpnScreen*>(screen->view()), nullptr);
}

TEST_F(MainScreenTest, ThemeMenuSwitchesTheThemeAndMarksTheCurrentOne) {
  AppTheme& theme = AppTheme::instance();
  theme.setMode(AppThemeMode::dark);
  open();
  MainHeader& header = screen->header();
  EXPECT_EQ(header.themeButton().get_tooltip_text(), "Select color theme");
  header.themeButton().clicked();
  ASSERT_TRUE(isShown(header.themeMenu()));
  Gtk::Button* light = button("Classic Light (Warm Cream)", &header.themeMenu());
  ASSERT_NE(light, nullptr);
  EXPECT_TRUE(header.themeOption(AppThemeMode::dark).get_style_context()->has_class("current"));
  ASSERT_TRUE(click(*light));
  EXPECT_EQ(theme.mode(), AppThemeMode::light);
  EXPECT_TRUE(light->get_style_context()->has_class("current"));
  EXPECT_FALSE(header.themeOption(AppThemeMode::dark).get_style_context()->has_class("current"));
  auto* glyph = dynamic_cast<Gtk::Label*>(header.themeButton().get_child());
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->get_text(), Glib::ustring(1, static_cast<gunichar>(Icon::lightMode)));
  theme.setMode(AppThemeMode::dark);
  EXPECT_EQ(glyph->get_text(), Glib::ustring(1, static_cast<gunichar>(Icon::darkMode)));
}

TEST_F(MainScreenTest, EveryControlHasAnAccessibleNameAndIconButtonsATooltip) {
  session.storeCandidate(withSettings({.timezone = "UTC"}));
  open();
  for (int width : {1200, 699}) {
    resize(width);
    std::vector<Gtk::Widget*> widgets = widgetsBelow(window);
    const std::vector<Gtk::Widget*> menu = widgetsBelow(screen->header().themeMenu());
    widgets.insert(widgets.end(), menu.begin(), menu.end());
    int buttons = 0;
    for (Gtk::Widget* widget : widgets) {
      auto* control = dynamic_cast<Gtk::Button*>(widget);
      if (control == nullptr) continue;
      ++buttons;
      EXPECT_FALSE(accessibleName(*control).empty()) << "a button without a name";
      auto* child = dynamic_cast<Gtk::Label*>(control->get_child());
      if (child != nullptr && child->get_style_context()->has_class("icon")) {
        EXPECT_EQ(control->get_tooltip_text(), accessibleName(*control));
      }
    }
    EXPECT_GT(buttons, 40) << width;  // rail, drawer, header, change bar, theme menu
  }
}

TEST_F(MainScreenTest, AnAnswerAfterTheScreenIsGoneShowsNothing) {
  session.storeCandidate(withSettings({.timezone = "UTC"}));
  open();
  ASSERT_TRUE(click(*button("APPLY (SAFE APPLY)")));
  screen.reset();  // closed while the apply is on its way
  // The apply itself goes on in the session state and ends as usual.
  ASSERT_TRUE(runUntilTrue([&] { return !session.provider().isLoading(); }));
  EXPECT_EQ(session.provider().applyStatus(), ApplyStatus::unconfirmed);
}

}  // namespace
}  // namespace velmora
