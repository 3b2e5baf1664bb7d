// The status object, firmware updates with retained versions, time zones and notifications.
#include "system.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"
#include "notifications.h"

namespace velmora::agent::test {
namespace {

class SystemTest : public AgentTest {
 protected:
  SystemTest() : token(login()) {}
  std::string version() { return ok(get("/api/v1/version", ""))["version"]; }
  std::string token;
};

TEST_F(SystemTest, StatusHasTheMembersTheViewsRead) {
  Json status = ok(get("/api/v1/system", token));
  for (const char* text : {"hostname", "version", "uptime"}) {
    EXPECT_TRUE(status[text].is_string()) << text;
  }
  for (const char* number : {"cpu", "cpu_percent", "cpu_cores", "memory", "memory_total_gb",
                             "memory_free_pct", "disk", "disk_total_gb", "disk_free_gb"}) {
    EXPECT_TRUE(status[number].is_number()) << number;
  }
  EXPECT_TRUE(status["degraded_backends"].is_array());
  EXPECT_TRUE(status["reboot_required"].is_boolean());
  EXPECT_TRUE(status["reboot_required_pkgs"].is_array());
  EXPECT_EQ(status["hostname"], "nordvik-fw");

  agent->system().setDegradedBackends({{{"message", "IDS engine stopped"}}});
  agent->system().setRebootRequired(true, {"linux-image-6.1"});
  status = ok(get("/api/v1/system", token));
  EXPECT_EQ(status["degraded_backends"][0]["message"], "IDS engine stopped");
  EXPECT_EQ(status["reboot_required_pkgs"], Json::array({"linux-image-6.1"}));
}

TEST_F(SystemTest, UpgradeRestartsOnTheNewVersion) {
  Json check = ok(get("/api/v1/system/update/check", token));
  EXPECT_TRUE(check["update_available"]);
  EXPECT_EQ(check["agent"]["available"], kLatestAgentVersion);
  EXPECT_EQ(call("POST", "/api/v1/system/update/apply", token).status, 409);  // nothing downloaded

  EXPECT_TRUE(ok(call("POST", "/api/v1/system/update/download", token))["verified"]);
  ok(call("POST", "/api/v1/system/update/apply", token));
  EXPECT_EQ(get("/api/v1/version", "").status, 503);
  clock.advance(agent->options().restartTime);
  EXPECT_EQ(version(), kLatestAgentVersion);
  EXPECT_EQ(get("/api/v1/system", token).status, 200);  // sessions survive an upgrade

  Json versions = ok(get("/api/v1/system/versions", token));
  EXPECT_EQ(versions["current"], kLatestAgentVersion);
  ASSERT_EQ(versions["versions"].size(), kRetainedVersions);
  EXPECT_EQ(versions["versions"][0]["version"], kLatestAgentVersion);
  EXPECT_EQ(versions["versions"][1]["version"], "2.4.1");
  EXPECT_FALSE(ok(get("/api/v1/system/update/check", token))["update_available"]);
  EXPECT_EQ(call("POST", "/api/v1/system/update/download", token).status, 409);
}

TEST_F(SystemTest, RollbackToARetainedVersion) {
  EXPECT_EQ(post("/api/v1/system/versions/rollback", {{"version", "1.0.0"}}, token).status, 404);
  EXPECT_EQ(post("/api/v1/system/versions/rollback", {{"version", "2.4.1"}}, token).status, 409);
  ok(post("/api/v1/system/versions/rollback", {{"version", "2.3.7"}}, token));
  clock.advance(agent->options().restartTime);
  EXPECT_EQ(version(), "2.3.7");
  restart();
  EXPECT_EQ(version(), "2.3.7");
}

TEST_F(SystemTest, TimeZonesAndTheCurrentOne) {
  Json reply = ok(get("/api/v1/system/timezones", token));
  const Json& zones = reply["available"];
  EXPECT_NE(std::find(zones.begin(), zones.end(), "Europe/Stockholm"), zones.end());
  EXPECT_TRUE(std::is_sorted(zones.begin(), zones.end()));
  EXPECT_EQ(reply["current"], "Europe/Stockholm");
}

TEST_F(SystemTest, NotificationPasswordIsKeptButNeverReturned) {
  Json settings = {{"enabled", true},
                   {"smtp_host", "smtp.example"},
                   {"smtp_port", 465},
                   {"smtp_user", "fw"},
                   {"smtp_pass", "mail-pass"},
                   {"from_addr", "fw@example.com"},
                   {"to_addr", "it@example.com"},
                   {"security", "tls"},
                   {"notify_service_failure", true},
                   {"notify_auto_block", false}};
  ok(post("/api/v1/notifications", settings, token));
  Json read = ok(get("/api/v1/notifications", token));
  EXPECT_FALSE(read.contains("smtp_pass"));
  EXPECT_TRUE(read["has_password"]);
  EXPECT_EQ(read["smtp_port"], 465);
  EXPECT_FALSE(read["notify_auto_block"]);

  settings["smtp_pass"] = "";  // "leave empty to keep"
  ok(post("/api/v1/notifications", settings, token));
  EXPECT_TRUE(ok(get("/api/v1/notifications", token))["has_password"]);
  EXPECT_EQ(agent->notifications().exportState()["smtp_pass"], "mail-pass");
}

TEST_F(SystemTest, RefusedNotificationSettings) {
  struct Case {
    const char* name;
    Json body;
    const char* path;
  };
  const Case cases[] = {
      {"port out of range", {{"smtp_port", 70000}}, "/api/v1/notifications"},
      {"port as text", {{"smtp_port", "587"}}, "/api/v1/notifications"},
      {"unknown encryption", {{"security", "ssl3"}}, "/api/v1/notifications"},
      {"enabled without server",
       {{"enabled", true}, {"to_addr", "it@example.com"}},
       "/api/v1/notifications"},
      {"recipient not an address", {{"to_addr", "it-department"}}, "/api/v1/notifications"},
      {"test without recipient", {{"smtp_host", "smtp.example"}}, "/api/v1/notifications/test"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(post(c.path, c.body, token).status, 400) << c.name;
  }
  ok(post("/api/v1/notifications/test",
          {{"smtp_host", "smtp.example"}, {"to_addr", "it@example.com"}}, token));
}

}  // namespace
}  // namespace velmora::agent::test
