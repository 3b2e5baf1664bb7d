// The settings page's card order and the updates card's reading of the agent's replies.
#include "app/core/views/settings/settings_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

using C = SettingsCard;

class EnglishTexts : public ::testing::Test {
 protected:
  EnglishTexts() { currentLanguage = AppLanguage::en; }
  ~EnglishTexts() override { currentLanguage = AppLanguage::sv; }
};

TEST(VisibleSettingsCards, FollowTheSession) {
  const std::vector<C> admin = {C::updates,        C::language, C::timeZone,      C::ntp,
                                C::changePassword, C::users,    C::configHistory, C::syslog,
                                C::notifications,  C::backup,   C::factoryReset,  C::theme,
                                C::login};
  EXPECT_EQ(visibleSettingsCards(true, true), admin);
  EXPECT_EQ(visibleSettingsCards(true, false),
            (std::vector<C>{C::language, C::changePassword, C::theme, C::login}));
  EXPECT_EQ(visibleSettingsCards(false, false), (std::vector<C>{C::language, C::theme, C::login}));
  // A role left from an earlier session shows nothing more while logged out.
  EXPECT_EQ(visibleSettingsCards(false, true), (std::vector<C>{C::language, C::theme, C::login}));
}

TEST(UpdateCheckReading, ComponentsAndFirmwareOffer) {
  const struct {
    const char* reply;
    bool agentUpdatable;
    bool webuiUpdatable;
    bool offered;
  } cases[] = {
      {R"({"agent": {"current": "2.4.1", "available": "2.5.0"},
           "webui": {"current": "2.4.0", "available": "2.4.0"}, "update_available": false})",
       true, false, true},
      // Nothing newer anywhere: no download.
      {R"({"agent": {"current": "2.5.0", "available": "2.5.0"},
           "webui": {"current": "2.5.0", "available": "2.5.0"}, "update_available": false})",
       false, false, false},
      {R"({"agent": {"current": "2.5.0", "available": "2.5.0"}, "update_available": true})", false,
       false, true},
      {R"({"webui": {"current": "1", "available": 2}})", false, true, true},  // read as text
      {R"({"agent": {"current": "2.5.0"}, "webui": null})", false, false, false},
      {R"({"agent": {"available": "2.5.0"}})", true, false, true},  // no current: differs
      {R"({"update_available": "yes"})", false, false, false},
      {R"([])", false, false, false},
  };
  for (const auto& c : cases) {
    const auto reply = nlohmann::json::parse(c.reply);
    EXPECT_EQ(componentVersions(reply, "agent").updatable, c.agentUpdatable) << c.reply;
    EXPECT_EQ(componentVersions(reply, "webui").updatable, c.webuiUpdatable) << c.reply;
    EXPECT_EQ(firmwareOffered(reply), c.offered) << c.reply;
  }
  EXPECT_EQ(upgradeTarget(nlohmann::json::parse(R"({"agent": {"available": 3}})")), "3");
  EXPECT_EQ(upgradeTarget(nlohmann::json::parse(R"({"agent": {}})")), std::nullopt);
  EXPECT_EQ(upgradeTarget(std::nullopt), std::nullopt);
}

TEST_F(EnglishTexts, NowLatestText) {
  EXPECT_EQ(nowLatestText("2.4.1", "2.5.0"), "Now: 2.4.1   •   Latest: 2.5.0");
  EXPECT_EQ(nowLatestText("2.4.1", std::nullopt), "Now: 2.4.1");
  EXPECT_EQ(nowLatestText(std::nullopt, "2.5.0"), "Now: —   •   Latest: 2.5.0");
}

TEST(ReadRetainedVersions, KeepsTheRepliesOrder) {
  auto read = readRetainedVersions(nlohmann::json::parse(
      R"({"versions": [{"version": "2.4.1", "archived_at": "2024-05-01T10:00:00Z"},
                       {"archived_at": "2024-01-01T00:00:00Z"}, {"version": 3}],
          "current": "2.4.1"})"));
  ASSERT_EQ(read.versions.size(), 3u);
  EXPECT_EQ(read.versions[0].version, "2.4.1");
  EXPECT_EQ(read.versions[0].archivedAt, "2024-05-01T10:00:00Z");
  EXPECT_EQ(read.versions[1].version, "?");
  EXPECT_EQ(read.versions[2].version, "3");
  EXPECT_EQ(read.versions[2].archivedAt, "");
  EXPECT_EQ(read.current, "2.4.1");

  read = readRetainedVersions(nlohmann::json::parse(R"({"current": 2})"));
  EXPECT_TRUE(read.versions.empty());
  EXPECT_EQ(read.current, "2");
}

TEST_F(EnglishTexts, FollowingARestart) {
  EXPECT_FALSE(restartReached(std::nullopt, "2.5.0"));
  EXPECT_FALSE(restartReached(std::nullopt, std::nullopt));
  EXPECT_FALSE(restartReached("2.4.1", "2.5.0"));
  EXPECT_TRUE(restartReached("2.5.0", "2.5.0"));
  EXPECT_TRUE(restartReached("2.4.1", std::nullopt));
  EXPECT_EQ(restartProgressText(std::nullopt, 3),
            "Upgrading… the agent is installing and restarting (3s)");
  EXPECT_EQ(restartProgressText("2.4.1", 6),
            "Upgrading… waiting for the new version to start (currently 2.4.1, 6s)");
}

}  // namespace
}  // namespace velmora
