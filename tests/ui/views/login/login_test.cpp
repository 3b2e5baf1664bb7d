// The login view against the demo agent over HTTPS: the certificate check with its
// dialogs, the login, the error text, and the view's own behaviour (remembered user,
// language, one attempt at a time).
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "agent.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/login/login_screen.h"
#include "app/ui/root_view.h"
#include "app/core/services/preferences.h"
#include "app/core/services/tls_trust_io.h"
#include "app/ui/widgets/view_helpers.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// The demo agent's administrator.
constexpr const char* kUser = agent::kFactoryAdminName;
constexpr const char* kPassword = agent::kDefaultAdminPassword;

class LoginTest : public ::testing::Test {
 protected:
  LoginTest() {
    window.set_default_size(1000, 900);
    currentLanguage = AppLanguage::sv;
    preferences.values[ConfigProvider::kLanguageKey] = std::string("en");
  }
  ~LoginTest() override {
    root.reset();
    drainMainContext();
  }

  void open(TimerSource& timers = TimerSource::system()) {
    root = std::make_unique<VelmoraApp>(preferences, timers);
    window.add(*root);
    window.show_all();
    ASSERT_TRUE(runUntilTrue([&] { return window.get_mapped(); }));
  }
  ConfigProvider& provider() { return root->provider(); }

  Gtk::Entry& entry(const char* name) {
    auto* found = findByName<Gtk::Entry>(name, &window);
    if (found == nullptr) throw std::runtime_error(std::string("no field ") + name);
    return *found;
  }
  void enterCredentials(const std::string& password = kPassword) {
    typeInto(entry("Firewall address"), agent.url());
    typeInto(entry("Username"), kUser);
    typeInto(entry("Password"), password);
  }
  void pressLogin() {
    auto* button = findByName<Gtk::Button>("Log in", &window);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(click(*button));
  }
  // Runs until the attempt has an outcome: logged in, an error, or a dialog.
  void runUntilSettled() {
    runUntilTrue([&] {
      return provider().isLoggedIn() || provider().errorMessage() || shownWindows().size() > 1 ||
             !loginScreenBusy();
    });
  }
  bool loginScreenBusy() {
    auto* screen = dynamic_cast<LoginScreen*>(root->screen());
    return screen != nullptr && screen->attemptRunning();
  }
  void answer(Gtk::Window* dialog, const char* button) {
    ASSERT_NE(dialog, nullptr);
    auto* pressed = findByName<Gtk::Button>(button, dialog);
    ASSERT_NE(pressed, nullptr) << button;
    ASSERT_TRUE(click(*pressed));
  }
  // A first login that trusts the certificate, then a logout back to the login view.
  void loginTrustingThenLogOut() {
    enterCredentials();
    pressLogin();
    answer(waitForWindow("New certificate"), "Trust & connect");
    ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::main; }));
    auto* logout = findByName<Gtk::Button>("Log out", &window);
    ASSERT_NE(logout, nullptr);
    ASSERT_TRUE(click(*logout));
    ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::login; }));
  }
  std::optional<std::string> storedPin() {
    return getTrustedFingerprint(preferences, agent.addressKey());
  }
  // Where the error row ends, in the visible part of the login view; 0 while it has no place.
  int errorRowBottom() {
    for (Gtk::Widget* widget : widgetsBelow(*root->screen())) {
      if (widget->get_style_context()->has_class("login-error") && widget->get_mapped()) {
        int x = 0, y = 0;
        widget->translate_coordinates(*root->screen(), 0, 0, x, y);
        return y + widget->get_allocated_height();
      }
    }
    return 0;
  }
  std::optional<std::string> shownError() {
    auto* screen = root->screen();
    for (Gtk::Widget* widget : widgetsBelow(*screen)) {
      if (widget->get_style_context()->has_class("login-error") && isShown(*widget)) {
        auto texts = shownTexts(*widget);
        return texts.empty() ? std::string() : std::string(texts.back());
      }
    }
    return std::nullopt;
  }

  MemoryPreferences preferences;
  AgentThread agent;
  Gtk::Window window;
  std::unique_ptr<VelmoraApp> root;
};

TEST_F(LoginTest, FirstLoginAsksToTrustTheCertificateThenLogsInAndStoresThePin) {
  open();
  enterCredentials();
  pressLogin();
  Gtk::Window* dialog = waitForWindow("New certificate");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->get_modal());
  const auto texts = shownTexts(*dialog);
  const std::vector<Glib::ustring> expected = {
      "New certificate", "Firewall's certificate:", agent.fingerprint(), "Trust this certificate?"};
  ASSERT_GE(texts.size(), expected.size());
  EXPECT_EQ(std::vector<Glib::ustring>(texts.begin(), texts.begin() + 4), expected);
  EXPECT_TRUE(std::regex_match(std::string(texts[2]), std::regex("[0-9a-f]{64}")));
  // Wrapped over two lines, the fingerprint gains no hyphen that is not in it.
  for (Gtk::Widget* widget : widgetsBelow(*dialog)) {
    auto* label = dynamic_cast<Gtk::Label*>(widget);
    if (label == nullptr || label->get_text() != agent.fingerprint()) continue;
    bool hyphensOff = false;
    GSList* attributes = pango_attr_list_get_attributes(label->get_attributes().gobj());
    for (GSList* item = attributes; item != nullptr; item = item->next) {
      auto* attribute = static_cast<PangoAttribute*>(item->data);
      if (attribute->klass->type == PANGO_ATTR_INSERT_HYPHENS) {
        hyphensOff = reinterpret_cast<PangoAttrInt*>(attribute)->value == 0;
      }
      pango_attribute_destroy(attribute);
    }
    g_slist_free(attributes);
    EXPECT_TRUE(hyphensOff);
  }
  EXPECT_FALSE(storedPin());
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/auth/login"), 0);

  answer(dialog, "Trust & connect");
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::main; }));
  EXPECT_EQ(storedPin(), agent.fingerprint());
  EXPECT_EQ(preferences.getString("tls_trust_" + agent.addressKey()), agent.fingerprint());
  EXPECT_EQ(findWindow("New certificate"), nullptr);
  EXPECT_EQ(provider().api.user, kUser);
}

TEST_F(LoginTest, SecondLoginToTheSameAddressAsksNothing) {
  open();
  loginTrustingThenLogOut();
  enterCredentials();
  pressLogin();
  runUntilSettled();
  EXPECT_EQ(shownWindows().size(), 1u) << "a dialog was shown";
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::main; }));
}

TEST_F(LoginTest, ChangedCertificateShowsBothFingerprintsAndConnectingAnywayReplacesThePin) {
  open();
  loginTrustingThenLogOut();
  const std::string old = agent.fingerprint();
  agent.rotateCertificate();
  ASSERT_NE(agent.fingerprint(), old);

  enterCredentials();
  pressLogin();
  Gtk::Window* dialog = waitForWindow("The certificate has changed!");
  ASSERT_NE(dialog, nullptr);
  const auto texts = shownTexts(*dialog);
  auto after = [&](const char* heading) -> std::string {
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
      if (texts[i] == heading) return texts[i + 1];
    }
    return "";
  };
  EXPECT_EQ(after("Expected:"), old);
  EXPECT_EQ(after("Actual:"), agent.fingerprint());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "This could mean a man-in-the-middle attack."),
            texts.end());

  answer(dialog, "Connect anyway");
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::main; }));
  EXPECT_EQ(storedPin(), agent.fingerprint());
}

TEST_F(LoginTest, DecliningACertificateEndsTheAttemptWithoutATrace) {
  open();
  enterCredentials();
  pressLogin();
  answer(waitForWindow("New certificate"), "Cancel");
  ASSERT_TRUE(runUntilTrue([&] { return !loginScreenBusy(); }));
  EXPECT_EQ(findWindow("New certificate"), nullptr);
  EXPECT_EQ(root->page(), VelmoraApp::Page::login);
  EXPECT_FALSE(storedPin());
  EXPECT_FALSE(shownError());
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/auth/login"), 0);
  EXPECT_EQ(entry("Password").get_text(), kPassword);
}

TEST_F(LoginTest, WrongPasswordShowsLoginFailedAndKeepsTheFields) {
  preferences.values["tls_trust_" + agent.addressKey()] = agent.fingerprint();
  window.set_default_size(1000, 700);
  open();
  enterCredentials("not-the-password");
  pressLogin();
  ASSERT_TRUE(runUntilTrue([&] { return shownError().has_value(); }));
  EXPECT_EQ(*shownError(), "Login failed against " + agent.url());
  // Below the fold of a low window, the error is scrolled into view.
  ASSERT_TRUE(runUntilTrue([&] { return errorRowBottom() > 0; }));
  EXPECT_LE(errorRowBottom(), root->screen()->get_allocated_height());
  EXPECT_EQ(root->page(), VelmoraApp::Page::login);
  EXPECT_EQ(entry("Username").get_text(), kUser);
  EXPECT_EQ(entry("Password").get_text(), "not-the-password");
  EXPECT_EQ(shownWindows().size(), 1u);
}

TEST_F(LoginTest, UnreachableAgentShowsWhyTheCertificateCouldNotBeRead) {
  open();
  typeInto(entry("Firewall address"), "https://127.0.0.1:" + std::to_string(refusedPort()));
  typeInto(entry("Username"), kUser);
  typeInto(entry("Password"), kPassword);
  pressLogin();
  Gtk::Window* dialog = waitForWindow("Could not verify the certificate");
  ASSERT_NE(dialog, nullptr);
  const auto texts = shownTexts(*dialog);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_FALSE(texts.back().empty());  // the connection error's own text
  answer(dialog, "OK");
  ASSERT_TRUE(runUntilTrue([&] { return !loginScreenBusy(); }));
  EXPECT_EQ(root->page(), VelmoraApp::Page::login);
  EXPECT_FALSE(shownError());
}

TEST_F(LoginTest, EnterInThePasswordFieldStartsOneLoginOnly) {
  preferences.values["tls_trust_" + agent.addressKey()] = agent.fingerprint();
  open();
  enterCredentials();
  pressEnter(entry("Password"));
  pressEnter(entry("Password"));
  ASSERT_TRUE(runUntilTrue([&] { return root->page() == VelmoraApp::Page::main; }));
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/auth/login"), 1);
}

TEST_F(LoginTest, EmptyAddressSkipsTheCheckAndFailsNamingTheNormalisedAddress) {
  open();
  EXPECT_EQ(entry("Firewall address").get_text(), "");  // the default address is not shown
  EXPECT_EQ(entry("Firewall address").get_placeholder_text(), "https://192.168.1.1:8443");
  typeInto(entry("Username"), kUser);
  typeInto(entry("Password"), kPassword);
  pressLogin();
  ASSERT_TRUE(runUntilTrue([&] { return shownError().has_value(); }));
  EXPECT_EQ(*shownError(), "Login failed against https:/");
  EXPECT_EQ(shownWindows().size(), 1u);
}

// --- The view without an agent ---------------------------------------------------------

TEST_F(LoginTest, RememberedUserIsFilledInAndThePasswordTakesTheFocus) {
  preferences.values[ConfigProvider::kRememberKey] = true;
  preferences.values[ConfigProvider::kRememberUserKey] = std::string("admin2");
  preferences.values[ConfigProvider::kUrlKey] = std::string("https://10.0.0.1:8443");
  open();
  EXPECT_EQ(entry("Firewall address").get_text(), "https://10.0.0.1:8443");
  EXPECT_EQ(entry("Username").get_text(), "admin2");
  EXPECT_EQ(entry("Password").get_text(), "");
  auto* remember = findByName<Gtk::CheckButton>("Remember me", &window);
  ASSERT_NE(remember, nullptr);
  EXPECT_TRUE(remember->get_active());
  EXPECT_TRUE(runUntilTrue([&] { return entry("Password").is_focus(); }));
}

TEST_F(LoginTest, WithoutARememberedUserTheUserNameTakesTheFocus) {
  open();
  EXPECT_TRUE(runUntilTrue([&] { return entry("Username").is_focus(); }));
  auto* remember = findByName<Gtk::CheckButton>("Remember me", &window);
  ASSERT_NE(remember, nullptr);
  EXPECT_FALSE(remember->get_active());
}

TEST_F(LoginTest, LanguageToggleChangesEveryTextAtOnceAndIsStored) {
  preferences.values.erase(ConfigProvider::kLanguageKey);
  open();
  ASSERT_NE(findByName<Gtk::Entry>("Brandväggens adress", &window), nullptr);
  auto* swedish = findByName<Gtk::Button>("SV", &window);
  auto* english = findByName<Gtk::Button>("EN", &window);
  ASSERT_TRUE(swedish && english);
  EXPECT_FALSE(click(*swedish));  // the current language cannot be pressed
  ASSERT_TRUE(click(*english));

  for (const char* name : {"Firewall address", "Username", "Password"}) {
    EXPECT_NE(findByName<Gtk::Entry>(name, &window), nullptr) << name;
  }
  EXPECT_EQ(entry("Username").get_placeholder_text(), "master");
  for (const char* name : {"Log in", "Show password", "EN", "SV"}) {
    EXPECT_NE(findByName<Gtk::Button>(name, &window), nullptr) << name;
  }
  EXPECT_NE(findByName<Gtk::CheckButton>("Remember me", &window), nullptr);
  // A short name; the paragraph is its tooltip and description.
  auto* help = findByName<Gtk::Button>("Help: Remember me", &window);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->get_tooltip_text(), tr("login.remember_me_tooltip").data());
  EXPECT_EQ(help->get_accessible()->get_description(), tr("login.remember_me_tooltip").data());
  const auto texts = shownTexts(window);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Admin interface"), texts.end());
  EXPECT_EQ(preferences.getString(ConfigProvider::kLanguageKey), "en");
  EXPECT_FALSE(english->is_sensitive());
  EXPECT_TRUE(swedish->is_sensitive());
}

TEST_F(LoginTest, EyeButtonShowsAndHidesThePassword) {
  open();
  Gtk::Entry& password = entry("Password");
  EXPECT_FALSE(password.get_visibility());
  EXPECT_EQ(password.get_invisible_char(), gunichar{0x2022});
  auto* show = findByName<Gtk::Button>("Show password", &window);
  ASSERT_NE(show, nullptr);
  ASSERT_TRUE(click(*show));
  EXPECT_TRUE(password.get_visibility());
  auto* hide = findByName<Gtk::Button>("Hide password", &window);
  ASSERT_EQ(hide, show);
  ASSERT_TRUE(click(*hide));
  EXPECT_FALSE(password.get_visibility());
}

TEST_F(LoginTest, RememberHelpShowsForSixSecondsAndTheRowTogglesTheBox) {
  ManualTimerSource timers;
  open(timers);
  auto* remember = findByName<Gtk::CheckButton>("Remember me", &window);
  ASSERT_NE(remember, nullptr);
  ASSERT_TRUE(click(*remember));
  EXPECT_TRUE(remember->get_active());
  EXPECT_TRUE(remember->get_hexpand());  // the whole row, up to the help icon

  auto* help = findByName<Gtk::Button>(
      itemActionName(tr("views.help").data(), tr("login.remember_me").data()), &window);
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(click(*help));
  Gtk::Popover* popover = nullptr;
  for (Gtk::Widget* widget : widgetsBelow(window)) {
    auto* candidate = dynamic_cast<Gtk::Popover*>(widget);
    if (candidate != nullptr && candidate->get_relative_to() == help) popover = candidate;
  }
  ASSERT_NE(popover, nullptr);
  EXPECT_NE(std::find(shownTexts(*popover).begin(), shownTexts(*popover).end(),
                      tr("login.remember_me_tooltip").data()),
            shownTexts(*popover).end());
  EXPECT_TRUE(runUntilTrue([&] { return popover->get_visible(); }));
  timers.advance(Millis(5999));
  EXPECT_TRUE(popover->get_visible());
  timers.advance(Millis(1));
  EXPECT_TRUE(runUntilTrue([&] { return !popover->get_visible(); }));
}

}  // namespace
}  // namespace velmora
