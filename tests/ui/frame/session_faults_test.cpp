// The login page and the main screen's header as a new user meets them, with toolkit
// warnings fatal: a narrow window keeps the form in view, an error belongs to its
// attempt, a lost agent is not shown as online, and the focus survives a login.
#include <algorithm>

#include <gtest/gtest.h>

#include "agent.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/login/login_screen.h"
#include "app/ui/root_view.h"
#include "app/core/services/preferences.h"
#include "app/ui/theme/theme_ui.h"
#include "app/ui/frame/main_header.h"
#include "faults.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {
namespace {

using namespace velmora::testing;

bool containsText(Gtk::Widget& root, const Glib::ustring& part) {
  const std::vector<Glib::ustring> texts = shownTexts(root);
  return std::any_of(texts.begin(), texts.end(),
                     [&](const Glib::ustring& t) { return t.find(part) != Glib::ustring::npos; });
}

class SessionFaultsTest : public ::testing::Test {
 protected:
  SessionFaultsTest() {
    currentLanguage = AppLanguage::en;
    installApplicationStyle();
    provider = std::make_unique<ConfigProvider>(prefs, timers);
    EXPECT_TRUE(runUntil([&] { return !provider->isRestoringSession(); }));
  }
  ~SessionFaultsTest() override {
    window.reset();
    provider.reset();
    drainMainContext();
    currentLanguage = AppLanguage::sv;
  }
  void showIn(Gtk::Widget& view, int width, int height) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->add(view);
    window->show_all();
    drainMainContext();
  }

  AgentThread agent;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
  std::unique_ptr<Gtk::Window> window;
};

// At 560 × 700 the logo leaves room for the whole form: the login button is in view
// without scrolling.
TEST_F(SessionFaultsTest, TheLoginFormStaysInViewInASmallWindow) {
  LoginScreen login(*provider, prefs, timers);
  showIn(login, 560, 700);
  auto* button = findByName<Gtk::Button>("Log in", window.get());
  ASSERT_NE(button, nullptr);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(button->translate_coordinates(*window, 0, 0, x, y));
  EXPECT_LE(y + button->get_allocated_height(), window->get_height());
  EXPECT_GE(y, 0);
}

// A failed attempt's error goes when the user edits the address it was about, and is
// read again in the language chosen.
TEST_F(SessionFaultsTest, ALoginErrorGoesWithItsAddressAndFollowsTheLanguage) {
  LoginScreen login(*provider, prefs, timers);
  showIn(login, 1000, 800);
  provider->changeAgentUrl(agent.url());
  provider->api.trustFingerprint(agent.fingerprint());
  blockOn(provider->login(agent::kFactoryAdminName, "wrong", false));
  drainMainContext();
  EXPECT_TRUE(containsText(login, "Login failed against"));
  provider->setLanguage(AppLanguage::sv);
  drainMainContext();
  EXPECT_TRUE(containsText(login, "Inloggningen misslyckades mot"));
  EXPECT_FALSE(containsText(login, "Login failed against"));
  provider->setLanguage(AppLanguage::en);
  auto* address = findByName<Gtk::Entry>("Firewall address", window.get());
  ASSERT_NE(address, nullptr);
  typeInto(*address, "https://127.0.0.1:18444");
  drainMainContext();
  EXPECT_FALSE(containsText(login, "Login failed against"));
}

// The help button has a short name and its paragraph as the description.
TEST_F(SessionFaultsTest, TheHelpButtonHasAShortNameAndItsParagraphAsDescription) {
  LoginScreen login(*provider, prefs, timers);
  showIn(login, 1000, 800);
  auto* help = findByName<Gtk::Button>("Help: " + Glib::ustring(tr("login.remember_me").data()),
                                       window.get());
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->get_accessible()->get_description(), tr("login.remember_me_tooltip").data());
}

// With the agent stopped, answering garbage or an error, the header says that it does not
// answer, in the warning colour; the next good answer shows it online again.
TEST_F(SessionFaultsTest, TheHeaderSaysWhenTheAgentDoesNotAnswer) {
  provider->changeAgentUrl(agent.url());
  provider->api.trustFingerprint(agent.fingerprint());
  blockOn(provider->login(agent::kFactoryAdminName, agent::kDefaultAdminPassword, false));
  ASSERT_TRUE(provider->isLoggedIn());
  MainHeader header(*provider);
  showIn(header, 1200, 60);
  header.update(true);
  EXPECT_EQ(header.connection().get_text(), "ONLINE (" + agent.url() + ")");
  agent::Fault garbage;
  garbage.path = "/api/v1/system";
  garbage.body = "garbage";
  agent.run([&](agent::Agent& a) { a.faults().add(garbage); });
  blockOn(provider->refreshSystemStatus());
  header.update(true);
  EXPECT_EQ(header.connection().get_text(), "NO ANSWER FROM AGENT (" + agent.url() + ")");
  Gtk::Widget* pill = header.connection().get_parent();
  EXPECT_TRUE(pill->get_style_context()->has_class("offline"));
  EXPECT_FALSE(pill->get_style_context()->has_class("online"));
  header.update(false);
  EXPECT_EQ(header.connection().get_text(), "NO ANSWER FROM AGENT");
  agent.run([](agent::Agent& a) { a.faults().clear(); });
  blockOn(provider->refreshSystemStatus());
  header.update(true);
  EXPECT_EQ(header.connection().get_text(), "ONLINE (" + agent.url() + ")");
  EXPECT_TRUE(pill->get_style_context()->has_class("online"));
}

// After the login the focus is in the main screen, not lost with the login page.
TEST(RootFocus, TheFocusMovesIntoTheMainScreenAfterTheLogin) {
  currentLanguage = AppLanguage::en;
  AgentThread agent;
  MemoryPreferences prefs;
  Gtk::Window window;
  window.set_default_size(1280, 900);
  auto root = std::make_unique<VelmoraApp>(prefs);
  window.add(*root);
  window.show_all();
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::login; }));
  drainMainContext();
  ASSERT_NE(window.get_focus(), nullptr);  // the user name
  ConfigProvider& provider = root->provider();
  provider.changeAgentUrl(agent.url());
  provider.api.trustFingerprint(agent.fingerprint());
  blockOn(provider.login(agent::kFactoryAdminName, agent::kDefaultAdminPassword, false));
  ASSERT_EQ(root->page(), VelmoraApp::Page::main);
  ASSERT_TRUE(runUntilTrue([&] { return window.get_focus() != nullptr; }));
  EXPECT_TRUE(window.get_focus()->is_ancestor(*root->screen()));
  blockOn(provider.logout());
  ASSERT_EQ(root->page(), VelmoraApp::Page::login);
  ASSERT_TRUE(runUntilTrue([&] { return window.get_focus() != nullptr; }));
  EXPECT_TRUE(window.get_focus()->is_ancestor(*root->screen()));
  root.reset();
  drainMainContext();
  currentLanguage = AppLanguage::sv;
}

}  // namespace
}  // namespace velmora
