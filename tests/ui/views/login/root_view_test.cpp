// The root view: the progress page while a remembered session is checked, then the
// screen chosen by the session state's flags only.
#include "app/ui/root_view.h"

#include <memory>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "agent.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/login/login_screen.h"
#include "app/core/services/preferences.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// The demo agent's administrator.
constexpr const char* kUser = agent::kFactoryAdminName;

struct RootViewTest : ::testing::Test {
  RootViewTest() { currentLanguage = AppLanguage::sv; }
  ~RootViewTest() override {
    root.reset();
    drainMainContext();
  }
  void open() {
    root = std::make_unique<VelmoraApp>(preferences);
    window.add(*root);
    window.show_all();
  }

  MemoryPreferences preferences;
  AgentThread agent;
  Gtk::Window window;
  std::unique_ptr<VelmoraApp> root;
};

TEST_F(RootViewTest, WithoutASavedSessionTheLoginScreenShowsAtOnce) {
  open();
  EXPECT_EQ(root->page(), VelmoraApp::Page::login);
  EXPECT_NE(dynamic_cast<LoginScreen*>(root->screen()), nullptr);
}

TEST_F(RootViewTest, RememberedSessionShowsProgressThenMainAndLogoutGivesAFreshLoginScreen) {
  preferences.values[ConfigProvider::kUrlKey] = agent.url();
  preferences.values[ConfigProvider::kTokenKey] = agent.token();
  preferences.values[ConfigProvider::kRoleKey] = std::string("admin");
  preferences.values[ConfigProvider::kUserKey] = std::string(kUser);
  preferences.values["tls_trust_" + agent.addressKey()] = agent.fingerprint();
  open();
  EXPECT_EQ(root->page(), VelmoraApp::Page::progress);
  Gtk::Widget* progress = root->screen();
  EXPECT_NE(dynamic_cast<Gtk::Spinner*>(progress), nullptr);

  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::main; }));
  // Further notifications (the documents arriving) keep the same screen.
  Gtk::Widget* main = root->screen();
  ASSERT_TRUE(runUntilTrue([&] { return root->provider().candidateConfig().has_value(); }));
  EXPECT_EQ(root->screen(), main);

  auto* logout = findByName<Gtk::Button>("Logga ut", &window);
  ASSERT_NE(logout, nullptr);
  ASSERT_TRUE(click(*logout));
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::login; }));
  EXPECT_FALSE(preferences.getString(ConfigProvider::kTokenKey));
  // A new login view, filled again from the stored values.
  auto* address = findByName<Gtk::Entry>("Brandväggens adress", &window);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->get_text(), agent.url());
}

TEST_F(RootViewTest, RefusedSessionEndsOnTheLoginScreen) {
  preferences.values[ConfigProvider::kUrlKey] = agent.url();
  preferences.values[ConfigProvider::kTokenKey] = std::string("no-such-token");
  preferences.values["tls_trust_" + agent.addressKey()] = agent.fingerprint();
  open();
  EXPECT_EQ(root->page(), VelmoraApp::Page::progress);
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::login; }));
  EXPECT_FALSE(preferences.getString(ConfigProvider::kTokenKey));
}

}  // namespace
}  // namespace velmora
