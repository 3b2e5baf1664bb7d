// What the agent takes into a configuration document: nothing nested deeper than it can
// read back from its state files and backups, no integer outside its member's range, no
// member named twice.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "backup.h"
#include "config_store.h"

namespace velmora::agent::test {
namespace {

// Objects nested `depth` deep: {"a": {"a": ... 1}}.
Json nested(int depth) {
  Json value = 1;
  for (int i = 0; i < depth; ++i)
    value = Json{{"a", value}};
  return value;
}

class DocumentLimitsTest : public AgentTest {
 protected:
  DocumentLimitsTest() : token(login()) {}
  Json running() { return ok(get("/api/v1/config/running", token)); }
  Response store(const Json& doc) { return post("/api/v1/config/candidate", doc, token); }
  // The running document with an unknown member nested so that the whole is `depth` deep.
  Json documentOfDepth(int depth) {
    Json doc = running();
    doc["notes"] = nested(depth - 1);
    return doc;
  }
  std::string token;
};

TEST_F(DocumentLimitsTest, ADocumentNestedDeeperThanTheAgentReadsBackIsRefused) {
  const Json before = ok(get("/api/v1/config/candidate", token));
  for (int depth : {kMaxDocumentDepth + 1, kMaxJsonDepth - 1, kMaxJsonDepth}) {
    Response r = store(documentOfDepth(depth));
    EXPECT_EQ(r.status, 400) << depth;
    EXPECT_NE(r.body.find("nests deeper"), std::string::npos) << r.body;
  }
  EXPECT_EQ(ok(get("/api/v1/config/candidate", token)), before);
}

// The deepest document taken is read back from every place it is kept: the state file
// after a restart, the history, a backup.
TEST_F(DocumentLimitsTest, TheDeepestDocumentTakenReadsBackFromEverywhere) {
  ok(store(documentOfDepth(kMaxDocumentDepth)));
  ok(call("POST", "/api/v1/config/apply", token));
  ok(call("POST", "/api/v1/config/confirm", token));
  const Json applied = running();
  ASSERT_TRUE(applied.contains("notes"));
  const std::string backup =
      ok(post("/api/v1/system/backup", {{"passphrase", "correct horse"}}, token))["backup_b64"];
  restart();
  token = login();
  EXPECT_EQ(running(), applied);
  ok(post("/api/v1/system/restore", {{"backup_b64", backup}, {"passphrase", "correct horse"}},
          token));
  clock.advance(agent->options().restartTime);
  restart();
  token = login();
  EXPECT_EQ(running(), applied);
}

// A backup is read under the same rule: one holding a document deeper than the agent
// takes is refused, for it could not be kept in a later backup.
TEST_F(DocumentLimitsTest, ABackupHoldingATooDeepDocumentIsRefused) {
  Json content = {{"format", 1}, {"state", agent->exportState()}};
  content["state"]["config"]["candidate"]["notes"] = nested(kMaxDocumentDepth);
  const std::string backup = sealBackup(content, "correct horse", agent->options().backupKdf);
  const Json state = agent->exportState();
  EXPECT_EQ(post("/api/v1/system/restore",
                 {{"backup_b64", backup}, {"passphrase", "correct horse"}}, token)
                .status,
            400);
  EXPECT_EQ(agent->exportState(), state);
}

TEST_F(DocumentLimitsTest, IntegersOutsideTheirMembersRangeAreRefused) {
  constexpr auto kTwoTo63 = std::uint64_t{1} << 63;
  constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* member;
    std::function<void(Json&)> set;
    bool taken;
  };
  const Case cases[] = {
      {"interfaces[0].vlan_id", [&](Json& d) { d["interfaces"][0]["vlan_id"] = kTwoTo63; }, false},
      {"interfaces[0].vlan_id", [](Json& d) { d["interfaces"][0]["vlan_id"] = 4095; }, false},
      {"interfaces[0].vlan_id", [](Json& d) { d["interfaces"][0]["vlan_id"] = -1; }, false},
      {"interfaces[0].vlan_id", [](Json& d) { d["interfaces"][0]["vlan_id"] = 4094; }, true},
      {"interfaces[0].mtu", [&](Json& d) { d["interfaces"][0]["mtu"] = kLargest; }, false},
      {"interfaces[0].mtu", [](Json& d) { d["interfaces"][0]["mtu"] = 67; }, false},
      {"interfaces[0].mtu", [](Json& d) { d["interfaces"][0]["mtu"] = 9000; }, true},
      {"settings.rollback_timeout_sec",
       [&](Json& d) { d["settings"]["rollback_timeout_sec"] = kTwoTo63; }, false},
      {"settings.rollback_timeout_sec",
       [](Json& d) { d["settings"]["rollback_timeout_sec"] = 2147483648LL; }, false},
      {"settings.rollback_timeout_sec",
       [](Json& d) { d["settings"]["rollback_timeout_sec"] = 120; }, true},
      {"wireguard.listen_port", [](Json& d) { d["wireguard"]["listen_port"] = 65536; }, false},
      {"revision", [](Json& d) { d["revision"] = -1; }, false},
  };
  const Json before = running();
  for (const Case& c : cases) {
    Json doc = before;
    c.set(doc);
    Response r = store(doc);
    if (c.taken) {
      EXPECT_EQ(r.status, 200) << c.member << ": " << r.body;
    } else {
      EXPECT_EQ(r.status, 400) << c.member;
      EXPECT_NE(r.body.find(std::string(c.member) + ": "), std::string::npos) << r.body;
      EXPECT_NE(r.body.find("is not a whole number from"), std::string::npos) << r.body;
    }
  }
  // Nothing out of range was applied: the running document reads as it did.
  ok(call("POST", "/api/v1/config/apply", token));
  Json after = running();
  EXPECT_EQ(after["wireguard"]["listen_port"], before["wireguard"]["listen_port"]);
  EXPECT_EQ(after["settings"]["rollback_timeout_sec"], 120);
}

TEST_F(DocumentLimitsTest, AMemberNamedTwiceIsRefusedByName) {
  const std::string doc = running().dump();
  struct Case {
    const char* name;
    std::string path, body, member;
  };
  const Case cases[] = {
      {"settings twice in the candidate", "/api/v1/config/candidate",
       doc.substr(0, doc.size() - 1) + R"(,"settings":{"hostname":"other"}})", "settings"},
      {"a nested member twice", "/api/v1/config/candidate",
       R"({"policies":[{"id":"p1","action":"accept","action":"drop"}]})", "action"},
      {"the user name twice in a login", "/api/v1/auth/login",
       R"({"username":"guest","username":"master","password":"x"})", "username"},
      {"a setting twice", "/api/v1/notifications", R"({"smtp_port":25,"smtp_port":587})",
       "smtp_port"},
  };
  const Json candidate = ok(get("/api/v1/config/candidate", token));
  for (const Case& c : cases) {
    Response r = call("POST", c.path, token, c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_NE(r.body.find("\"" + c.member + "\" is given twice"), std::string::npos)
        << c.name << ": " << r.body;
  }
  EXPECT_EQ(ok(get("/api/v1/config/candidate", token)), candidate);
  // The same name in different objects is no duplicate.
  EXPECT_EQ(parseJson(R"({"a":{"x":1},"b":{"x":2}})"), Json::parse(R"({"a":{"x":1},"b":{"x":2}})"));
}

}  // namespace
}  // namespace velmora::agent::test
