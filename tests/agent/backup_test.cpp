// Backups, restore and factory reset.
#include "backup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"
#include "config_store.h"
#include "crypto.h"

namespace velmora::agent::test {
namespace {

class BackupTest : public AgentTest {
 protected:
  BackupTest() : token(login()) {}

  std::string makeBackup(const std::string& passphrase) {
    return ok(post("/api/v1/system/backup", {{"passphrase", passphrase}}, token))["backup_b64"];
  }
  Response restore(const std::string& backup, const std::string& passphrase) {
    return post("/api/v1/system/restore", {{"backup_b64", backup}, {"passphrase", passphrase}},
                token);
  }
  void changeEverything() {
    Json doc = ok(get("/api/v1/config/running", token));
    doc["settings"]["hostname"] = "changed-after-backup";
    ok(post("/api/v1/config/candidate", doc, token));
    ok(call("POST", "/api/v1/config/apply", token));
    ok(call("POST", "/api/v1/config/confirm", token));
    addUser(token, "temp-admin", "admin");
    ok(post("/api/v1/notifications", {{"smtp_host", "mail.example"}, {"smtp_port", 25}}, token));
  }
  void waitOutRestart() { clock.advance(agent->options().restartTime); }

  std::string token;
};

TEST_F(BackupTest, RestoreBringsBackTheWholeState) {
  ok(post("/api/v1/notifications",
          {{"enabled", true},
           {"smtp_host", "smtp.example"},
           {"to_addr", "it@example.com"},
           {"smtp_pass", "mail-secret"}},
          token));
  Json before = agent->exportState();
  std::string backup = makeBackup("correct horse battery");
  changeEverything();

  ok(restore(backup, "correct horse battery"));
  EXPECT_EQ(get("/api/v1/system", token).status, 503);  // restarting
  waitOutRestart();
  EXPECT_EQ(get("/api/v1/system", token).status, 401);  // every session ended
  token = login();
  EXPECT_EQ(agent->exportState(), before);
  EXPECT_EQ(ok(get("/api/v1/config/running", token))["settings"]["hostname"], "nordvik-fw");
  EXPECT_EQ(ok(get("/api/v1/auth/users", token)).size(), 1u);
  EXPECT_TRUE(ok(get("/api/v1/notifications", token))["has_password"]);
}

TEST_F(BackupTest, TheBackupIsEncrypted) {
  std::string backup = makeBackup("correct horse battery");
  auto bytes = base64Decode(backup);
  ASSERT_TRUE(bytes);
  std::string raw(bytes->begin(), bytes->end());
  for (const char* plain : {"nordvik", "password_hash", "BEGIN", "master"}) {
    EXPECT_EQ(raw.find(plain), std::string::npos) << plain;
  }
  EXPECT_NE(makeBackup("correct horse battery"), backup);  // fresh salt and nonce
}

TEST_F(BackupTest, RefusedRestoresChangeNothing) {
  std::string backup = makeBackup("correct horse battery");
  changeEverything();
  Json state = agent->exportState();

  std::string tampered = backup;
  tampered[60] = tampered[60] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string backup, passphrase, mentions;
  };
  const Case cases[] = {
      {"wrong passphrase", backup, "correct horse battery!", "Wrong passphrase"},
      {"changed byte", tampered, "correct horse battery", "Wrong passphrase"},
      {"not Base64", "%%% not a backup %%%", "correct horse battery", "not a Velmora backup"},
      {"other data", base64Encode(Bytes(200, 7)), "correct horse battery", "not a Velmora backup"},
      {"cut short", backup.substr(0, 40), "correct horse battery", "not a Velmora backup"},
  };
  for (const Case& c : cases) {
    Response r = restore(c.backup, c.passphrase);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_NE(r.body.find(c.mentions), std::string::npos) << c.name << ": " << r.body;
  }
  EXPECT_EQ(agent->exportState(), state);
  EXPECT_EQ(get("/api/v1/system", token).status, 200);
}

TEST_F(BackupTest, ARestoreWithADamagedPartChangesNothing) {
  Json content = {{"format", 1}, {"state", agent->exportState()}};
  content["state"]["users"]["users"] = Json::array();  // no administrator left
  std::string backup = sealBackup(content, "correct horse battery", agent->options().backupKdf);
  changeEverything();
  Json doc = ok(get("/api/v1/config/running", token));
  doc["settings"]["hostname"] = "waiting-for-confirmation";
  ok(post("/api/v1/config/candidate", doc, token));
  ok(call("POST", "/api/v1/config/apply", token));
  Json state = agent->exportState();
  Json config = agent->config().snapshot();
  EXPECT_EQ(restore(backup, "correct horse battery").status, 400);
  EXPECT_EQ(agent->exportState(), state);
  EXPECT_EQ(agent->config().snapshot(), config);  // the apply still waits
  ok(call("POST", "/api/v1/config/confirm", token));
}

TEST_F(BackupTest, APassphraseNeedsEightCharacters) {
  EXPECT_EQ(post("/api/v1/system/backup", {{"passphrase", "1234567"}}, token).status, 400);
  EXPECT_EQ(post("/api/v1/system/backup", {{"passphrase", ""}}, token).status, 400);
}

TEST_F(BackupTest, FactoryResetNeedsTheCallersPassword) {
  changeEverything();
  Json keys = agent->exportState()["keys"];
  Response wrong = post("/api/v1/system/factory-reset", {{"password", "guess"}}, token);
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(ok(get("/api/v1/auth/users", token)).size(), 2u);

  ok(post("/api/v1/system/factory-reset", {{"password", kDefaultAdminPassword}}, token));
  waitOutRestart();
  EXPECT_EQ(get("/api/v1/system", token).status, 401);
  token = login();
  Json users = ok(get("/api/v1/auth/users", token));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0]["username"], "master");
  Json running = ok(get("/api/v1/config/running", token));
  EXPECT_EQ(running["settings"]["hostname"], "nordvik-fw");
  EXPECT_TRUE(ok(get("/api/v1/config/history", token))["history"].empty());
  EXPECT_EQ(ok(get("/api/v1/notifications", token))["smtp_host"], "");
  EXPECT_NE(agent->exportState()["keys"], keys);  // new keys
  EXPECT_EQ(running["wireguard"]["server_public_key"],
            agent->exportState()["keys"]["wireguard_public_key"]);
}

}  // namespace
}  // namespace velmora::agent::test
