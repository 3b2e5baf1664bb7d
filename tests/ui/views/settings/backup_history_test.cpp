// The configuration history, the backup and restore and the factory reset against the
// demo agent: an entry loaded back as the candidate, a backup made, saved owner-only,
// loaded and restored, and the reset's guard and its failure text.
#include <fstream>

#include <gtkmm/checkbutton.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "app/ui/views/settings/settings_backup_card.h"
#include "app/ui/views/settings/settings_history_card.h"
#include "tests/ui/views/settings/settings_cards_fixture.h"

namespace velmora {
namespace {

using testing::runUntil;

class BackupHistoryTest : public SettingsCardsTest {};

TEST_F(BackupHistoryTest, AHistoryEntryIsLoadedAsTheCandidate) {
  logIn();
  commitHostname("first-name");
  commitHostname("second-name");
  SettingsScreen& page = open();
  ConfigHistoryCard& card = *page.historyCard();
  ASSERT_TRUE(runUntil([&] { return card.history().has_value(); }));
  testing::drainMainContext();
  const ConfigHistory history = *card.history();
  ASSERT_EQ(history.entries.size(), 2u);
  ASSERT_TRUE(history.currentRevision);
  EXPECT_EQ(card.runningText(), "Running rev " + std::to_string(*history.currentRevision));

  const HistoryEntry older = history.entries[1];
  Gtk::Button* load = card.loadButton(*older.id);
  ASSERT_NE(load, nullptr);
  // "Cancel" loads nothing.
  click(*load);
  answer(card, Gtk::RESPONSE_CANCEL);
  EXPECT_EQ(agentCandidate()["settings"]["hostname"], "second-name");

  click(*card.loadButton(*older.id));
  answer(card, Gtk::RESPONSE_OK);
  ASSERT_TRUE(noticeShows("Configuration rev " + *older.revision +
                          " loaded as candidate. Press Apply to activate it."));
  EXPECT_EQ(area->color(), NoticeColor::info);
  EXPECT_EQ(agentCandidate()["settings"]["hostname"], "first-name");
  // The session read the new candidate: it is pending.
  EXPECT_EQ(provider->candidateConfig()->settings->hostname, "first-name");
  EXPECT_TRUE(provider->hasUnappliedChanges());
  EXPECT_FALSE(card.loadingEntry());
}

TEST_F(BackupHistoryTest, AFailedLoadShowsTheAgentsText) {
  logIn();
  commitHostname("only-name");
  SettingsScreen& page = open();
  ConfigHistoryCard& card = *page.historyCard();
  ASSERT_TRUE(runUntil([&] { return card.history().has_value(); }));
  testing::drainMainContext();
  const std::string id = *card.history()->entries.at(0).id;
  // The agent forgets the entry meanwhile (its history is rewritten).
  agent.run([&](agent::Agent& a) {
    nlohmann::json state = a.config().exportState();
    state["history"] = nlohmann::json::array();
    a.config().importState(state);
  });
  click(*card.loadButton(id));
  answer(card, Gtk::RESPONSE_OK);
  ASSERT_TRUE(noticeShows("No saved configuration with that id."));
  EXPECT_EQ(area->color(), NoticeColor::error);
}

TEST_F(BackupHistoryTest, ABackupIsMadeSavedOwnerOnlyLoadedAndRestored) {
  logIn();
  SettingsScreen& page = open();
  BackupCard& card = *page.backupCard();
  EXPECT_FALSE(card.createButton().is_sensitive());  // no passphrase yet
  EXPECT_FALSE(card.backupShown());
  card.passphrase->set_text("a long passphrase");
  click(card.createButton());
  ASSERT_TRUE(noticeShows("Backup created - copy and save the text below"));
  EXPECT_EQ(area->color(), NoticeColor::success);
  ASSERT_FALSE(card.backupText().empty());
  EXPECT_TRUE(card.backupShown());
  const std::string backup = card.backupText();

  // Saved where the dialog says, with the suggested name, readable by the user alone.
  const std::filesystem::path target = directory / "chosen.vlk";
  files->saveAnswer = target.string();
  click(card.saveButton());
  ASSERT_TRUE(noticeShows("Backup saved to " + target.string()));
  ASSERT_TRUE(files->lastSave);
  EXPECT_TRUE(files->lastSave->suggestedName.starts_with("velmora-backup_"));
  EXPECT_TRUE(files->lastSave->suggestedName.ends_with(".vlk"));
  EXPECT_EQ(files->lastSave->filters.at(0).name, "Velmora backup");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(target);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, backup);  // exactly the agent's text, no line break added

  // The appliance changes after the backup.
  commitHostname("after-backup");

  // Loaded back with blank lines around it: trimmed.
  const std::filesystem::path loaded = directory / "loaded.vlk";
  std::ofstream(loaded) << "\n\n" << backup << "\n\n";
  files->openAnswer = loaded.string();
  click(card.loadButton());
  ASSERT_TRUE(
      noticeShows("Backup loaded from loaded.vlk — enter the passphrase and press Restore"));
  EXPECT_EQ(card.restoreBuffer()->get_text(), backup);
  EXPECT_EQ(files->lastOpen->filters.size(), 2u);
  EXPECT_FALSE(card.restoreButton().is_sensitive());  // no passphrase yet

  // A wrong passphrase: the agent's text, the fields kept.
  card.restorePassphrase->set_text("not the passphrase");
  click(card.restoreButton());
  ASSERT_TRUE(noticeShows("Wrong passphrase, or the backup has been changed."));
  EXPECT_EQ(area->color(), NoticeColor::error);
  EXPECT_EQ(card.restoreBuffer()->get_text(), backup);

  card.restorePassphrase->set_text("a long passphrase");
  click(card.restoreButton());
  ASSERT_TRUE(
      noticeShows("Restore sent - the firewall is restarting, log in again in ~10 seconds"));
  EXPECT_EQ(area->color(), NoticeColor::success);
  EXPECT_NE(agentState()["config"]["running"]["settings"]["hostname"], "after-backup");
}

TEST_F(BackupHistoryTest, SaveAndLoadFailuresAndCancels) {
  logIn();
  SettingsScreen& page = open();
  BackupCard& card = *page.backupCard();
  card.passphrase->set_text("short");
  click(card.createButton());
  ASSERT_TRUE(noticeShows("The passphrase must have at least 8 characters."));
  EXPECT_FALSE(card.backupShown());

  card.passphrase->set_text("a long passphrase");
  click(card.createButton());
  ASSERT_TRUE(noticeShows("Backup created - copy and save the text below"));
  area->dismiss();
  files->saveAnswer.reset();  // cancelled: nothing happens
  click(card.saveButton());
  testing::drainMainContext();
  EXPECT_FALSE(area->showing());

  files->saveAnswer = (directory / "missing-dir" / "b.vlk").string();
  click(card.saveButton());
  ASSERT_TRUE(runUntil([&] { return area->showing(); }));
  EXPECT_TRUE(std::string(area->text()).starts_with("Could not save the file: ")) << area->text();

  files->openAnswer = (directory / "nothing-here.vlk").string();
  click(card.loadButton());
  ASSERT_TRUE(runUntil([&] {
    return area->showing() && std::string(area->text()).starts_with("Could not read the file: ");
  }));
  EXPECT_EQ(card.restoreBuffer()->get_text(), "");
}

TEST_F(BackupHistoryTest, FactoryResetIsGuardedAndReportsTheAgent) {
  logIn();
  SettingsScreen& page = open();
  FactoryResetCard& card = *page.resetCard();
  EXPECT_FALSE(card.resetButton().is_sensitive());
  card.acknowledgement().set_active(true);
  EXPECT_FALSE(card.resetButton().is_sensitive());  // no password yet
  card.acknowledgement().set_active(false);
  card.password->set_text("wrong password");
  EXPECT_FALSE(card.resetButton().is_sensitive());  // not acknowledged
  card.acknowledgement().set_active(true);
  click(card.resetButton());
  ASSERT_TRUE(noticeShows("The password is wrong."));
  EXPECT_EQ(card.password->get_text(), "wrong password");  // the fields keep their content

  commitHostname("before-reset");
  card.password->set_text(agent::kDefaultAdminPassword);
  click(card.resetButton());
  ASSERT_TRUE(noticeShows("Factory reset sent - the firewall is restarting"));
  EXPECT_EQ(area->color(), NoticeColor::success);
  EXPECT_NE(agentState()["config"]["running"]["settings"]["hostname"], "before-reset");
}

}  // namespace
}  // namespace velmora
