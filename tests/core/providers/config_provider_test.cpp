// The session state and the change workflow against the in-process demo agent over real
// HTTPS. The provider's time is virtual (ManualTimerSource); the agent's rollback timer
// runs on a hand-driven clock of its own.
#include "app/core/providers/config_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "agent.h"
#include "app/core/i18n/localization.h"
#include "app/core/services/preferences.h"
#include "app/core/services/tls_trust_io.h"
#include "faults.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {
namespace {

using testing::blockOn;
using testing::runUntil;
namespace ag = velmora::agent;

class ProviderTest : public ::testing::Test {
 protected:
  ProviderTest() { currentLanguage = AppLanguage::en; }
  ~ProviderTest() override {
    provider.reset();
    currentLanguage = AppLanguage::sv;
  }

  std::string url() const { return agent.url(); }
  std::string addressKey() const { return agent.addressKey(); }
  std::string fingerprint() const { return agent.fingerprint(); }

  // Starts the provider and waits until it has restored (or not) the saved session.
  void startProvider() {
    provider = std::make_unique<ConfigProvider>(prefs, timers);
    subscription = provider->changes().subscribe([this]() { ++notifications; });
    ASSERT_TRUE(runUntil([this]() { return !provider->isRestoringSession(); }));
  }

  // Logs in as the factory administrator, trusting the agent's certificate.
  bool logIn(bool remember, const std::string& password = ag::kDefaultAdminPassword) {
    provider->changeAgentUrl(url());
    provider->api.trustFingerprint(fingerprint());
    blockOn(provider->login(ag::kFactoryAdminName, password, remember));
    return provider->isLoggedIn();
  }

  // Stores a remembered session for the address, as an earlier run would have.
  void rememberSession(const std::string& token) {
    prefs.setString("firewall_url", url());
    prefs.setString("firewall_token", token);
    prefs.setString("firewall_role", "admin");
    prefs.setString("firewall_user", "master");
    prefs.setBool("firewall_remember", true);
    prefs.setString("firewall_remember_user", "master");
    setTrustedFingerprint(prefs, addressKey(), fingerprint());
  }

  std::string agentToken() { return agent.token(); }

  // The candidate with another rollback time-out.
  ConfigModel candidateWithTimeout(std::int64_t seconds) const {
    const ConfigModel& base = *provider->workingConfig();
    return base.copyWith(
        {.settings = share(base.settings->copyWith({.rollbackTimeoutSec = seconds}))});
  }

  testing::AgentThread agent;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
  Subscription subscription;
  int notifications = 0;
};

// --- Start-up ---------------------------------------------------------------------------

TEST_F(ProviderTest, NoSavedSessionEndsRestoringAtOnce) {
  provider = std::make_unique<ConfigProvider>(prefs, timers);
  EXPECT_FALSE(provider->isRestoringSession());  // nothing to ask the agent
  EXPECT_FALSE(provider->isLoggedIn());
  EXPECT_EQ(provider->api.baseUrl, "https://localhost:8443");
}

TEST_F(ProviderTest, HttpAddressIsRewrittenAndNoSessionIsTried) {
  prefs.setString("firewall_url", "http://10.0.0.1:8443");
  startProvider();
  EXPECT_EQ(prefs.getString("firewall_url"), "https://10.0.0.1:8443");
  EXPECT_EQ(provider->api.baseUrl, "https://10.0.0.1:8443");
  EXPECT_FALSE(provider->isLoggedIn());
}

TEST_F(ProviderTest, LanguageIsRestoredOnlyFromExactName) {
  struct Case {
    const char* stored;
    AppLanguage expected;
  };
  for (Case c : {Case{"en", AppLanguage::en}, Case{"EN", AppLanguage::sv},
                 Case{"sv", AppLanguage::sv}, Case{"fi", AppLanguage::sv}}) {
    currentLanguage = AppLanguage::sv;
    prefs.setString("app_language", c.stored);
    startProvider();
    EXPECT_EQ(provider->language(), c.expected) << c.stored;
    EXPECT_EQ(currentLanguage, c.expected) << c.stored;
  }
}

TEST_F(ProviderTest, RememberedSessionIsRestoredWithItsDocuments) {
  rememberSession(agentToken());
  startProvider();
  ASSERT_TRUE(provider->isLoggedIn());
  EXPECT_EQ(provider->statusMessage(), "Logged in");
  EXPECT_TRUE(provider->systemStatus().has_value());
  ASSERT_TRUE(runUntil([this]() { return provider->candidateConfig().has_value(); }));
  EXPECT_TRUE(provider->runningConfig().has_value());
  EXPECT_TRUE(provider->isAdmin());
}

TEST_F(ProviderTest, RejectedTokenForgetsTheSessionButNotTheUser) {
  rememberSession("no-such-token");
  startProvider();
  EXPECT_FALSE(provider->isLoggedIn());
  EXPECT_FALSE(prefs.getString("firewall_token"));
  EXPECT_FALSE(prefs.getString("firewall_role"));
  EXPECT_FALSE(prefs.getString("firewall_user"));
  EXPECT_EQ(prefs.getString("firewall_remember_user"), "master");
  EXPECT_EQ(prefs.getString("firewall_url"), url());
  EXPECT_FALSE(provider->api.token);
}

TEST_F(ProviderTest, ChangedCertificateForgetsTheSession) {
  rememberSession(agentToken());
  setTrustedFingerprint(prefs, addressKey(), std::string(64, 'a'));  // pinned another one
  startProvider();
  EXPECT_FALSE(provider->isLoggedIn());
  EXPECT_FALSE(prefs.getString("firewall_token"));
}

TEST_F(ProviderTest, SilentAgentIsGivenUpAfterSixSeconds) {
  testing::TestServer silent;
  silent.on("GET", "/api/v1/system", testing::TestResponse::hang());
  prefs.setString("firewall_url", silent.baseUrl());
  prefs.setString("firewall_token", "t");
  prefs.setString("firewall_remember_user", "master");
  setTrustedFingerprint(prefs, silent.addressKey(), silent.certificate().sha256());
  provider = std::make_unique<ConfigProvider>(prefs, timers);
  ASSERT_TRUE(runUntil([&silent]() { return silent.requests().size() == 1; }));
  timers.advance(Millis(5999));
  EXPECT_TRUE(provider->isRestoringSession());
  timers.advance(Millis(1));
  ASSERT_TRUE(runUntil([this]() { return !provider->isRestoringSession(); }));
  EXPECT_FALSE(provider->isLoggedIn());
  EXPECT_FALSE(prefs.getString("firewall_token"));
  EXPECT_EQ(prefs.getString("firewall_remember_user"), "master");
}

// --- Login and logout -------------------------------------------------------------------

TEST_F(ProviderTest, LoginWithAndWithoutRememberWritesThePreferences) {
  startProvider();
  ASSERT_TRUE(logIn(/*remember=*/true));
  EXPECT_EQ(prefs.getString("firewall_url"), url());
  EXPECT_EQ(prefs.getBool("firewall_remember"), true);
  EXPECT_EQ(prefs.getString("firewall_remember_user"), "master");
  EXPECT_EQ(prefs.getString("firewall_token"), provider->api.token);
  EXPECT_EQ(prefs.getString("firewall_role"), "admin");
  EXPECT_EQ(prefs.getString("firewall_user"), "master");
  EXPECT_TRUE(provider->runningConfig() && provider->candidateConfig());
  EXPECT_FALSE(provider->isLoading());

  ASSERT_TRUE(logIn(/*remember=*/false));
  EXPECT_EQ(prefs.getBool("firewall_remember"), false);
  EXPECT_FALSE(prefs.getString("firewall_remember_user"));
  EXPECT_FALSE(prefs.getString("firewall_token"));
  EXPECT_TRUE(ConfigProvider::loadRememberedUsername(prefs) == std::nullopt);
}

TEST_F(ProviderTest, FailedLoginNamesTheAddress) {
  startProvider();
  EXPECT_FALSE(logIn(false, "wrong password"));
  EXPECT_EQ(provider->errorMessage(), "Login failed against " + url());
  EXPECT_FALSE(provider->statusMessage());
  EXPECT_FALSE(provider->isLoading());
}

TEST_F(ProviderTest, LogoutKeepsAddressAndRememberedUser) {
  startProvider();
  ASSERT_TRUE(logIn(true));
  blockOn(provider->logout());
  EXPECT_FALSE(provider->isLoggedIn());
  EXPECT_FALSE(provider->api.token || provider->api.role || provider->api.user);
  EXPECT_FALSE(provider->runningConfig() || provider->candidateConfig() ||
               provider->systemStatus());
  EXPECT_EQ(prefs.getString("firewall_url"), url());
  EXPECT_EQ(prefs.getBool("firewall_remember"), true);
  EXPECT_EQ(ConfigProvider::loadRememberedUsername(prefs), "master");
  EXPECT_FALSE(prefs.getString("firewall_token"));
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/auth/logout"), 1);
}

TEST_F(ProviderTest, ADocumentThatCannotBeReadIsNamedNotShownAsNone) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  EXPECT_FALSE(provider->errorMessage());
  // Another agent's document with a value this client cannot hold.
  ag::Fault fault;
  fault.path = "/api/v1/config/candidate";
  fault.method = "GET";
  fault.body = R"({"settings": {"rollback_timeout_sec": 18446744073709551616}})";
  agent.run([&fault](ag::Agent& a) { a.faults().add(fault); });
  blockOn(provider->refreshAll());
  ASSERT_TRUE(provider->errorMessage());
  EXPECT_NE(provider->errorMessage()->find("rollback_timeout_sec"), std::string::npos)
      << *provider->errorMessage();
  EXPECT_EQ(provider->errorMessage()->rfind("The firewall's configuration could not be read", 0),
            0u);
}

TEST_F(ProviderTest, RoleTestIsExact) {
  startProvider();
  for (auto [role, admin] : std::vector<std::pair<const char*, bool>>{
           {"admin", true}, {"Admin", false}, {"viewer", false}, {"", false}}) {
    provider->api.role = role;
    EXPECT_EQ(provider->isAdmin(), admin) << role;
  }
  provider->api.role.reset();
  EXPECT_FALSE(provider->isAdmin());
}

// --- Change workflow --------------------------------------------------------------------

TEST_F(ProviderTest, UpdateAndDiscard) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  const ConfigModel edited = candidateWithTimeout(45);
  blockOn(provider->updateCandidate(edited));
  EXPECT_TRUE(provider->hasPendingChanges());
  EXPECT_EQ(provider->candidateConfig()->settings->rollbackTimeoutSec, 45);
  auto stored = blockOn(provider->api.getCandidateConfig());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->settings->rollbackTimeoutSec, 45);

  EXPECT_TRUE(blockOn(provider->discardChanges()));
  EXPECT_FALSE(provider->hasPendingChanges());
  EXPECT_EQ(provider->candidateConfig()->toJsonText(), provider->runningConfig()->toJsonText());
  EXPECT_FALSE(provider->errorMessage());
}

TEST_F(ProviderTest, ApplyWithoutCandidateDoesNothing) {
  startProvider();
  const int before = notifications;
  EXPECT_FALSE(blockOn(provider->applyChanges()));
  EXPECT_EQ(notifications, before);
  EXPECT_FALSE(provider->isLoading());
}

TEST_F(ProviderTest, ApplyThenConfirm) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  blockOn(provider->updateCandidate(candidateWithTimeout(45)));
  ASSERT_TRUE(blockOn(provider->applyChanges()));
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::unconfirmed);
  EXPECT_EQ(provider->rollbackSecondsLeft(), 45);
  EXPECT_FALSE(provider->hasPendingChanges());
  timers.advance(std::chrono::seconds(3));
  EXPECT_EQ(provider->rollbackSecondsLeft(), 42);

  ASSERT_TRUE(blockOn(provider->confirmChanges()));
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::idle);
  EXPECT_EQ(provider->rollbackSecondsLeft(), 0);
  EXPECT_FALSE(provider->rollbackTimerRunning());
  EXPECT_EQ(provider->runningConfig()->settings->rollbackTimeoutSec, 45);
}

TEST_F(ProviderTest, CountdownShowsEverySecondAndExpiresWithoutAnAgentCall) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  blockOn(provider->updateCandidate(candidateWithTimeout(30)));
  ASSERT_TRUE(blockOn(provider->applyChanges()));
  std::vector<int> shown{provider->rollbackSecondsLeft()};
  Subscription watch = provider->changes().subscribe([&]() {
    if (provider->applyStatus() == ApplyStatus::unconfirmed) {
      shown.push_back(provider->rollbackSecondsLeft());
    }
  });
  timers.advance(std::chrono::seconds(29));
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::unconfirmed);
  std::vector<int> expected;
  for (int s = 30; s >= 1; --s) expected.push_back(s);
  EXPECT_EQ(shown, expected);

  const int readsBefore = agent.requestsTo("GET", "/api/v1/config/running");
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::idle);
  EXPECT_EQ(provider->rollbackSecondsLeft(), 0);
  EXPECT_FALSE(provider->hasPendingChanges());
  ASSERT_TRUE(runUntil([&]() { return agent.requestsTo("GET", "/api/v1/config/running") > readsBefore; }));
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/config/rollback"), 0);
  // Once the reloads are read, no timer is left (each read has its own time limit until then).
  EXPECT_TRUE(runUntil([&]() { return timers.pending() == 0u; }));
}

TEST_F(ProviderTest, FailingConfirmKeepsTheCountdown) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  blockOn(provider->updateCandidate(candidateWithTimeout(30)));
  ASSERT_TRUE(blockOn(provider->applyChanges()));
  agent.advanceClock(std::chrono::seconds(31));  // the agent rolled back on its own
  EXPECT_FALSE(blockOn(provider->confirmChanges()));
  EXPECT_EQ(provider->errorMessage(), "Confirmation failed");
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::unconfirmed);
  EXPECT_TRUE(provider->rollbackTimerRunning());
  EXPECT_EQ(provider->rollbackSecondsLeft(), 30);
}

TEST_F(ProviderTest, RollbackEndsTheCountdownAndReloads) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  blockOn(provider->updateCandidate(candidateWithTimeout(60)));
  ASSERT_TRUE(blockOn(provider->applyChanges()));
  EXPECT_TRUE(blockOn(provider->rollbackChanges()));
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::idle);
  EXPECT_FALSE(provider->rollbackTimerRunning());
  EXPECT_EQ(provider->runningConfig()->settings->rollbackTimeoutSec, 30);
  // A rollback the agent refuses (nothing waits any more) still ends everything.
  EXPECT_FALSE(blockOn(provider->rollbackChanges()));
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::idle);
}

TEST(RollbackClamp, Table) {
  struct Case {
    std::optional<std::int64_t> configured;
    int seconds;
  };
  for (Case c : {Case{5, 10}, Case{0, 30}, Case{601, 600}, Case{45, 45}, Case{-3, 30},
                 Case{1, 10}, Case{9, 10}, Case{10, 10}, Case{600, 600}, Case{std::nullopt, 30}}) {
    EXPECT_EQ(ConfigProvider::clampRollbackSeconds(c.configured), c.seconds)
        << (c.configured ? *c.configured : -999);
  }
}

TEST_F(ProviderTest, ApplyUsesTheClampedTimeout) {
  startProvider();
  ASSERT_TRUE(logIn(false));
  blockOn(provider->updateCandidate(candidateWithTimeout(5)));
  ASSERT_TRUE(blockOn(provider->applyChanges()));
  EXPECT_EQ(provider->rollbackSecondsLeft(), 10);
}

}  // namespace
}  // namespace velmora
