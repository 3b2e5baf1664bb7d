// The administration cards' rules: the history reply, the backup's file name and pasted
// text, the user table, the rollback time-out, the time-zone search, the NTP networks,
// the syslog port and the notification settings as read and as sent.
#include "app/core/views/settings/settings_cards_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using nlohmann::json;

TEST(SettingsIntegerTest, ReadsWholeNumbersOnly) {
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"25", 25},       {" 25 ", 25}, {"25 ", 25}, {"+7", 7},   {"-3", -3},
      {"", {}},         {"   ", {}},  {"2 5", {}}, {"25s", {}}, {"1.5", {}},
      {"0x10", {}},     {"++1", {}},  {"+-1", {}}, {"abc", {}}, {"99999999999999999999", {}},
      {"\t600\n", 600},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseSettingsInteger(c.text), c.value) << c.text;
}

TEST(ConfigHistoryTest, ReadsEntriesAndTheRunningRevision) {
  const ConfigHistory history = readConfigHistory(json::parse(R"({
    "history": [
      {"id": "h3", "revision": 12, "archived_at": "2025-03-09T07:05:00Z"},
      {"id": 7, "revision": "11"},
      {"revision": null},
      "not an entry"
    ],
    "current_revision": 12.0})"));
  ASSERT_EQ(history.entries.size(), 4u);
  EXPECT_EQ(history.entries[0].id, "h3");
  EXPECT_EQ(history.entries[0].revision, "12");
  EXPECT_EQ(history.entries[0].archivedAt, "2025-03-09T07:05:00Z");
  EXPECT_EQ(history.entries[1].id, "7");  // converted to text
  EXPECT_EQ(history.entries[1].archivedAt, std::nullopt);
  EXPECT_EQ(historyRevisionText(history.entries[2]), "?");
  EXPECT_EQ(history.entries[3].id, std::nullopt);
  EXPECT_EQ(history.currentRevision, 12);

  EXPECT_TRUE(readConfigHistory(json::parse(R"({"current_revision": 4})")).entries.empty());
  EXPECT_EQ(readConfigHistory(json::parse(R"({"history": {}})")).currentRevision, std::nullopt);
  EXPECT_EQ(readConfigHistory(json::parse(R"({"current_revision": 1e300})")).currentRevision,
            std::nullopt);
  EXPECT_TRUE(readConfigHistory(json::array()).entries.empty());
}

TEST(BackupFileTest, NameAndPastedText) {
  std::tm at{};
  at.tm_year = 2025 - 1900;
  at.tm_mon = 2;
  at.tm_mday = 9;
  at.tm_hour = 7;
  at.tm_min = 5;
  EXPECT_EQ(backupFileName(at), "velmora-backup_2025-03-09_0705.vlk");
  at.tm_mon = 11;
  at.tm_mday = 31;
  at.tm_hour = 23;
  at.tm_min = 59;
  EXPECT_EQ(backupFileName(at), "velmora-backup_2025-12-31_2359.vlk");

  EXPECT_EQ(restoreText("\n\n  QUJD\n\n"), "QUJD");
  EXPECT_EQ(restoreText("QU JD"), "QU JD");
  EXPECT_EQ(restoreText(" \t\n"), "");
}

TEST(UserTableTest, ReadsTheAgentsListInItsOrder) {
  const std::vector<json> reply = {
      json::parse(R"({"id": "u1", "username": "master", "role": "admin"})"),
      json::parse(R"({"id": "u2", "username": "eve"})"),
      json::parse(R"({"id": 3, "role": "viewer"})"),
      json("garbage"),
      json::parse(R"({"id": null, "username": null, "role": null})"),
  };
  const std::vector<UserRecord> users = readUsers(reply);
  ASSERT_EQ(users.size(), 4u);
  EXPECT_EQ(users[0].username, "master");
  EXPECT_TRUE(users[0].isAdmin());
  EXPECT_EQ(users[1].role, "");
  EXPECT_FALSE(users[1].isAdmin());
  EXPECT_EQ(users[2].id, "3");
  EXPECT_EQ(users[2].username, "");
  EXPECT_EQ(users[3].id, "");
  EXPECT_STREQ(kUserRoles[0], "viewer");  // a new user's default role
}

TEST(RollbackTimeoutTest, DiffersAndSaves) {
  const struct {
    const char* field;
    bool differs;                       // against a synchronised 30
    std::optional<std::int64_t> saved;  // what a save stores
  } cases[] = {
      {"30", false, 30},  {" 30 ", false, 30}, {"9", true, {}},   {"10", true, 10},
      {"600", true, 600}, {"601", true, {}},   {"-20", true, {}}, {"", false, {}},
      {"abc", false, {}}, {"45s", false, {}},  {"0", true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rollbackTimeoutDiffers(c.field, 30), c.differs) << c.field;
    EXPECT_EQ(rollbackTimeoutToSave(c.field), c.saved) << c.field;
  }
  EXPECT_TRUE(rollbackTimeoutDiffers("30", std::nullopt));  // nothing synchronised yet

  ConfigModel running = withRollbackTimeout(ConfigModel{}, 45);
  ConfigModel candidate = withRollbackTimeout(ConfigModel{}, 90);
  EXPECT_EQ(shownRollbackTimeout(running, candidate), 45);
  EXPECT_EQ(shownRollbackTimeout(std::nullopt, candidate), 90);
  EXPECT_EQ(shownRollbackTimeout(std::nullopt, std::nullopt), 30);
  EXPECT_EQ(candidate.settings->hostname, ConfigModel{}.settings->hostname);  // the rest kept
}

TEST(TimeZoneFilterTest, MatchesCaseBlindAfterTrimming) {
  const std::vector<std::string> zones = {"Europe/Stockholm", "Europe/Oslo", "America/New_York",
                                          "UTC", "Asia/Ho_Chi_Minh"};
  using Zones = std::vector<std::string>;
  EXPECT_EQ(filterTimeZones(zones, ""), zones);
  EXPECT_EQ(filterTimeZones(zones, "   "), zones);
  EXPECT_EQ(filterTimeZones(zones, "europe"), (Zones{"Europe/Stockholm", "Europe/Oslo"}));
  EXPECT_EQ(filterTimeZones(zones, "EUROPE"), filterTimeZones(zones, "europe"));
  EXPECT_EQ(filterTimeZones(zones, "  oslo "), (Zones{"Europe/Oslo"}));
  EXPECT_EQ(filterTimeZones(zones, "o_"), (Zones{"Asia/Ho_Chi_Minh"}));
  EXPECT_EQ(filterTimeZones(zones, "mars"), Zones{});

  EXPECT_TRUE(timeZonesDiffer("Europe/Oslo", "UTC"));
  EXPECT_FALSE(timeZonesDiffer("UTC", "UTC"));
  EXPECT_FALSE(timeZonesDiffer("", "UTC"));
  EXPECT_FALSE(timeZonesDiffer("UTC", ""));
  EXPECT_EQ(withTimeZone(ConfigModel{}, "UTC").settings->timezone, "UTC");
}

TEST(NtpTest, NetworksLeaveOutWanDisabledAndAddressless) {
  ConfigModel document = ConfigModel{}.copyWith(
      {.interfaces = ImmutableList<InterfaceModel>{
           {.id = "a", .zone = "LAN", .ipv4 = " 10.0.0.1/24 "},
           {.id = "b", .zone = "wan", .ipv4 = "203.0.113.2/24"},
           {.id = "c", .zone = "LAN", .enabled = false, .ipv4 = "10.1.0.1/24"},
           {.id = "d", .zone = "DMZ", .ipv4 = "   "},
           {.id = "e", .zone = "Guest", .ipv4 = "10.2.0.1/24"},
       }});
  EXPECT_EQ(ntpNetworks(document), (std::vector<std::string>{"10.0.0.1/24", "10.2.0.1/24"}));
  const NTPConfigModel none = ntpOf(ConfigModel{});
  EXPECT_FALSE(none.enabled);
  EXPECT_TRUE(none.serveWhenUnsynced);
  NTPConfigModel on = none;
  on.enabled = true;
  EXPECT_TRUE(ntpOf(withNtp(document, on)).enabled);
}

TEST(SyslogTest, PortFieldAndSection) {
  const struct {
    const char* field;
    std::int64_t port;
  } ports[] = {{"514", 514},    {" 1514 ", 1514}, {"", 514},
               {"syslog", 514}, {"51 4", 514},    {"6514", 6514}};
  for (const auto& p : ports)
    EXPECT_EQ(syslogPort(p.field), p.port) << p.field;

  const SyslogConfigModel none = syslogOf(ConfigModel{});
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.host, "");
  EXPECT_EQ(none.port, 514);
  EXPECT_EQ(none.protocol, "udp");

  const SyslogConfigModel saved = syslogToSave(true, "  logs.lan ", "not a port", "tcp");
  EXPECT_EQ(saved.host, "logs.lan");
  EXPECT_EQ(saved.port, 514);
  EXPECT_EQ(saved.protocol, "tcp");
  EXPECT_EQ(syslogOf(withSyslog(ConfigModel{}, saved)).host, "logs.lan");
}

TEST(NotificationsTest, ReadsTheReply) {
  NotificationForm fresh = readNotifications(json::object());
  EXPECT_FALSE(fresh.enabled);
  EXPECT_EQ(fresh.smtpPort, "587");
  EXPECT_EQ(fresh.security, "starttls");
  EXPECT_TRUE(fresh.notifyServiceFailure);
  EXPECT_TRUE(fresh.notifyAutoBlock);  // a reply without it leaves the box ticked
  EXPECT_FALSE(fresh.hasPassword);

  NotificationForm read = readNotifications(json::parse(R"({
    "enabled": true, "smtp_host": "mail.lan", "smtp_port": 465, "smtp_user": null,
    "smtp_pass": "never read", "from_addr": "fw@lan", "to_addr": "ops@lan",
    "security": "tls", "notify_service_failure": null, "notify_auto_block": false,
    "has_password": true})"));
  EXPECT_TRUE(read.enabled);
  EXPECT_EQ(read.smtpPort, "465");
  EXPECT_EQ(read.smtpUser, "");
  EXPECT_EQ(read.smtpPass, "");
  EXPECT_TRUE(read.notifyServiceFailure);  // null is not false
  EXPECT_FALSE(read.notifyAutoBlock);
  EXPECT_TRUE(read.hasPassword);
  EXPECT_FALSE(readNotifications(json::parse(R"({"enabled": "true"})")).enabled);
}

TEST(NotificationsTest, SendsTrimmedFieldsInOrder) {
  NotificationForm form;
  form.enabled = true;
  form.smtpHost = " mail.lan ";
  form.smtpPort = "25 ";
  form.smtpPass = " secret ";
  form.toAddr = "ops@lan ";
  form.security = "none";
  form.notifyAutoBlock = false;
  const nlohmann::ordered_json sent = notificationSettings(form);
  EXPECT_EQ(sent.dump(),
            R"({"enabled":true,"smtp_host":"mail.lan","smtp_port":25,"smtp_user":"",)"
            R"("smtp_pass":" secret ","from_addr":"","to_addr":"ops@lan","security":"none",)"
            R"("notify_service_failure":true,"notify_auto_block":false})");
  form.smtpPort = "";
  EXPECT_EQ(notificationSettings(form)["smtp_port"], 587);
  form.smtpPort = "smtp";
  EXPECT_EQ(notificationSettings(form)["smtp_port"], 587);
}

}  // namespace
}  // namespace velmora
