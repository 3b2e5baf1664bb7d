// The mail notifications against the demo agent: the settings read, saved (the password
// kept on the agent when the field is left empty) and a test mail sent with the fields
// as they stand; the agent's refusals after their fixed prefixes.
#include "notifications.h"

#include <nlohmann/json.hpp>

#include "app/ui/views/settings/settings_notifications_card.h"
#include "tests/ui/views/settings/settings_cards_fixture.h"

namespace velmora {
namespace {

using testing::runUntil;

class NotificationsTest : public SettingsCardsTest {
 protected:
  NotificationsCard& openCard() {
    SettingsScreen& page = open();
    NotificationsCard& card = *page.notificationsCard();
    EXPECT_TRUE(runUntil([&] { return !card.loading(); }));
    return card;
  }
  nlohmann::json stored() {
    nlohmann::json settings;
    agent.run([&](agent::Agent& a) { settings = a.notifications().exportState(); });
    return settings;
  }
};

TEST_F(NotificationsTest, SavedAndATestMailSent) {
  logIn();
  NotificationsCard& card = openCard();
  EXPECT_EQ(card.port->get_text(), "587");
  EXPECT_EQ(card.securityChoice().get_active_id(), "starttls");
  EXPECT_TRUE(card.autoBlockBox().get_active());
  EXPECT_EQ(card.passwordLabel(), "Lösenord (valfritt)");

  // Without a server the agent refuses a test: its text after the prefix.
  click(card.testButton());
  ASSERT_TRUE(noticeShows("Test misslyckades: The SMTP server is missing."));
  EXPECT_EQ(area->color(), NoticeColor::error);

  card.enabledSwitch().set_active(true);
  card.host->set_text(" mail.example.lan ");
  card.port->set_text("25 ");
  card.securityChoice().set_active_id("none");
  card.user->set_text("fw");
  card.password->set_text("smtp-secret");
  card.from->set_text("fw@example.lan");
  card.to->set_text("ops@example.lan");
  card.autoBlockBox().set_active(false);
  click(card.testButton());
  ASSERT_TRUE(noticeShows("Testmejl skickat — kolla inkorgen"));
  EXPECT_EQ(area->color(), NoticeColor::success);
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/notifications/test"), 2);
  EXPECT_EQ(card.password->get_text(), "smtp-secret");  // the fields keep their content
  EXPECT_EQ(stored()["smtp_host"], "");                 // a test stores nothing

  click(card.saveButton());
  ASSERT_TRUE(noticeShows("Notifieringar sparade"));
  nlohmann::json settings = stored();
  EXPECT_EQ(settings["enabled"], true);
  EXPECT_EQ(settings["smtp_host"], "mail.example.lan");
  EXPECT_EQ(settings["smtp_port"], 25);
  EXPECT_EQ(settings["security"], "none");
  EXPECT_EQ(settings["smtp_pass"], "smtp-secret");
  EXPECT_EQ(settings["notify_auto_block"], false);
  EXPECT_EQ(card.password->get_text(), "");
  EXPECT_EQ(card.passwordLabel(), "Lösenord (sparat — lämna tomt för oförändrat)");

  // Saved again with the password field empty: the agent keeps the password.
  card.port->set_text("");
  click(card.saveButton());
  ASSERT_TRUE(runUntil([&] { return !card.busy(); }));
  settings = stored();
  EXPECT_EQ(settings["smtp_port"], 587);
  EXPECT_EQ(settings["smtp_pass"], "smtp-secret");
  EXPECT_EQ(card.passwordLabel(), "Lösenord (sparat — lämna tomt för oförändrat)");

  // A reopened page reads what was stored; the password is never sent back.
  NotificationsCard& again = openCard();
  EXPECT_EQ(again.host->get_text(), "mail.example.lan");
  EXPECT_FALSE(again.autoBlockBox().get_active());
  EXPECT_EQ(again.password->get_text(), "");
  EXPECT_EQ(again.passwordLabel(), "Lösenord (sparat — lämna tomt för oförändrat)");
}

TEST_F(NotificationsTest, ARefusedSaveKeepsTheFields) {
  logIn();
  NotificationsCard& card = openCard();
  card.to->set_text("not an address");
  click(card.saveButton());
  ASSERT_TRUE(noticeShows("Kunde inte spara: The recipient address is not an e-mail address."));
  EXPECT_EQ(card.to->get_text(), "not an address");
}

}  // namespace
}  // namespace velmora
