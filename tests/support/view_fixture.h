#pragma once
// A logged-in session state against the in-process demo agent, and a window for a view.
#include <memory>

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "agent.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/services/preferences.h"
#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/notice.h"
#include "config_store.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    currentLanguage = AppLanguage::en;
    installApplicationStyle();
    provider = std::make_unique<ConfigProvider>(prefs, timers);
  }
  ~ViewTest() override {
    window.reset();
    provider.reset();
    currentLanguage = AppLanguage::sv;
  }

  void logIn() {
    provider->changeAgentUrl(agent.url());
    provider->api.trustFingerprint(agent.fingerprint());
    testing::blockOn(
        provider->login(agent::kFactoryAdminName, agent::kDefaultAdminPassword, false));
    ASSERT_TRUE(provider->isLoggedIn());
    ASSERT_TRUE(provider->workingConfig());
  }

  // The candidate document as the agent holds it.
  nlohmann::json agentCandidate() {
    nlohmann::json doc;
    agent.run([&doc](agent::Agent& a) { doc = a.config().candidate(); });
    return doc;
  }

  // Shows `view` in a window of its own, 1000 × 700.
  void show(Gtk::Widget& view) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    window->add(view);
    window->show_all();
    testing::drainMainContext();
  }

  // Runs the loop until the provider has stored the candidate.
  void waitForStore() {
    ASSERT_TRUE(testing::runUntil([this] { return !provider->isLoading(); }));
  }

  testing::AgentThread agent;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
  std::unique_ptr<Gtk::Window> window;
};

// A view of type `Screen` shown in a window of its own, under its notices.
template <class Screen>
class ShownViewTest : public ViewTest {
 protected:
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  // Shows a new view.
  void open() {
    screen = std::make_unique<Screen>(*provider, timers);
    notices.add(*screen);
    show(notices);
  }

  NoticeArea notices{timers};
  std::unique_ptr<Screen> screen;
};

}  // namespace velmora
