// The settings page against the demo agent: the cards a session sees, and the updates
// card end to end — check, firmware download, installation followed until the new
// version answers, restore of a retained version, and the desktop client's own update
// from a release host on loopback.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/ui/views/settings/settings_screen.h"
#include "app/ui/views/settings/settings_updates_card.h"
#include "app/core/services/update_service_io.h"
#include "tests/support/test_server.h"
#include "tests/core/services/release_signer.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;
using testing::TestResponse;
using testing::TestServer;

constexpr const char* kManifestPath = "/releases/latest/download/manifest.json";
constexpr const char* kBundlePath = "/releases/download/velmora-gui.tar.gz";

class SettingsUpdatesTest : public ViewTest {
 protected:
  ~SettingsUpdatesTest() override {
    screen.reset();
    if (auto bundle = UpdateService::downloadedBundle()) {
      std::error_code ec;
      fs::remove_all(bundle->parent_path(), ec);
    }
    UpdateService::forgetDownloadedBundle();
    testing::drainMainContext();
  }

  UpdatesCard& open() {
    GTlsDatabase* trust = releases.certificate().toTrustDatabase();
    UpdateService::Hooks hooks;
    hooks.executable = fs::path("/opt/velmora/velmora-gui");
    hooks.launch = [this](const fs::path&) {
      ++launches;
      return true;
    };
    hooks.exitProcess = [this] { ++exits; };
    auto service = std::make_unique<UpdateService>(releases.baseUrl() + kManifestPath,
                                                   signer.publicKeyBase64(), trust, timers, hooks);
    g_object_unref(trust);
    screen = std::make_unique<SettingsScreen>(*provider, timers, std::move(service));
    show(*screen);
    UpdatesCard* card = screen->updatesCard();
    if (provider->isAdmin()) {
      EXPECT_TRUE(runUntil([&] { return card->retainedVersions().has_value(); }));
      testing::drainMainContext();
    }
    return *card;
  }

  // Publishes a desktop release `version` whose bundle is `bundle`, signed by `by`.
  void publish(const std::string& version, const std::string& bundle,
               const testing::ReleaseSigner& by) {
    releases.on("GET", kBundlePath, TestResponse::text(bundle));
    releases.on("GET", kManifestPath,
                TestResponse::json({{"desktop",
                                     {{"version", version},
                                      {"url", releases.baseUrl() + kBundlePath},
                                      {"sha256", sha256Hex(bundle)},
                                      {"sig", by.signBase64(bundle)}}}}));
  }

  void click(Gtk::Button& button) {
    ASSERT_TRUE(button.is_sensitive());
    button.clicked();
  }

  void check(UpdatesCard& card) {
    click(card.checkButton());
    ASSERT_TRUE(runUntil([&] { return !card.checking() && !card.loadingVersions(); }));
    testing::drainMainContext();
  }

  void answer(UpdatesCard& card, int response) {
    ASSERT_TRUE(runUntil([&] { return card.openQuestion() != nullptr; }));
    card.openQuestion()->response(response);
    testing::drainMainContext();
  }

  // Advances through one poll of the restart follow-up; the card shows `expected` after it.
  // The pause starts once the previous request's answer is read: wait for it to begin.
  void poll(UpdatesCard& card, const std::string& expected) {
    ASSERT_TRUE(runUntil([&] { return timers.dueIn(UpdatesCard::kPollPause); }));
    testing::drainMainContext();
    timers.advance(UpdatesCard::kPollPause);
    ASSERT_TRUE(runUntil([&] { return card.statusText() == expected; }))
        << expected << " / shown: " << card.statusText()
        << " / agent: " << (agent.log().empty() ? std::string() : agent.log().back());
  }

  TestServer releases;
  testing::ReleaseSigner signer;
  std::unique_ptr<SettingsScreen> screen;
  int launches = 0;
  int exits = 0;
};

TEST_F(SettingsUpdatesTest, TheCardsFollowTheSession) {
  open();
  // Logged out: the page shows no administrator's card (the others come later).
  EXPECT_FALSE(screen->slot(SettingsCard::updates).get_visible());
  logIn();
  testing::drainMainContext();
  EXPECT_TRUE(screen->slot(SettingsCard::updates).get_visible());
  EXPECT_EQ(screen->shownCards(), visibleSettingsCards(true, true));
  // The retained versions load as the administrator's page opens.
  ASSERT_TRUE(runUntil([&] { return screen->updatesCard()->retainedVersions().has_value(); }));
}

TEST_F(SettingsUpdatesTest, CheckDownloadUpgradeAndFollowTheRestart) {
  logIn();
  publish("2.29.0", "bundle", signer);  // nothing newer for the desktop
  UpdatesCard& card = open();
  EXPECT_FALSE(card.versionRowsShown());
  EXPECT_FALSE(card.desktopRowShown());
  ASSERT_EQ(card.retainedVersions()->size(), 3u);
  EXPECT_EQ(card.restoreButton("2.4.1"), nullptr);  // running: no button
  EXPECT_NE(card.restoreButton("2.3.7"), nullptr);

  check(card);
  EXPECT_EQ(card.agentRowText(), "Now: 2.4.1   •   Latest: 2.5.0");
  EXPECT_EQ(card.webuiRowText(), "Now: 2.4.0   •   Latest: 2.5.0");
  EXPECT_EQ(card.desktopRowText(), "Now: 2.29.0   •   Latest: 2.29.0");
  EXPECT_FALSE(card.desktopDownloadButton().is_sensitive());
  EXPECT_TRUE(card.firmwareDownloadButton().is_sensitive());
  EXPECT_FALSE(card.firmwareUpgradeButton().is_sensitive());

  click(card.firmwareDownloadButton());
  ASSERT_TRUE(runUntil([&] { return card.firmwareVerified(); }));
  EXPECT_EQ(card.statusText(), "Firmware bundle downloaded and verified (hash + signature).");
  ASSERT_TRUE(card.firmwareUpgradeButton().is_sensitive());

  // Cancel asks nothing of the agent.
  click(card.firmwareUpgradeButton());
  answer(card, Gtk::RESPONSE_CANCEL);
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/system/update/apply"), 0);

  click(card.firmwareUpgradeButton());
  answer(card, Gtk::RESPONSE_OK);
  EXPECT_EQ(card.statusText(), "Starting the installation…");
  EXPECT_TRUE(card.upgrading());
  EXPECT_FALSE(card.firmwareUpgradeButton().is_sensitive());
  ASSERT_TRUE(runUntil([&] { return timers.dueIn(UpdatesCard::kPollPause); }));  // the first pause
  // The agent restarts: it answers nothing useful until its restart time has passed.
  poll(card, "Upgrading… the agent is installing and restarting (3s)");
  poll(card, "Upgrading… the agent is installing and restarting (6s)");
  agent.advanceClock(std::chrono::seconds(10));
  ASSERT_TRUE(runUntil([&] { return timers.dueIn(UpdatesCard::kPollPause); }));
  timers.advance(UpdatesCard::kPollPause);
  ASSERT_TRUE(runUntil([&] { return !card.upgrading(); }));
  EXPECT_EQ(card.statusText(), "✅ Upgrade complete — the agent is now running 2.5.0.");
  EXPECT_FALSE(card.versionRowsShown());  // until the next check
  EXPECT_FALSE(card.firmwareVerified());
  ASSERT_TRUE(provider->systemStatus());
  EXPECT_EQ(provider->systemStatus()->value("version", ""), "2.5.0");
}

TEST_F(SettingsUpdatesTest, AnInstallationThatNeverAnswersGivesUp) {
  logIn();
  UpdatesCard& card = open();
  check(card);
  click(card.firmwareDownloadButton());
  ASSERT_TRUE(runUntil([&] { return card.firmwareVerified(); }));
  click(card.firmwareUpgradeButton());
  answer(card, Gtk::RESPONSE_OK);
  ASSERT_TRUE(runUntil([&] { return timers.dueIn(UpdatesCard::kPollPause); }));
  // The agent's clock stands still: it stays in its restart. Polls are counted 3, 6, ...
  // 240; the 80th is answered like the others and the card gives up at once.
  for (int elapsed = 3; elapsed < 240; elapsed += 3) {
    poll(card,
         "Upgrading… the agent is installing and restarting (" + std::to_string(elapsed) + "s)");
  }
  const int asked = agent.requestsTo("GET", "/api/v1/version");
  poll(card,
       "The upgrade is taking longer than expected. Click Check again in a moment to see "
       "if the new version is up.");
  EXPECT_EQ(agent.requestsTo("GET", "/api/v1/version"), asked + 1);
  EXPECT_FALSE(card.upgrading());
  EXPECT_TRUE(card.firmwareVerified());
  EXPECT_TRUE(card.firmwareUpgradeButton().is_sensitive());
}

TEST_F(SettingsUpdatesTest, AnInstallationThatNeverReachedTheAgentIsAFailure) {
  logIn();
  UpdatesCard& card = open();
  check(card);
  click(card.firmwareDownloadButton());
  ASSERT_TRUE(runUntil([&] { return card.firmwareVerified(); }));
  // The agent can no longer be reached.
  provider->api.baseUrl = "https://127.0.0.1:" + std::to_string(testing::refusedPort());
  click(card.firmwareUpgradeButton());
  answer(card, Gtk::RESPONSE_OK);
  ASSERT_TRUE(runUntil([&] { return !card.upgrading(); }));
  EXPECT_EQ(card.statusText().substr(0, 5), "Fel: ");
  EXPECT_TRUE(card.firmwareUpgradeButton().is_sensitive());
}

TEST_F(SettingsUpdatesTest, RestoreARetainedVersion) {
  logIn();
  UpdatesCard& card = open();
  Gtk::Button* restore = card.restoreButton("2.3.7");
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->get_accessible()->get_name(), itemActionName("Restore", "2.3.7"));
  click(*restore);
  answer(card, Gtk::RESPONSE_OK);
  EXPECT_EQ(card.statusText(), "Starting the restore…");
  EXPECT_TRUE(card.restoring());
  ASSERT_TRUE(runUntil([&] { return timers.dueIn(UpdatesCard::kPollPause); }));
  testing::drainMainContext();
  // Every restore button is off while one runs.
  ASSERT_NE(card.restoreButton("2.3.2"), nullptr);
  EXPECT_FALSE(card.restoreButton("2.3.2")->is_sensitive());
  poll(card, "Upgrading… the agent is installing and restarting (3s)");
  agent.advanceClock(std::chrono::seconds(10));
  ASSERT_TRUE(runUntil([&] { return timers.dueIn(UpdatesCard::kPollPause); }));
  timers.advance(UpdatesCard::kPollPause);
  ASSERT_TRUE(runUntil([&] { return !card.restoring() && !card.loadingVersions(); }));
  EXPECT_EQ(card.statusText(), "✅ Upgrade complete — the agent is now running 2.3.7.");
  testing::drainMainContext();
  EXPECT_EQ(card.restoreButton("2.3.7"), nullptr);  // now the running one
  ASSERT_NE(card.restoreButton("2.4.1"), nullptr);
  EXPECT_TRUE(card.restoreButton("2.4.1")->is_sensitive());
}

TEST_F(SettingsUpdatesTest, DesktopUpdateDownloadsVerifiesAndUpgrades) {
  logIn();
  const std::string bundle = "not a tar archive, refused before unpacking";
  testing::ReleaseSigner stranger;
  publish("v2.30", bundle, stranger);
  UpdatesCard& card = open();
  check(card);
  EXPECT_EQ(card.desktopRowText(), "Now: 2.29.0   •   Latest: v2.30");
  click(card.desktopDownloadButton());
  ASSERT_TRUE(runUntil([&] {
    return card.statusText() == "Signaturen kunde inte verifieras mot den inbyggda nyckeln";
  }));
  EXPECT_FALSE(card.desktopUpgradeButton().is_sensitive());  // stays off after a failure
  EXPECT_TRUE(card.desktopDownloadButton().is_sensitive());

  // A properly signed release.
  char dir[] = "/tmp/vl-test-tree-XXXXXX";
  ASSERT_NE(g_mkdtemp(dir), nullptr);
  { std::ofstream(fs::path(dir) / "velmora-gui") << "new"; }
  const std::string archive = std::string(dir) + ".tar.gz";
  const gchar* argv[] = {"tar", "-czf", archive.c_str(), "-C", dir, ".", nullptr};
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  std::ifstream in(archive, std::ios::binary);
  const std::string signedBundle((std::istreambuf_iterator<char>(in)), {});
  fs::remove_all(dir);
  fs::remove(archive);
  publish("v2.30", signedBundle, signer);
  check(card);
  EXPECT_FALSE(card.desktopVerified());
  click(card.desktopDownloadButton());
  ASSERT_TRUE(runUntil([&] { return card.desktopVerified(); }));
  EXPECT_EQ(card.statusText(), "Desktop bundle downloaded and verified (hash + signature).");
  click(card.desktopUpgradeButton());
  answer(card, Gtk::RESPONSE_OK);
  EXPECT_EQ(card.statusText(), "Upgrading… the app is restarting.");
  EXPECT_EQ(launches, 1);
  timers.advance(UpdateService::kExitDelay);
  ASSERT_TRUE(runUntil([&] { return exits == 1; }));
  // A new check clears the verified mark.
  check(card);
  EXPECT_FALSE(card.desktopVerified());
  EXPECT_FALSE(card.desktopUpgradeButton().is_sensitive());
}

TEST_F(SettingsUpdatesTest, AFailedCheckStillShowsTheDesktopRow) {
  logIn();
  releases.on("GET", kManifestPath, TestResponse::empty(500));
  UpdatesCard& card = open();
  provider->api.token = "not-a-session";  // the agent refuses the check
  check(card);
  EXPECT_EQ(card.statusText(),
            "Could not reach the update service (requires the firewall to have internet "
            "access).");
  EXPECT_FALSE(card.versionRowsShown());
  EXPECT_TRUE(card.desktopRowShown());
  EXPECT_EQ(card.desktopRowText(), "Now: 2.29.0");
  EXPECT_FALSE(card.desktopDownloadButton().is_sensitive());
}

}  // namespace
}  // namespace velmora
