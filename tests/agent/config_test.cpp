// The configuration documents: candidate checks, commit-confirm on a hand-driven clock,
// history and persistence.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"
#include "config_schema.h"
#include "config_store.h"

namespace velmora::agent::test {
namespace {

class ConfigTest : public AgentTest {
 protected:
  ConfigTest() : token(login()) {}

  Json running() { return ok(get("/api/v1/config/running", token)); }
  Json candidate() { return ok(get("/api/v1/config/candidate", token)); }
  // Stores the running document with a new host name as the candidate.
  Json storeHostname(const std::string& name) {
    Json doc = running();
    doc["settings"]["hostname"] = name;
    ok(post("/api/v1/config/candidate", doc, token));
    return candidate();
  }
  Response action(const char* what) {
    return call("POST", std::string("/api/v1/config/") + what, token);
  }
  std::string runningHostname() { return running()["settings"]["hostname"]; }

  std::string token;
};

TEST_F(ConfigTest, TheStartingConfigurationIsASmallOffice) {
  Json doc = running();
  EXPECT_EQ(checkDocument(doc), std::nullopt);
  EXPECT_EQ(doc, candidate());
  EXPECT_EQ(doc["revision"], 1);
  EXPECT_FALSE(doc["updated_at"].get<std::string>().empty());
  auto count = [](const Json& list, auto pred) {
    return std::count_if(list.begin(), list.end(), pred);
  };
  const Json& policies = doc["policies"];
  EXPECT_EQ(policies.size(), 20u);
  EXPECT_EQ(count(policies, [](const Json& p) { return p.value("protected", false); }), 1);
  EXPECT_EQ(count(policies, [](const Json& p) { return p.value("critical", false); }), 1);
  EXPECT_EQ(count(policies, [](const Json& p) { return p["action"] == "dnat"; }), 1);
  EXPECT_EQ(count(policies, [](const Json& p) { return p.contains("schedule"); }), 1);
  EXPECT_GE(count(policies, [](const Json& p) { return !p["enabled"].get<bool>(); }), 2);
  EXPECT_EQ(count(doc["interfaces"], [](const Json& i) { return i["vlan_id"] != 0; }), 2);
  EXPECT_EQ(count(doc["objects"], [](const Json& o) { return o["type"] == "iplist"; }), 1);
  EXPECT_EQ(count(doc["objects"], [](const Json& o) { return o["type"] == "geoip"; }), 1);
  EXPECT_GE(doc["objects"].size(), 12u);
  for (const char* section : {"dns", "wireguard", "openvpn", "ids", "syslog", "ntp"}) {
    EXPECT_TRUE(doc[section].is_object()) << section;
  }
  EXPECT_NE(doc["openvpn"]["ca_cert_pem"].get<std::string>().find("BEGIN CERTIFICATE"),
            std::string::npos);
  EXPECT_EQ(doc["wireguard"]["server_public_key"].get<std::string>().size(), 44u);
}

TEST_F(ConfigTest, ACandidateOfTheWrongShapeIsRefused) {
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
    const char* mentions;
  };
  const Case cases[] = {
      {"flag as text", [](Json& d) { d["policies"][3]["enabled"] = "yes"; }, "policies[3].enabled"},
      {"fractional integer", [](Json& d) { d["interfaces"][0]["mtu"] = 1500.5; },
       "interfaces[0].mtu"},
      {"number in a list of texts", [](Json& d) { d["objects"][0]["values"][0] = 7; },
       "objects[0].values[0]"},
      {"settings not an object", [](Json& d) { d["settings"] = "none"; }, "settings"},
      {"list of records holding a text", [](Json& d) { d["zones"][1] = "LAN"; }, "zones[1]"},
      {"nested record", [](Json& d) { d["dns"]["static_records"][0]["ip"] = false; },
       "dns.static_records[0].ip"},
      {"optional record as a list", [](Json& d) { d["wireguard"] = Json::array(); }, "wireguard"},
  };
  const Json before = candidate();
  for (const Case& c : cases) {
    Json doc = before;
    c.spoil(doc);
    Response r = post("/api/v1/config/candidate", doc, token);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_NE(r.body.find(c.mentions), std::string::npos) << c.name << ": " << r.body;
  }
  for (const char* body : {"[]", "42", "not json", ""}) {
    EXPECT_EQ(call("POST", "/api/v1/config/candidate", token, body).status, 400) << body;
  }
  EXPECT_EQ(candidate(), before);
}

TEST_F(ConfigTest, LenientAndOmittedMembersAreAccepted) {
  Json doc = running();
  doc["ids"]["disabled_signatures"] = "not a list";  // read as an empty list
  doc["ids"]["disabled_categories"] = {5, 7};
  doc["wireguard"] = nullptr;  // a null optional section is an absent one
  doc["extra_root_key"] = {{"kept", true}};
  doc["policies"].push_back({{"name", "Only a name"}});
  ok(post("/api/v1/config/candidate", doc, token));
  EXPECT_EQ(candidate()["policies"].size(), 21u);
}

TEST_F(ConfigTest, StoringAChangeRaisesTheRevisionAndStoringTheRunningDocumentDoesNot) {
  clock.advance(std::chrono::minutes(5));
  Json changed = storeHostname("branch-fw");
  EXPECT_EQ(changed["revision"], 2);
  EXPECT_NE(changed["updated_at"], running()["updated_at"]);
  EXPECT_EQ(storeHostname("branch-fw-2")["revision"], 2);  // one above running, however many stores

  // What a client sends when it discards: the running document as it reads and writes it,
  // without the members only the agent maintains.
  Json discard = running();
  discard["wireguard"].erase("server_public_key");
  discard["openvpn"].erase("ca_cert_pem");
  for (auto& list : discard["dns"]["blocklists"])
    list.erase("entry_count");
  ok(post("/api/v1/config/candidate", discard, token));
  EXPECT_EQ(candidate(), running());
}

TEST_F(ConfigTest, MembersOnlyTheAgentMaintainsAreKept) {
  Json doc = running();
  doc["settings"]["hostname"] = "edited";
  doc["wireguard"]["server_public_key"] = "forged";
  doc["openvpn"].erase("ca_cert_pem");
  doc["dns"]["blocklists"][0].erase("entry_count");
  ok(post("/api/v1/config/candidate", doc, token));
  Json stored = candidate();
  EXPECT_EQ(stored["wireguard"]["server_public_key"], running()["wireguard"]["server_public_key"]);
  EXPECT_EQ(stored["openvpn"]["ca_cert_pem"], running()["openvpn"]["ca_cert_pem"]);
  EXPECT_EQ(stored["dns"]["blocklists"][0]["entry_count"], 84213);
}

TEST_F(ConfigTest, RollbackTimeoutComesFromTheCandidate) {
  struct Case {
    Json value;
    int seconds;
  };
  const Case cases[] = {{5, 10}, {0, 30}, {-4, 30}, {601, 600}, {45, 45}, {nullptr, 30}};
  for (const Case& c : cases) {
    Json doc = running();
    doc["settings"]["rollback_timeout_sec"] = c.value;
    EXPECT_EQ(rollbackTimeoutOf(doc), c.seconds) << c.value;
  }
  Json doc = running();
  doc["settings"]["rollback_timeout_sec"] = 45;
  ok(post("/api/v1/config/candidate", doc, token));
  EXPECT_EQ(ok(action("apply"))["rollback_timeout_sec"], 45);
  clock.advance(std::chrono::seconds(44));
  EXPECT_TRUE(agent->config().awaitingConfirmation());
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(agent->config().awaitingConfirmation());
}

TEST_F(ConfigTest, ConfirmInTimeKeepsTheAppliedDocument) {
  storeHostname("branch-fw");
  Json applied = ok(action("apply"));
  EXPECT_EQ(applied["revision"], 2);
  EXPECT_EQ(runningHostname(), "branch-fw");
  clock.advance(std::chrono::seconds(29));
  ok(action("confirm"));
  clock.advance(std::chrono::minutes(10));
  EXPECT_EQ(runningHostname(), "branch-fw");
  EXPECT_EQ(clock.pending(), 0u);
  EXPECT_EQ(action("confirm").status, 409);  // nothing waits any more
}

TEST_F(ConfigTest, NoConfirmationRollsBackWhenTheTimerRunsOut) {
  storeHostname("branch-fw");
  ok(action("apply"));
  clock.advance(std::chrono::milliseconds(29999));
  EXPECT_EQ(runningHostname(), "branch-fw");
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(runningHostname(), "nordvik-fw");
  EXPECT_EQ(running()["revision"], 1);
  // The rejected change stays in the candidate, one revision above the running document.
  EXPECT_EQ(candidate()["settings"]["hostname"], "branch-fw");
  EXPECT_EQ(candidate()["revision"], 2);
  EXPECT_EQ(action("confirm").status, 409);  // too late
  EXPECT_TRUE(ok(get("/api/v1/config/history", token))["history"].empty());
}

TEST_F(ConfigTest, ExplicitRollbackRestoresThePreviousDocument) {
  storeHostname("branch-fw");
  ok(action("apply"));
  EXPECT_EQ(action("apply").status, 409);  // one apply waits at a time
  Json reply = ok(action("rollback"));
  EXPECT_EQ(reply["revision"], 1);
  EXPECT_EQ(runningHostname(), "nordvik-fw");
  EXPECT_EQ(clock.pending(), 0u);
  EXPECT_EQ(action("rollback").status, 409);
}

TEST_F(ConfigTest, HistoryKeepsTheLastThreeConfirmedDocuments) {
  for (int i = 1; i <= 4; ++i) {
    storeHostname("fw-" + std::to_string(i));
    ok(action("apply"));
    ok(action("confirm"));
    clock.advance(std::chrono::minutes(1));
  }
  Json reply = ok(get("/api/v1/config/history", token));
  EXPECT_EQ(reply["current_revision"], 5);
  ASSERT_EQ(reply["history"].size(), 3u);
  EXPECT_EQ(reply["history"][0]["revision"], 5);  // newest first
  EXPECT_EQ(reply["history"][2]["revision"], 3);
  EXPECT_FALSE(reply["history"][2]["archived_at"].get<std::string>().empty());

  ok(post("/api/v1/config/history/restore", {{"id", reply["history"][2]["id"]}}, token));
  Json loaded = candidate();
  EXPECT_EQ(loaded["settings"]["hostname"], "fw-2");
  EXPECT_EQ(loaded["revision"], 6);  // shown as unapplied
  EXPECT_EQ(runningHostname(), "fw-4");
  EXPECT_EQ(post("/api/v1/config/history/restore", {{"id", "cfg-none"}}, token).status, 404);
}

TEST_F(ConfigTest, DocumentsAndHistorySurviveARestart) {
  storeHostname("fw-1");
  ok(action("apply"));
  ok(action("confirm"));
  storeHostname("fw-2");
  Json history = ok(get("/api/v1/config/history", token));
  restart();
  EXPECT_EQ(runningHostname(), "fw-1");
  EXPECT_EQ(candidate()["settings"]["hostname"], "fw-2");
  EXPECT_EQ(ok(get("/api/v1/config/history", token)), history);
}

TEST_F(ConfigTest, AnApplyWaitingAcrossARestartKeepsItsDeadline) {
  storeHostname("fw-1");
  ok(action("apply"));
  clock.advance(std::chrono::seconds(10));
  restart();
  EXPECT_EQ(runningHostname(), "fw-1");
  clock.advance(std::chrono::seconds(19));
  EXPECT_EQ(runningHostname(), "fw-1");
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(runningHostname(), "nordvik-fw");
}

TEST_F(ConfigTest, AnApplyOverdueAtStartIsRolledBack) {
  storeHostname("fw-1");
  ok(action("apply"));
  agent.reset();
  clock.advance(std::chrono::minutes(5));
  start();
  EXPECT_EQ(runningHostname(), "nordvik-fw");
  EXPECT_FALSE(agent->config().awaitingConfirmation());
}

}  // namespace
}  // namespace velmora::agent::test
