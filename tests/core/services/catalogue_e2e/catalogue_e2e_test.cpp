// Every agent operation against the demo agent over real HTTPS: each family of operations
// runs as a sequence of steps on a fresh agent, in an order that lets the stateful ones
// work (a change is stored, applied and confirmed before it is read back; a user is made
// before it is deleted; an upgrade or restore is followed by the agent's restart). Each
// step must succeed and carry real content from the agent's small-office appliance.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent.h"
#include "tests/core/services/catalogue/catalogue_table.h"
#include "tests/core/services/catalogue_e2e/agent_client.h"

namespace velmora::e2e {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using std::chrono::seconds;

// What a step keeps for a later one (a document, an id, a backup).
using Memo = std::map<std::string, std::string>;
using Call = std::function<Task<json>(ApiService&, Memo&)>;
using Check = std::function<void(json result, Memo&)>;

constexpr const char* kAdmin = agent::kFactoryAdminName;
constexpr const char* kPassword = agent::kDefaultAdminPassword;
// Long enough for any diagnostics tool of the agent to finish.
constexpr seconds kToolTime{60};
// Past the agent's simulated restart after an upgrade, restore or factory reset.
constexpr seconds kRestart{9};

struct Step {
  std::string name;  // the operation, then what is special about this call
  Call call;
  Check check;
  std::chrono::milliseconds agentTime{};  // the agent answers after this much of its time
  std::chrono::milliseconds restart{};    // the agent restarts: its clock moves on after
};

template <class F>
Call op(F operation) {
  return [operation](ApiService& api, Memo& memo) {
    return catalogue::rendered(operation(api, memo));
  };
}

// ---- Checks -------------------------------------------------------------------------------

Check is(json expected) {
  return [expected](json result, Memo&) { EXPECT_EQ(result, expected); };
}
const Check kDone = is(nullptr);  // an action that reports no error

// The element of a JSON array whose member `key` is `value`, or null.
json findBy(const json& list, const std::string& key, const json& value) {
  if (!list.is_array()) return nullptr;
  for (const json& element : list) {
    if (element.is_object() && element.contains(key) && element[key] == value) return element;
  }
  return nullptr;
}

bool contains(const json& text, const std::string& part) {
  return text.is_string() && text.get<std::string>().find(part) != std::string::npos;
}

// A document read by a step: its host name, kept for the steps that edit it.
Check document(const std::string& hostname) {
  return [hostname](json result, Memo& memo) {
    ASSERT_TRUE(result.is_object());
    EXPECT_EQ(result["settings"]["hostname"], hostname);
    memo["document"] = result.dump();
  };
}

// ---- Edits of the kept document -------------------------------------------------------------

ConfigModel kept(const Memo& memo) {
  return ConfigModel::fromJson(json::parse(memo.at("document"))).value();
}

ConfigModel withHostname(const ConfigModel& doc, std::string hostname) {
  return doc.copyWith(
      {.settings = share(doc.settings->copyWith({.hostname = std::move(hostname)}))});
}

Step storeHostname(const std::string& name, const std::string& hostname) {
  return {name, op([hostname](ApiService& a, Memo& m) {
            return a.setCandidateConfig(withHostname(kept(m), hostname));
          }),
          is(true)};
}

// ---- The families ----------------------------------------------------------------------------

std::vector<Step> sessionAndConfiguration() {
  return {
      {"getSystemStatus", op([](ApiService& a, Memo&) { return a.getSystemStatus(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["hostname"], "nordvik-fw");
         EXPECT_EQ(r["version"], "2.4.1");
         EXPECT_EQ(r["awaiting_confirmation"], false);
       }},
      {"getRunningConfig", op([](ApiService& a, Memo&) { return a.getRunningConfig(); }),
       [](json r, Memo& m) {
         document("nordvik-fw")(r, m);
         EXPECT_EQ(r["interfaces"].size(), 5u);
         EXPECT_EQ(r["policies"].size(), 20u);
       }},
      {"getCandidateConfig", op([](ApiService& a, Memo&) { return a.getCandidateConfig(); }),
       document("nordvik-fw")},
      storeHostname("setCandidateConfig a new host name", "nordvik-gw"),
      {"getCandidateConfig after the change",
       op([](ApiService& a, Memo&) { return a.getCandidateConfig(); }), document("nordvik-gw")},
      {"applyConfig", op([](ApiService& a, Memo&) { return a.applyConfig(); }), kDone},
      {"getSystemStatus while the apply waits for confirmation",
       op([](ApiService& a, Memo&) { return a.getSystemStatus(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["hostname"], "nordvik-gw");
         EXPECT_EQ(r["awaiting_confirmation"], true);
       }},
      {"confirmConfig", op([](ApiService& a, Memo&) { return a.confirmConfig(); }), is(true)},
      {"getRunningConfig after the confirmation",
       op([](ApiService& a, Memo&) { return a.getRunningConfig(); }), document("nordvik-gw")},
      storeHostname("setCandidateConfig another host name", "nordvik-test"),
      {"applyConfig the second change", op([](ApiService& a, Memo&) { return a.applyConfig(); }),
       kDone},
      {"rollbackConfig", op([](ApiService& a, Memo&) { return a.rollbackConfig(); }), is(true)},
      {"getRunningConfig after the rollback",
       op([](ApiService& a, Memo&) { return a.getRunningConfig(); }), document("nordvik-gw")},
      {"logout", [](ApiService& a, Memo&) { return loggedOut(a); }, kDone},
      // The agent ended the session: the old token no longer opens anything.
      {"getSystemStatus after logout", op([](ApiService& a, Memo&) { return a.getSystemStatus(); }),
       kDone},
      {"login", op([](ApiService& a, Memo&) { return a.login(kAdmin, kPassword, false); }),
       is(true)},
      {"getSystemStatus after login", op([](ApiService& a, Memo&) { return a.getSystemStatus(); }),
       [](json r, Memo&) { EXPECT_EQ(r["hostname"], "nordvik-gw"); }},
  };
}

std::vector<Step> servicesAndInterfaces() {
  return {
      // Remote logging is configured and starts out failed.
      {"getServicesStatus", op([](ApiService& a, Memo&) { return a.getServicesStatus(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r.size(), 10u);
         EXPECT_EQ(findBy(r, "id", "syslog")["active"], "failed");
         EXPECT_EQ(findBy(r, "id", "firewall")["active"], "active");
       }},
      {"restartService", op([](ApiService& a, Memo&) { return a.restartService("syslog"); }),
       kDone},
      {"getServicesStatus after the restart",
       op([](ApiService& a, Memo&) { return a.getServicesStatus(); }),
       [](json r, Memo&) { EXPECT_EQ(findBy(r, "id", "syslog")["active"], "activating"); }},
      {"discoverInterfaces", op([](ApiService& a, Memo&) { return a.discoverInterfaces(); }),
       [](json r, Memo&) {
         EXPECT_EQ(findBy(r, "name", "eth0")["is_up"], true);
         EXPECT_EQ(findBy(r, "name", "eth1.20")["is_vlan"], true);
         EXPECT_EQ(findBy(r, "name", "eth3")["is_up"], false);  // plugged in, not configured
       }},
      // Only an interface that takes its address by DHCP has a lease to renew.
      {"getCandidateConfig to edit",
       op([](ApiService& a, Memo&) { return a.getCandidateConfig(); }), document("nordvik-fw")},
      {"setCandidateConfig the WAN on DHCP", op([](ApiService& a, Memo& m) {
         ConfigModel doc = kept(m);
         return a.setCandidateConfig(
             doc.copyWith({.interfaces = doc.interfaces.with(
                               0, doc.interfaces[0].copyWith({.addressType = "dhcp"}))}));
       }),
       is(true)},
      {"applyConfig", op([](ApiService& a, Memo&) { return a.applyConfig(); }), kDone},
      {"confirmConfig", op([](ApiService& a, Memo&) { return a.confirmConfig(); }), is(true)},
      {"renewDhcp", op([](ApiService& a, Memo&) { return a.renewDhcp("if_1714550400101"); }),
       kDone},
  };
}

std::vector<Step> policiesAndObjects() {
  return {
      {"getHitCounts", op([](ApiService& a, Memo&) { return a.getHitCounts(); }),
       [](json r, Memo&) {
         EXPECT_GT(r["DefaultDeny"].value("packets", 0), 0);
         EXPECT_TRUE(r.contains("Office LAN to Internet"));
       }},
      {"getImplicitRules", op([](ApiService& a, Memo&) { return a.getImplicitRules(); }),
       [](json r, Memo&) {
         ASSERT_FALSE(r.empty());
         for (const json& rule : r)
           EXPECT_NE(rule.value("chain", ""), "") << rule;
       }},
      // The Spamhaus list starts with four networks; a fetch brings the whole list.
      {"refreshObjectSource",
       op([](ApiService& a, Memo&) { return a.refreshObjectSource("obj_1714550400212"); }),
       is(true)},
      {"getCandidateConfig after the fetch",
       op([](ApiService& a, Memo&) { return a.getCandidateConfig(); }),
       [](json r, Memo&) {
         json object = findBy(r["objects"], "id", "obj_1714550400212");
         EXPECT_GE(object["values"].size(), 60u);
         EXPECT_EQ(object["source"]["last_error"], "");
       }},
  };
}

std::vector<Step> vpnAndDns() {
  return {
      {"getOpenVPNCACertPem", op([](ApiService& a, Memo&) { return a.getOpenVPNCACertPem(); }),
       [](json r, Memo&) { EXPECT_TRUE(contains(r, "-----BEGIN CERTIFICATE-----")); }},
      {"generateOpenVPNClient",
       op([](ApiService& a, Memo&) { return a.generateOpenVPNClient("laptop"); }),
       [](json r, Memo&) {
         EXPECT_TRUE(contains(r["cert_pem"], "-----BEGIN CERTIFICATE-----"));
         EXPECT_TRUE(contains(r["ovpn_config"], "vpn.nordvik-office.example"));
         EXPECT_FALSE(r["serial"].get<std::string>().empty());
       }},
      {"getWireGuardServerInfo",
       op([](ApiService& a, Memo&) { return a.getWireGuardServerInfo(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["listen_port"], 51820);
         EXPECT_EQ(r["public_key"].get<std::string>().size(), 44u);  // 32 bytes in Base64
       }},
      {"generateWireGuardPeerKeys",
       op([](ApiService& a, Memo&) { return a.generateWireGuardPeerKeys(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["public_key"].get<std::string>().size(), 44u);
         EXPECT_EQ(r["private_key"].get<std::string>().size(), 44u);
         EXPECT_NE(r["public_key"], r["private_key"]);
       }},
      // The phishing list has never been fetched; a fetch fills it.
      {"getDNSBlocklistDomains before the first fetch",
       op([](ApiService& a, Memo&) { return a.getDNSBlocklistDomains("dnsbl_1714550400602"); }),
       is(json::array())},
      {"refreshDNSBlocklist",
       op([](ApiService& a, Memo&) { return a.refreshDNSBlocklist("dnsbl_1714550400602"); }),
       is(true)},
      {"getDNSBlocklistDomains after the fetch",
       op([](ApiService& a, Memo&) { return a.getDNSBlocklistDomains("dnsbl_1714550400602"); }),
       [](json r, Memo&) {
         EXPECT_GE(r.size(), 500u);
         EXPECT_TRUE(contains(r[0], "."));
       }},
  };
}

std::vector<Step> dhcp() {
  return {
      {"getDhcpLeases", op([](ApiService& a, Memo&) { return a.getDhcpLeases(); }),
       [](json r, Memo& m) {
         ASSERT_FALSE(r.empty());
         EXPECT_FALSE(findBy(r, "hostname", "nas").is_null());
         m["lease"] = r[0]["ip"].get<std::string>();
       }},
      {"deleteDhcpLease", op([](ApiService& a, Memo& m) { return a.deleteDhcpLease(m["lease"]); }),
       kDone},
      {"getDhcpLeases after the release",
       op([](ApiService& a, Memo&) { return a.getDhcpLeases(); }),
       [](json r, Memo& m) {
         EXPECT_FALSE(r.empty());
         EXPECT_TRUE(findBy(r, "ip", m["lease"]).is_null());
       }},
  };
}

std::vector<Step> ids() {
  return {
      {"getIdsRules", op([](ApiService& a, Memo&) { return a.getIdsRules(); }),
       [](json r, Memo&) {
         EXPECT_EQ(findBy(r["categories"], "name", "games")["disabled"], true);
         EXPECT_FALSE(findBy(r["disabled_signatures"], "sid", 2013028).is_null());
       }},
      {"postIdsRuleChange", op([](ApiService& a, Memo&) {
         return a.postIdsRuleChange({{"unsilence_sid", 2013028}});
       }),
       kDone},
      {"getIdsRules after the change", op([](ApiService& a, Memo&) { return a.getIdsRules(); }),
       [](json r, Memo&) {
         EXPECT_TRUE(findBy(r["disabled_signatures"], "sid", 2013028).is_null());
         EXPECT_EQ(r["update_status"], "activating");
       }},
  };
}

std::vector<Step> monitoring() {
  return {
      {"getFirewallLog", op([](ApiService& a, Memo&) { return a.getFirewallLog("1h"); }),
       [](json r, Memo&) {
         ASSERT_FALSE(r["entries"].empty());
         EXPECT_FALSE(findBy(r["entries"], "policy_name", "DefaultDeny").is_null());
       }},
      {"getSecurityEvents",
       op([](ApiService& a, Memo&) { return a.getSecurityEvents(50, "", "history"); }),
       [](json r, Memo&) {
         EXPECT_FALSE(r.empty());
         EXPECT_LE(r.size(), 50u);
       }},
      {"getNetworkHealth", op([](ApiService& a, Memo&) { return a.getNetworkHealth(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["unsupported"], false);
         EXPECT_TRUE(r["data"].is_object() && !r["data"].empty()) << r;
       }},
      {"fetchBandwidthStats", op([](ApiService& a, Memo&) { return a.fetchBandwidthStats(); }),
       [](json r, Memo&) { EXPECT_GT(findBy(r, "device", "eth0").value("rx_bytes", 0.0), 0.0); }},
      {"getDashboardDevices",
       op([](ApiService& a, Memo&) { return a.getDashboardDevices("1h", 12); }),
       [](json r, Memo&) {
         EXPECT_FALSE(findBy(r["devices"], "ip", "192.168.10.20").is_null());
         EXPECT_EQ(r["resolution"], "1h");
       }},
      {"getDashboardDevices live",
       op([](ApiService& a, Memo&) { return a.getDashboardDevices("1m", 10, true); }),
       [](json r, Memo&) { EXPECT_FALSE(r["devices"].empty()); }},
      {"getTrafficTypes", op([](ApiService& a, Memo&) { return a.getTrafficTypes("1h"); }),
       [](json r, Memo&) {
         EXPECT_FALSE(r["categories"].empty());
         EXPECT_FALSE(r["top_domains"].empty());
       }},
  };
}

std::vector<Step> tools() {
  auto output = [](std::string part) {
    return [part](json r, Memo&) { EXPECT_TRUE(contains(r, part)) << r; };
  };
  return {
      {"ping", op([](ApiService& a, Memo&) { return a.ping("192.168.10.20"); }),
       output("bytes from 192.168.10.20"), kToolTime},
      {"traceroute", op([](ApiService& a, Memo&) { return a.traceroute("9.9.9.9"); }),
       output("9.9.9.9"), kToolTime},
      {"dig", op([](ApiService& a, Memo&) { return a.dig("nas.lan", "", "A"); }),
       output("192.168.10.20"), kToolTime},
      {"nmap", op([](ApiService& a, Memo&) {
         return a.nmap("192.168.10.1", {.synScan = true, .fastTiming = true});
       }),
       output("8443"), kToolTime},
      {"tcpdumpCapture",
       op([](ApiService& a, Memo&) { return a.tcpdumpCapture("eth1", 2, "", 20); }), output("eth1"),
       kToolTime},
      {"arpTable", op([](ApiService& a, Memo&) { return a.arpTable(); }), output("192.168.10."),
       kToolTime},
  };
}

std::vector<Step> usersAndPasswords() {
  return {
      {"getUsers", op([](ApiService& a, Memo&) { return a.getUsers(); }),
       [](json r, Memo&) { EXPECT_EQ(findBy(r, "username", kAdmin)["role"], "admin"); }},
      {"createUser",
       op([](ApiService& a, Memo&) { return a.createUser("bo", "bo-password-1", "viewer"); }),
       kDone},
      {"getUsers after creating one", op([](ApiService& a, Memo&) { return a.getUsers(); }),
       [](json r, Memo& m) {
         json bo = findBy(r, "username", "bo");
         ASSERT_EQ(bo["role"], "viewer");
         m["user"] = bo["id"].get<std::string>();
       }},
      {"resetUserPassword",
       op([](ApiService& a, Memo& m) { return a.resetUserPassword(m["user"], "bo-password-2"); }),
       kDone},
      // The administrator's own session stays open after a change of password.
      {"changePassword",
       op([](ApiService& a, Memo&) { return a.changePassword(kPassword, "master-password-2"); }),
       kDone},
      {"deleteUser", op([](ApiService& a, Memo& m) { return a.deleteUser(m["user"]); }), kDone},
      {"getUsers after deleting one", op([](ApiService& a, Memo&) { return a.getUsers(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r.size(), 1u);
         EXPECT_TRUE(findBy(r, "username", "bo").is_null());
       }},
      {"login with the new password",
       op([](ApiService& a, Memo&) { return a.login(kAdmin, "master-password-2", false); }),
       is(true)},
  };
}

std::vector<Step> firmware() {
  return {
      {"getAgentVersion", op([](ApiService& a, Memo&) { return a.getAgentVersion(); }),
       is("2.4.1")},
      {"updateCheck", op([](ApiService& a, Memo&) { return a.updateCheck(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["update_available"], true);
         EXPECT_EQ(r["agent"]["available"], "2.5.0");
       }},
      {"updateDownload", op([](ApiService& a, Memo&) { return a.updateDownload(); }), kDone},
      {"updateApply",
       op([](ApiService& a, Memo&) { return a.updateApply(); }),
       kDone,
       {},
       kRestart},
      {"getAgentVersion after the upgrade",
       op([](ApiService& a, Memo&) { return a.getAgentVersion(); }), is("2.5.0")},
      {"listRetainedVersions", op([](ApiService& a, Memo&) { return a.listRetainedVersions(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["current"], "2.5.0");
         EXPECT_FALSE(findBy(r["versions"], "version", "2.4.1").is_null());
       }},
      {"rollbackToVersion",
       op([](ApiService& a, Memo&) { return a.rollbackToVersion("2.4.1"); }),
       kDone,
       {},
       kRestart},
      {"getAgentVersion after going back",
       op([](ApiService& a, Memo&) { return a.getAgentVersion(); }), is("2.4.1")},
  };
}

std::vector<Step> backupHistoryAndSettings() {
  const ordered_json mail = {{"enabled", true},
                             {"smtp_host", "smtp.nordvik-office.example"},
                             {"smtp_port", 587},
                             {"smtp_user", "fw"},
                             {"smtp_pass", "mail-secret"},
                             {"from_addr", "fw@nordvik-office.example"},
                             {"to_addr", "it@nordvik-office.example"},
                             {"security", "starttls"},
                             {"notify_service_failure", true},
                             {"notify_auto_block", false}};
  auto running = [](const std::string& hostname) {
    return Step{"getRunningConfig", op([](ApiService& a, Memo&) { return a.getRunningConfig(); }),
                document(hostname)};
  };
  auto renamed = [](Step step, std::string name) {
    step.name += " " + name;
    return step;
  };
  return {
      {"getTimezones", op([](ApiService& a, Memo&) { return a.getTimezones(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["current"], "Europe/Stockholm");
         EXPECT_NE(std::find(r["available"].begin(), r["available"].end(), "Europe/Stockholm"),
                   r["available"].end());
       }},
      {"getNotifications", op([](ApiService& a, Memo&) { return a.getNotifications(); }),
       [](json r, Memo&) { EXPECT_TRUE(r.contains("smtp_host")); }},
      {"saveNotifications", op([mail](ApiService& a, Memo&) { return a.saveNotifications(mail); }),
       kDone},
      // The agent never gives the mail password back.
      {"getNotifications after saving",
       op([](ApiService& a, Memo&) { return a.getNotifications(); }),
       [](json r, Memo&) {
         EXPECT_EQ(r["smtp_host"], "smtp.nordvik-office.example");
         EXPECT_EQ(r["has_password"], true);
         EXPECT_FALSE(r.contains("smtp_pass"));
       }},
      {"testNotifications", op([mail](ApiService& a, Memo&) { return a.testNotifications(mail); }),
       kDone},
      // A confirmed change goes into the history.
      renamed(running("nordvik-fw"), "to edit"),
      storeHostname("setCandidateConfig a new host name", "nordvik-backup"),
      {"applyConfig", op([](ApiService& a, Memo&) { return a.applyConfig(); }), kDone},
      {"confirmConfig", op([](ApiService& a, Memo&) { return a.confirmConfig(); }), is(true)},
      {"createBackup", op([](ApiService& a, Memo&) { return a.createBackup("backup-passphrase"); }),
       [](json r, Memo& m) {
         ASSERT_TRUE(r["backup"].is_string());
         EXPECT_EQ(r["error"], nullptr);
         m["backup"] = r["backup"].get<std::string>();
       }},
      // The reset ends every session and brings back the factory password and document.
      {"factoryReset",
       op([](ApiService& a, Memo&) { return a.factoryReset(kPassword); }),
       kDone,
       {},
       kRestart},
      {"login after the factory reset",
       op([](ApiService& a, Memo&) { return a.login(kAdmin, kPassword, false); }), is(true)},
      renamed(running("nordvik-fw"), "after the factory reset"),
      {"listConfigHistory after the factory reset",
       op([](ApiService& a, Memo&) { return a.listConfigHistory(); }),
       [](json r, Memo&) { EXPECT_EQ(r["history"], json::array()); }},
      // The restore brings the backed-up appliance back, and also ends every session.
      {"restoreBackup",
       op([](ApiService& a, Memo& m) { return a.restoreBackup(m["backup"], "backup-passphrase"); }),
       kDone,
       {},
       kRestart},
      {"login after the restore",
       op([](ApiService& a, Memo&) { return a.login(kAdmin, kPassword, false); }), is(true)},
      renamed(running("nordvik-backup"), "after the restore"),
      {"listConfigHistory", op([](ApiService& a, Memo&) { return a.listConfigHistory(); }),
       [](json r, Memo& m) {
         json entry = findBy(r["history"], "revision", r["current_revision"]);
         ASSERT_TRUE(entry.is_object()) << r;
         m["history"] = entry["id"].get<std::string>();
       }},
      {"restoreConfigFromHistory",
       op([](ApiService& a, Memo& m) { return a.restoreConfigFromHistory(m["history"]); }), kDone},
      {"getCandidateConfig after loading from the history",
       op([](ApiService& a, Memo&) { return a.getCandidateConfig(); }), document("nordvik-backup")},
  };
}

// ---- The table --------------------------------------------------------------------------------

struct Family {
  std::string name;
  std::vector<Step> (*steps)();
};

void PrintTo(const Family& family, std::ostream* os) {
  *os << family.name;
}

std::vector<Family> families() {
  return {{"SessionAndConfiguration", sessionAndConfiguration},
          {"ServicesAndInterfaces", servicesAndInterfaces},
          {"PoliciesAndObjects", policiesAndObjects},
          {"VpnAndDns", vpnAndDns},
          {"Dhcp", dhcp},
          {"Ids", ids},
          {"Monitoring", monitoring},
          {"Tools", tools},
          {"UsersAndPasswords", usersAndPasswords},
          {"Firmware", firmware},
          {"BackupHistoryAndSettings", backupHistoryAndSettings}};
}

class CatalogueE2eTest : public ::testing::TestWithParam<Family>, protected AgentClient {};

TEST_P(CatalogueE2eTest, EveryStepSucceedsWithRealData) {
  Memo memo;
  for (const Step& step : GetParam().steps()) {
    SCOPED_TRACE(step.name);
    json result = settle(step.call(api, memo), step.agentTime);
    SCOPED_TRACE("result: " + result.dump().substr(0, 600));
    step.check(result, memo);
    if (step.restart.count() > 0) agent.advanceClock(step.restart);
    if (HasFailure()) return;  // later steps build on this one
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CatalogueE2eTest, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& info) {
                           return info.param.name;
                         });

std::string operationOf(const std::string& name) {
  return name.substr(0, name.find(' '));
}

TEST(CatalogueE2eTable, HasAStepForEveryOperation) {
  std::set<std::string> covered;
  for (const Family& family : families()) {
    for (const Step& step : family.steps())
      covered.insert(operationOf(step.name));
  }
  for (const catalogue::Row& row : catalogue::allRows())
    EXPECT_EQ(covered.count(operationOf(row.name)), 1u) << operationOf(row.name);
  // The catalogue's 49 operations, and the 9 of the session and the configuration.
  EXPECT_EQ(covered.size(), 58u);
}

}  // namespace
}  // namespace velmora::e2e
