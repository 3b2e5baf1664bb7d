// The login card, the own-password card and the user management against the demo agent:
// a user created, given a new password and deleted; the own password changed and used
// to log in again through the card; the rollback time-out's bounds and who may edit it.
#include "app/ui/views/settings/settings_login_card.h"

#include <nlohmann/json.hpp>
#include "app/ui/views/settings/settings_users_card.h"
#include "auth.h"
#include "tests/ui/views/settings/settings_cards_fixture.h"

namespace velmora {
namespace {

using testing::runUntil;

class UsersLoginTest : public SettingsCardsTest {
 protected:
  UsersCard& openUsers() {
    SettingsScreen& page = open();
    UsersCard& card = *page.usersCard();
    EXPECT_TRUE(runUntil([&] { return !card.loading() && !card.users().empty(); }));
    testing::drainMainContext();
    return card;
  }
  bool agentHasUser(const std::string& name) {
    const nlohmann::json users = agentState()["users"]["users"];
    for (const auto& user : users) {
      if (user.value("username", "") == name) return true;
    }
    return false;
  }
  // The agent's certificate is pinned as a login would have stored it.
  void pinAgent() { prefs.setString("tls_trust_" + agent.addressKey(), agent.fingerprint()); }
};

TEST_F(UsersLoginTest, AUserIsCreatedGivenAPasswordAndDeleted) {
  logIn();
  UsersCard& card = openUsers();
  ASSERT_EQ(card.users().size(), 1u);
  EXPECT_EQ(card.users()[0].username, "master");
  EXPECT_NE(card.deleteButton("master"), nullptr);
  EXPECT_EQ(card.deleteButton("master")->get_accessible()->get_name(),
            itemActionName("Delete user", "master"));

  // The agent decides about the password: its text, the fields kept.
  card.newName->set_text("alice");
  card.newPassword->set_text("short");
  click(card.createButton());
  ASSERT_TRUE(noticeShows("The password must have at least 8 characters."));
  EXPECT_EQ(area->color(), NoticeColor::error);
  EXPECT_EQ(card.newName->get_text(), "alice");

  card.newPassword->set_text("alice-password");
  card.roleChoice().set_active_id("admin");
  click(card.createButton());
  ASSERT_TRUE(noticeShows("User created"));
  EXPECT_EQ(card.newName->get_text(), "");
  EXPECT_EQ(card.newPassword->get_text(), "");
  EXPECT_EQ(card.roleChoice().get_active_id(), "admin");  // the role stays
  ASSERT_TRUE(runUntil([&] { return card.users().size() == 2u && !card.loading(); }));
  testing::drainMainContext();
  EXPECT_TRUE(card.users()[1].isAdmin());
  EXPECT_TRUE(agentHasUser("alice"));

  // A new password through the dialog.
  ASSERT_NE(card.resetButton("alice"), nullptr);
  card.resetButton("alice")->clicked();
  ASSERT_TRUE(runUntil([&] { return card.resetDialog() != nullptr; }));
  EXPECT_EQ(card.resetDialog()->get_title(), "Reset password for alice");
  card.resetPassword->set_text("another-password");
  card.resetDialog()->response(Gtk::RESPONSE_OK);
  ASSERT_TRUE(noticeShows("Password reset"));
  bool accepted = false;
  agent.run([&](agent::Agent& a) {
    const nlohmann::json state = a.exportState();
    for (const auto& user : state["users"]["users"]) {
      if (user["username"] == "alice")
        accepted = a.auth().checkPassword(user["id"], "another-password");
    }
  });
  EXPECT_TRUE(accepted);

  // Deleted without a question.
  card.deleteButton("alice")->clicked();
  ASSERT_TRUE(noticeShows("User deleted"));
  ASSERT_TRUE(runUntil([&] { return card.users().size() == 1u && !card.loading(); }));
  testing::drainMainContext();
  EXPECT_EQ(card.deleteButton("alice"), nullptr);
  EXPECT_FALSE(agentHasUser("alice"));
}

TEST_F(UsersLoginTest, TheOwnPasswordIsChangedAndLogsIn) {
  logIn();
  pinAgent();
  SettingsScreen& page = open();
  ChangePasswordCard& card = *page.passwordCard();
  card.current->set_text("not my password");
  card.next->set_text("a-new-password");
  click(card.changeButton());
  ASSERT_TRUE(noticeShows("The current password is wrong."));
  EXPECT_EQ(card.next->get_text(), "a-new-password");  // kept for another try

  card.current->set_text(agent::kDefaultAdminPassword);
  click(card.changeButton());
  ASSERT_TRUE(noticeShows("Password changed"));
  EXPECT_EQ(area->color(), NoticeColor::success);
  EXPECT_EQ(card.current->get_text(), "");
  EXPECT_EQ(card.next->get_text(), "");

  // The login card logs in again with it.
  LoginCard& login = *page.loginCard();
  EXPECT_EQ(login.address->get_text(), agent.url());
  EXPECT_EQ(login.statusText(), "Status: Logged in (token active)");
  login.username->set_text("master");
  login.password->set_text("a-new-password");
  click(login.loginButton());
  ASSERT_TRUE(noticeShows("Logged in as master at " + agent.url() + "!"));
  EXPECT_TRUE(provider->isLoggedIn());
  EXPECT_FALSE(login.loggingIn());
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/auth/login"), 2);
}

TEST_F(UsersLoginTest, AFailedLoginEndsTheSession) {
  logIn();
  pinAgent();
  SettingsScreen& page = open();
  LoginCard& login = *page.loginCard();
  login.username->set_text("master");
  login.password->set_text("wrong password");
  click(login.loginButton());
  ASSERT_TRUE(noticeShows("Login failed at " + agent.url()));
  EXPECT_FALSE(provider->isLoggedIn());
  EXPECT_EQ(login.statusText(), "Status: Not logged in");
}

TEST_F(UsersLoginTest, TheRollbackTimeoutIsBoundedAndStoredInTheCandidate) {
  logIn();
  SettingsScreen& page = open();
  LoginCard& card = *page.loginCard();
  ASSERT_TRUE(card.timeoutEditable());
  EXPECT_EQ(card.timeoutField().get_text(), "30");
  EXPECT_FALSE(card.timeoutSaveButton().is_sensitive());  // nothing differs

  const struct {
    const char* typed;
    bool stored;
  } cases[] = {{"9", false}, {"601", false}, {"600", true}, {" 10 ", true}};
  for (const auto& c : cases) {
    card.timeoutField().set_text(c.typed);
    ASSERT_TRUE(card.timeoutSaveButton().is_sensitive()) << c.typed;
    const auto before = agentCandidate()["settings"]["rollback_timeout_sec"];
    card.timeoutSaveButton().clicked();
    if (c.stored) {
      ASSERT_TRUE(
          noticeShows("Timeout saved to the candidate configuration — press Apply to activate it."))
          << c.typed;
      EXPECT_EQ(agentCandidate()["settings"]["rollback_timeout_sec"],
                std::stoi(std::string(c.typed)));
      EXPECT_TRUE(provider->hasUnappliedChanges());
      EXPECT_FALSE(card.timeoutSaveButton().is_sensitive());  // synchronised
    } else {
      ASSERT_TRUE(noticeShows("Enter a value between 10 and 600 seconds.")) << c.typed;
      EXPECT_EQ(agentCandidate()["settings"]["rollback_timeout_sec"], before) << c.typed;
    }
    area->dismiss();
  }
  EXPECT_EQ(card.timeoutField().get_text(), "10");  // the field holds the saved value
}

TEST_F(UsersLoginTest, AViewerSeesTheTimeoutAsText) {
  logIn();
  EXPECT_EQ(testing::blockOn(provider->api.createUser("viewer1", "viewer-password", "viewer")),
            std::nullopt);
  testing::blockOn(provider->login("viewer1", "viewer-password", false));
  ASSERT_TRUE(provider->isLoggedIn());
  ASSERT_FALSE(provider->isAdmin());
  SettingsScreen& page = open();
  LoginCard& card = *page.loginCard();
  EXPECT_FALSE(card.timeoutEditable());
  EXPECT_EQ(card.timeoutReadOnlyText(), "30 s");
  EXPECT_EQ(page.shownCards(),
            (std::vector<SettingsCard>{SettingsCard::language, SettingsCard::changePassword,
                                       SettingsCard::theme, SettingsCard::login}));
}

}  // namespace
}  // namespace velmora
