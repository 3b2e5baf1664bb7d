// What the session state tells after the agent answered differently than expected: the
// pending state follows what the agent holds, errors belong to the attempt that caused
// them, a lost agent is noticed, and a refused candidate keeps the agent's reason.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "agent.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/services/preferences.h"
#include "faults.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace velmora {
namespace {

using testing::blockOn;
using testing::runUntil;

class SessionStateTest : public ::testing::Test {
 protected:
  SessionStateTest() {
    currentLanguage = AppLanguage::en;
    provider = startProvider(prefs);
  }
  ~SessionStateTest() override {
    other.reset();
    provider.reset();
    currentLanguage = AppLanguage::sv;
  }

  std::unique_ptr<ConfigProvider> startProvider(MemoryPreferences& store) {
    auto started = std::make_unique<ConfigProvider>(store, timers);
    EXPECT_TRUE(runUntil([&] { return !started->isRestoringSession(); }));
    return started;
  }
  static void logIn(ConfigProvider& session, const testing::AgentThread& agent) {
    session.changeAgentUrl(agent.url());
    session.api.trustFingerprint(agent.fingerprint());
    blockOn(session.login(agent::kFactoryAdminName, agent::kDefaultAdminPassword, false));
    ASSERT_TRUE(session.isLoggedIn());
  }
  // The working document with the first route switched.
  ConfigModel withFirstRouteSwitched() const {
    const ConfigModel& base = *provider->workingConfig();
    const StaticRouteModel& route = base.staticRoutes[0];
    return base.copyWith(
        {.staticRoutes = base.staticRoutes.with(0, route.copyWith({.enabled = !route.enabled}))});
  }

  testing::AgentThread agent;
  MemoryPreferences prefs;
  MemoryPreferences otherPrefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
  std::unique_ptr<ConfigProvider> other;
};

// Switching a route off and on again leaves nothing to apply, although the agent counted
// two stores.
TEST_F(SessionStateTest, ARouteSwitchedOffAndOnAgainLeavesNothingPending) {
  logIn(*provider, agent);
  ASSERT_FALSE(provider->hasUnappliedChanges());
  EXPECT_TRUE(blockOn(provider->updateCandidate(withFirstRouteSwitched())));
  EXPECT_TRUE(provider->hasUnappliedChanges());
  EXPECT_TRUE(blockOn(provider->updateCandidate(withFirstRouteSwitched())));
  EXPECT_FALSE(provider->hasUnappliedChanges());
  EXPECT_FALSE(provider->hasPendingChanges());
}

// Moving a rule changes which rule matches, though no rule changed: it is pending too.
TEST_F(SessionStateTest, RulesMovedToAnotherPlaceArePending) {
  logIn(*provider, agent);
  const ConfigModel before = *provider->workingConfig();
  ASSERT_GE(before.policies.size(), 2u);
  const ConfigModel moved = before.copyWith(
      {.policies = before.policies.removeAt(0).insert(1, before.policies[0])});
  EXPECT_TRUE(blockOn(provider->updateCandidate(moved)));
  EXPECT_TRUE(provider->hasUnappliedChanges());
  EXPECT_TRUE(blockOn(provider->updateCandidate(before)));
  EXPECT_FALSE(provider->hasUnappliedChanges());
}

// After a refresh the pending state is what the agent holds: another client undid the
// change meanwhile.
TEST_F(SessionStateTest, ARefreshTakesThePendingStateFromTheAgent) {
  logIn(*provider, agent);
  EXPECT_TRUE(blockOn(provider->updateCandidate(withFirstRouteSwitched())));
  ASSERT_TRUE(provider->hasUnappliedChanges());
  other = startProvider(otherPrefs);
  logIn(*other, agent);
  EXPECT_TRUE(other->hasUnappliedChanges());  // read from the agent at login
  EXPECT_TRUE(blockOn(other->discardChanges()));
  blockOn(provider->refreshAll());
  EXPECT_FALSE(provider->hasUnappliedChanges());
}

// A logout ends the session's pending state, its countdown and its errors; the next
// login reads them from the agent afresh.
TEST_F(SessionStateTest, ALogoutClearsPendingStateCountdownAndErrors) {
  logIn(*provider, agent);
  EXPECT_TRUE(blockOn(provider->updateCandidate(withFirstRouteSwitched())));
  EXPECT_TRUE(blockOn(provider->applyChanges()));
  ASSERT_EQ(provider->applyStatus(), ApplyStatus::unconfirmed);
  // A failing operation leaves its error.
  ConfigModel broken = *provider->workingConfig();
  broken = broken.copyWith({.staticRoutes = broken.staticRoutes.with(
                                0, broken.staticRoutes[0].copyWith({.network = "10.99.0.0/33"}))});
  EXPECT_FALSE(blockOn(provider->updateCandidate(broken)));
  ASSERT_TRUE(provider->errorMessage());
  blockOn(provider->logout());
  EXPECT_FALSE(provider->hasUnappliedChanges());
  EXPECT_EQ(provider->applyStatus(), ApplyStatus::idle);
  EXPECT_FALSE(provider->rollbackTimerRunning());
  EXPECT_FALSE(provider->errorMessage());
  EXPECT_TRUE(provider->agentAnswering());
}

// The agent's reason for refusing a candidate is the error shown; nothing is stored.
TEST_F(SessionStateTest, ARefusedCandidateKeepsTheAgentsReason) {
  logIn(*provider, agent);
  const ConfigModel before = *provider->workingConfig();
  ConfigModel broken = before.copyWith(
      {.staticRoutes = before.staticRoutes.with(
           0, before.staticRoutes[0].copyWith({.network = "foo/bar", .gateway = "banana"}))});
  EXPECT_FALSE(blockOn(provider->updateCandidate(broken)));
  const std::optional<std::string> error = provider->errorMessage();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("static_routes[0].network"), std::string::npos) << *error;
  EXPECT_EQ(provider->workingConfig()->staticRoutes[0].network, before.staticRoutes[0].network);
  EXPECT_FALSE(provider->hasUnappliedChanges());
}

// A login error names the address it was tried on: it goes when the address changes, and
// it is read in the language shown now.
TEST_F(SessionStateTest, ALoginErrorBelongsToItsAddressAndFollowsTheLanguage) {
  provider->changeAgentUrl(agent.url());
  provider->api.trustFingerprint(agent.fingerprint());
  blockOn(provider->login(agent::kFactoryAdminName, "wrong password", false));
  ASSERT_FALSE(provider->isLoggedIn());
  const std::optional<std::string> english = provider->errorMessage();
  ASSERT_TRUE(english);
  EXPECT_NE(english->find(agent.url()), std::string::npos);
  provider->setLanguage(AppLanguage::sv);
  const std::optional<std::string> swedish = provider->errorMessage();
  ASSERT_TRUE(swedish);
  EXPECT_NE(*swedish, *english);
  EXPECT_NE(swedish->find(agent.url()), std::string::npos);
  provider->changeAgentUrl(agent.url());  // the same address: the error stays
  EXPECT_TRUE(provider->errorMessage());
  provider->changeAgentUrl("https://127.0.0.1:18444");
  EXPECT_FALSE(provider->errorMessage());
}

// A status read that gets no answer (garbage, an error status, a dropped connection)
// marks the agent as not answering until the next good answer.
TEST_F(SessionStateTest, AStatusReadWithoutAnswerMarksTheAgentAsNotAnswering) {
  logIn(*provider, agent);
  ASSERT_TRUE(provider->agentAnswering());
  agent::Fault garbage;
  garbage.body = "<html>not the agent</html>";
  agent::Fault failing;
  failing.status = 502;
  agent::Fault dropping;
  dropping.drop = true;
  for (agent::Fault fault : {garbage, failing, dropping}) {
    fault.path = "/api/v1/system";
    SCOPED_TRACE(fault.toJson().dump());
    agent.run([&fault](agent::Agent& a) { a.faults().add(fault); });
    blockOn(provider->refreshSystemStatus());
    EXPECT_FALSE(provider->agentAnswering());
    EXPECT_TRUE(provider->isLoggedIn());
    agent.run([](agent::Agent& a) { a.faults().clear(); });
    blockOn(provider->refreshSystemStatus());
    EXPECT_TRUE(provider->agentAnswering());
  }
}

}  // namespace
}  // namespace velmora
