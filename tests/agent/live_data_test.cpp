// The live data: counters that grow, a log that honours its window and cap, services,
// leases, IDS rule changes, VPN key material and fetched lists, on the hand-driven clock.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"
#include "config_store.h"
#include "crypto.h"
#include "firewall_log.h"
#include "ids.h"
#include "seed_config.h"
#include "services.h"
#include "simulation.h"

namespace velmora::agent::test {
namespace {

class LiveDataTest : public AgentTest {
 protected:
  LiveDataTest() : token(login()) {}
  Json read(const std::string& path, const std::map<std::string, std::string>& query = {}) {
    Request r;
    r.method = "GET";
    r.path = path;
    r.query = query;
    r.headers["authorization"] = "Bearer " + token;
    return ok(agent->handle(r));
  }
  std::map<std::string, Json> byKey(const Json& list, const char* key) {
    std::map<std::string, Json> out;
    for (const auto& item : list)
      out[item[key].get<std::string>()] = item;
    return out;
  }
  std::string token;
};

TEST_F(LiveDataTest, ByteCountersGrowForEveryInterfaceOfTheRunningDocument) {
  auto before = byKey(read("/api/v1/diagnostics/bandwidth"), "device");
  for (const auto& i : agent->config().running()["interfaces"]) {
    EXPECT_TRUE(before.count(i["device"])) << i["device"];
  }
  clock.advance(std::chrono::seconds(5));
  auto after = byKey(read("/api/v1/diagnostics/bandwidth"), "device");
  for (const auto& [device, counters] : before) {
    EXPECT_GT(after[device]["rx_bytes"].get<long long>(), counters["rx_bytes"].get<long long>())
        << device;
    EXPECT_GT(after[device]["tx_bytes"].get<long long>(), counters["tx_bytes"].get<long long>())
        << device;
  }
  // The uplink carries what the inside networks exchange with the Internet.
  EXPECT_GT(after["eth0"]["rx_bytes"].get<long long>(), after["eth2"]["tx_bytes"].get<long long>());
}

TEST_F(LiveDataTest, TheSameSeedAndClockGiveTheSameAnswers) {
  Json first = read("/api/v1/dashboard/devices", {{"res", "5m"}, {"spark", "30"}});
  TempDir other;
  AgentOptions o = options();
  o.stateDir = other.path() / "state";
  Agent twin(o, clock);  // its own keys and users; the simulated network is the seed's
  auto lines = [&](Agent& a) {
    bool truncated = false;
    Json out = Json::array();
    for (const auto& e : a.firewallLog().entries(clock.now() - std::chrono::hours(1), clock.now(),
                                                 kLogCap, truncated)) {
      out.push_back(a.firewallLog().entryJson(e));
    }
    return out;
  };
  Json log = lines(*agent);
  EXPECT_GT(log.size(), 100u);
  EXPECT_EQ(lines(twin), log);
  o.seed = 43;
  o.stateDir = other.path() / "state2";
  Agent stranger(o, clock);
  EXPECT_NE(stranger.simulation().network().hosts[5].mac,
            agent->simulation().network().hosts[5].mac);
  EXPECT_EQ(first, read("/api/v1/dashboard/devices", {{"res", "5m"}, {"spark", "30"}}));
}

TEST_F(LiveDataTest, FirewallLogHonoursItsWindowAndCap) {
  clock.advance(std::chrono::hours(1));
  bool truncated = true;
  TimePoint now = clock.now();
  auto recent =
      agent->firewallLog().entries(now - std::chrono::minutes(5), now, kLogCap, truncated);
  EXPECT_FALSE(truncated);
  ASSERT_FALSE(recent.empty());
  for (const auto& e : recent) {
    EXPECT_GE(e.at, now - std::chrono::minutes(5));
    EXPECT_LT(e.at, now);
  }
  EXPECT_TRUE(std::is_sorted(recent.begin(), recent.end(),
                             [](const auto& a, const auto& b) { return a.at > b.at; }));

  Json week = read("/api/v1/diagnostics/firewall-log", {{"window", "7d"}});
  EXPECT_EQ(week["entries"].size(), kLogCap);
  EXPECT_TRUE(week["truncated"]);
  Request bad;
  bad.method = "GET";
  bad.path = "/api/v1/diagnostics/firewall-log";
  bad.query = {{"window", "2h"}};
  bad.headers["authorization"] = "Bearer " + token;
  EXPECT_EQ(agent->handle(bad).status, 400);

  // Lines come from the document: its logging rules, its devices, DefaultDeny noise.
  std::set<std::string> policies, actions, devices;
  int v6 = 0;
  for (const auto& e : week["entries"]) {
    policies.insert(e["policy_name"]);
    actions.insert(e["action"]);
    devices.insert(e["in_iface"]);
    v6 += e["src_ip"].get<std::string>().find(':') != std::string::npos;
  }
  EXPECT_TRUE(policies.count("DefaultDeny"));
  EXPECT_TRUE(policies.count("Mail server port forward"));
  EXPECT_FALSE(policies.count("Legacy FTP to the NAS"));   // disabled
  EXPECT_FALSE(policies.count("Office LAN to Internet"));  // does not log
  EXPECT_EQ(actions, (std::set<std::string>{"accept", "deny"}));
  EXPECT_GT(v6, 0);
  EXPECT_LT(v6, 600);
  for (const auto& d : devices) {
    EXPECT_TRUE(d == "eth0" || d == "eth1" || d == "eth1.20" || d == "eth1.30" || d == "eth2") << d;
  }
}

TEST_F(LiveDataTest, DeniedFlowsAreLoggedAsDenyAndOutnumberTheAcceptedOnes) {
  clock.advance(std::chrono::hours(1));
  std::map<std::string, std::string> ruleAction;
  for (const auto& p : agent->config().running()["policies"]) {
    ruleAction[p["name"].get<std::string>()] = p["action"].get<std::string>();
  }
  Json hour = read("/api/v1/diagnostics/firewall-log", {{"window", "1h"}});
  ASSERT_FALSE(hour["truncated"]);
  std::map<std::string, int> count;
  std::set<std::string> deniedBy;
  for (const auto& e : hour["entries"]) {
    const std::string policy = e["policy_name"], action = e["action"];
    ++count[action];
    // Drop and reject rules and the default deny log "deny"; accept and port forward
    // rules log "accept".
    const bool denies =
        policy == "DefaultDeny" || ruleAction[policy] == "drop" || ruleAction[policy] == "reject";
    EXPECT_EQ(action, denies ? "deny" : "accept") << policy;
    if (action == "deny") deniedBy.insert(policy);
  }
  const int total = count["accept"] + count["deny"];
  ASSERT_GT(total, 0);
  EXPECT_EQ(total, static_cast<int>(hour["entries"].size()));
  // Internet noise dominates, as on a firewall facing the Internet; accepted flows remain.
  EXPECT_GT(count["deny"], total / 2);
  EXPECT_GT(count["accept"], total / 10);
  EXPECT_TRUE(deniedBy.count("DefaultDeny"));
  EXPECT_TRUE(deniedBy.count("IoT isolation"));          // a drop rule
  EXPECT_TRUE(deniedBy.count("Guest Wi-Fi isolation"));  // a reject rule
  // Even the last five minutes hold denials, and the same clock gives the same lines.
  Json recent = read("/api/v1/diagnostics/firewall-log", {{"window", "5m"}});
  EXPECT_TRUE(std::any_of(recent["entries"].begin(), recent["entries"].end(),
                          [](const Json& e) { return e["action"] == "deny"; }));
  EXPECT_EQ(recent, read("/api/v1/diagnostics/firewall-log", {{"window", "5m"}}));
}

TEST_F(LiveDataTest, OneServiceFailsUntilItIsRestarted) {
  auto services = byKey(read("/api/v1/services/status"), "id");
  EXPECT_EQ(services["syslog"]["active"], "failed");
  EXPECT_EQ(ok(get("/api/v1/system", token))["degraded_backends"].size(), 1u);
  std::string viewer = addUser(token, "eva", "viewer");
  EXPECT_EQ(post("/api/v1/services/restart", {{"id", "syslog"}}, viewer).status, 403);
  EXPECT_EQ(post("/api/v1/services/restart", {{"id", "nope"}}, token).status, 404);

  ok(post("/api/v1/services/restart", {{"id", "syslog"}}, token));
  EXPECT_EQ(byKey(read("/api/v1/services/status"), "id")["syslog"]["active"], "activating");
  clock.advance(kServiceStartTime);
  EXPECT_EQ(byKey(read("/api/v1/services/status"), "id")["syslog"]["active"], "active");
  EXPECT_TRUE(ok(get("/api/v1/system", token))["degraded_backends"].empty());

  ok(post("/api/v1/services/restart", {{"id", "agent"}}, token));
  EXPECT_EQ(get("/api/v1/services/status", token).status, 503);
}

TEST_F(LiveDataTest, LeasesFollowTheReservationsAndCanBeReleased) {
  auto leases = byKey(read("/api/v1/dhcp/leases"), "ip");
  EXPECT_EQ(leases["192.168.10.20"]["mac"], "00:11:32:4a:7c:01");
  EXPECT_EQ(leases["192.168.10.20"]["hostname"], "nas");
  EXPECT_EQ(leases["192.168.30.10"]["zone"], "IOT");
  EXPECT_FALSE(
      leases.count("192.168.30.11"));  // the yard camera is gone: its reservation has no lease
  for (const auto& [ip, lease] : leases) {
    EXPECT_GT(lease["expire_ts"].get<long long>(), lease["start_ts"].get<long long>());
    EXPECT_GT(
        lease["expire_ts"].get<long long>(),
        std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count());
  }
  std::string dynamic;
  for (const auto& [ip, lease] : leases) {
    if (ip.rfind("192.168.20.", 0) == 0) dynamic = ip;
  }
  ASSERT_FALSE(dynamic.empty());
  EXPECT_EQ(post("/api/v1/dhcp/leases/delete", {{"ip", "10.9.9.9"}}, token).status, 404);
  ok(post("/api/v1/dhcp/leases/delete", {{"ip", dynamic}}, token));
  EXPECT_FALSE(byKey(read("/api/v1/dhcp/leases"), "ip").count(dynamic));
  clock.advance(std::chrono::minutes(5));
  Json back = byKey(read("/api/v1/dhcp/leases"), "ip")[dynamic];
  EXPECT_EQ(
      back["start_ts"],
      std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count());
}

TEST_F(LiveDataTest, AReservationMadeFromALeaseMovesThatDeviceAndKeepsItsName) {
  // Two devices of the office pool: one that names itself, one that does not.
  auto leases = byKey(read("/api/v1/dhcp/leases"), "ip");
  std::string named, anonymous;
  for (const auto& [ip, lease] : leases) {
    if (ip.rfind("192.168.10.", 0) != 0 || lease["hostname"] == "nas") continue;
    if (lease["hostname"] == "anna-macbook") named = ip;
    if (lease["hostname"] == "") anonymous = ip;
  }
  ASSERT_FALSE(named.empty());
  ASSERT_FALSE(anonymous.empty());
  const std::string namedMac = leases[named]["mac"];
  std::string capitals = namedMac;
  for (char& c : capitals)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string anonymousMac = leases[anonymous]["mac"];

  Json doc = agent->config().running();
  for (auto& ifc : doc["interfaces"]) {
    if (ifc["device"] != "eth1") continue;
    // Reserved without a name (and in capitals), and with a name.
    ifc["dhcp"]["reservations"].push_back(
        {{"hostname", ""}, {"mac", capitals}, {"ip", "192.168.10.60"}});
    ifc["dhcp"]["reservations"].push_back(
        {{"hostname", "door-phone"}, {"mac", anonymousMac}, {"ip", "192.168.10.61"}});
    ifc["dhcp"]["reservations"].push_back(
        {{"hostname", "spare"}, {"mac", "02:00:00:00:00:99"}, {"ip", "192.168.10.62"}});
  }
  ok(post("/api/v1/config/candidate", doc, token));
  ok(call("POST", "/api/v1/config/apply", token));
  ok(call("POST", "/api/v1/config/confirm", token));

  auto after = byKey(read("/api/v1/dhcp/leases"), "ip");
  ASSERT_TRUE(after.count("192.168.10.60"));
  EXPECT_EQ(after["192.168.10.60"]["mac"], namedMac);
  EXPECT_EQ(after["192.168.10.60"]["hostname"], "anna-macbook");
  ASSERT_TRUE(after.count("192.168.10.61"));
  EXPECT_EQ(after["192.168.10.61"]["hostname"], "door-phone");
  // Each device holds one lease: the pool addresses are free again.
  std::map<std::string, int> perMac;
  for (const auto& [ip, lease] : after)
    ++perMac[lease["mac"].get<std::string>()];
  EXPECT_EQ(perMac[namedMac], 1);
  EXPECT_EQ(perMac[anonymousMac], 1);
}

TEST_F(LiveDataTest, SilencingASignatureReloadsTheRulesAndStopsItsAlerts) {
  auto alertsOf = [&](long long sid) {
    int n = 0;
    for (const auto& a :
         read("/api/v1/diagnostics/security-events", {{"source", "history"}, {"limit", "2000"}})) {
      n += a["sid"] == sid;
    }
    return n;
  };
  const long long scan = 2001219;
  ASSERT_GT(alertsOf(scan), 0);
  long long revision = agent->config().running()["revision"];
  Response r = post("/api/v1/ids/rules", {{"silence_sid", scan}}, token);
  EXPECT_EQ(r.status, 202) << r.body;
  Json rules = read("/api/v1/ids/rules");
  EXPECT_EQ(rules["update_status"], "activating");
  EXPECT_EQ(rules["disabled_signatures"].back()["sid"], scan);
  EXPECT_EQ(rules["disabled_signatures"].back()["signature"], "ET SCAN Potential SSH Scan");
  EXPECT_EQ(agent->config().running()["revision"], revision);  // the agent's own, no new revision
  EXPECT_EQ(agent->config().candidate()["ids"]["disabled_signatures"].back()["sid"], scan);
  EXPECT_EQ(alertsOf(scan), 0);
  clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(read("/api/v1/ids/rules")["update_status"], "active");
  clock.advance(kRuleReloadTime);
  EXPECT_EQ(read("/api/v1/ids/rules")["update_status"], "inactive");

  EXPECT_EQ(post("/api/v1/ids/rules", {{"unsilence_sid", 1}}, token).status, 404);
  EXPECT_EQ(post("/api/v1/ids/rules", {{"unsilence_sid", scan}}, token).status, 202);
  EXPECT_GT(alertsOf(scan), 0);

  EXPECT_EQ(post("/api/v1/ids/rules", {{"disable_category", "scan"}}, token).status, 202);
  auto cats = byKey(read("/api/v1/ids/rules")["categories"], "name");
  EXPECT_TRUE(cats["scan"]["disabled"]);
  EXPECT_EQ(cats["scan"]["enabled"], 0);
  EXPECT_EQ(alertsOf(scan), 0);
  EXPECT_EQ(post("/api/v1/ids/rules", {{"enable_category", "games"}}, token).status, 202);
  EXPECT_FALSE(byKey(read("/api/v1/ids/rules")["categories"], "name")["games"]["disabled"]);

  for (const Json& bad : {Json{{"disable_category", "no-such"}}, Json{{"silence_sid", "x"}},
                          Json::object(), Json{{"silence_sid", 5}, {"unsilence_sid", 5}}}) {
    EXPECT_GE(post("/api/v1/ids/rules", bad, token).status, 400) << bad;
  }
}

TEST_F(LiveDataTest, AutoBlockAddsTheSourcesOfAlertsToTheChosenObject) {
  const std::string objectId = agent->config().running()["ids"]["auto_block_object_id"];
  const int limit = agent->config().running()["ids"]["auto_block_severity"];
  auto valuesIn = [&](const Json& doc) {
    std::set<std::string> out;
    for (const auto& o : doc["objects"]) {
      if (o["id"] == objectId) {
        for (const auto& v : o["values"])
          out.insert(v.get<std::string>());
      }
    }
    return out;
  };
  EXPECT_TRUE(valuesIn(read("/api/v1/config/running")).empty());  // nothing before the start

  clock.advance(std::chrono::hours(6));
  const std::set<std::string> blocked = valuesIn(read("/api/v1/config/running"));
  ASSERT_FALSE(blocked.empty());
  EXPECT_EQ(valuesIn(read("/api/v1/config/candidate")), blocked);  // no change is pending
  std::set<std::string> alerting;
  for (const auto& a :
       read("/api/v1/diagnostics/security-events", {{"source", "history"}, {"limit", "5000"}})) {
    if (a["severity"].get<int>() <= limit) alerting.insert(a["src_ip"].get<std::string>());
  }
  for (const std::string& ip : blocked) {
    EXPECT_TRUE(alerting.count(ip)) << ip << " raised no alert up to severity " << limit;
  }
  for (const auto& i : agent->config().running()["interfaces"]) {
    const std::string own = i.value("ipv4", "");
    EXPECT_FALSE(blocked.count(own.substr(0, own.find('/')))) << own;
  }

  // Switched off, the object keeps what it holds and gains nothing.
  agent->config().maintain([](Json& doc) {
    doc["ids"]["auto_block"] = false;
    return true;
  });
  clock.advance(std::chrono::hours(6));
  EXPECT_EQ(valuesIn(read("/api/v1/config/running")), blocked);
}

TEST_F(LiveDataTest, AlertsOfTheLiveStreamAndTheHistory) {
  Json live = read("/api/v1/diagnostics/security-events", {{"source", "live"}, {"limit", "50"}});
  ASSERT_EQ(live.size(), 50u);
  std::string first = live.front()["timestamp"], last = live.back()["timestamp"];
  EXPECT_LT(first, last);  // oldest first, as eve.json
  EXPECT_EQ(first.find('T'), 10u);
  Json blocking = read("/api/v1/diagnostics/security-events",
                       {{"source", "history"}, {"severity", "blocking"}});
  ASSERT_FALSE(blocking.empty());
  for (const auto& a : blocking) {
    EXPECT_LE(a["severity"].get<int>(), 2);
    EXPECT_EQ(a["timestamp"].get<std::string>()[2], '/');  // fast.log: 03/09/2025-08:05:00.123456
  }
}

TEST_F(LiveDataTest, VpnKeysAreRealAndProfilesAreSignedByTheCa) {
  Json keys = ok(call("POST", "/api/v1/vpn/wireguard/generate-peer-keys", token));
  auto priv = base64Decode(keys["private_key"].get<std::string>());
  ASSERT_TRUE(priv && priv->size() == 32);
  EVP_PKEY* key =
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv->data(), priv->size());
  ASSERT_NE(key, nullptr);
  Bytes pub(32);
  std::size_t size = pub.size();
  EVP_PKEY_get_raw_public_key(key, pub.data(), &size);
  EVP_PKEY_free(key);
  EXPECT_EQ(base64Encode(pub), keys["public_key"]);
  EXPECT_EQ(ok(get("/api/v1/vpn/wireguard/server-info", token))["public_key"],
            agent->keys().wireguard.publicKey);

  Json client = ok(post("/api/v1/vpn/openvpn/generate-client", {{"name", "anna-laptop"}}, token));
  auto load = [](const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
  };
  X509* cert = load(client["cert_pem"]);
  X509* ca = load(ok(get("/api/v1/vpn/openvpn/ca-info", token))["ca_cert_pem"]);
  ASSERT_TRUE(cert && ca);
  EVP_PKEY* caKey = X509_get0_pubkey(ca);
  EXPECT_EQ(X509_verify(cert, caKey), 1);
  X509_free(cert);
  X509_free(ca);
  std::string profile = client["ovpn_config"];
  EXPECT_NE(profile.find("remote vpn.nordvik-office.example 1194"), std::string::npos);
  EXPECT_NE(profile.find("<key>"), std::string::npos);
  EXPECT_EQ(post("/api/v1/vpn/openvpn/generate-client", {{"name", "bad\nname"}}, token).status,
            400);
  EXPECT_EQ(post("/api/v1/vpn/openvpn/generate-client", {{"name", ""}}, token).status, 400);
}

TEST_F(LiveDataTest, FetchesUpdateTheListAndItsStatusInBothDocuments) {
  long long revision = agent->config().running()["revision"];
  ok(post("/api/v1/objects/refresh-source", {{"object_id", "obj_1714550400212"}}, token));
  for (const Json* doc : {&agent->config().running(), &agent->config().candidate()}) {
    const Json& obj = (*doc)["objects"][11];
    ASSERT_EQ(obj["id"], "obj_1714550400212");
    EXPECT_GT(obj["values"].size(), 50u);
    EXPECT_EQ(obj["source"]["entry_count"], obj["values"].size());
    EXPECT_EQ(obj["source"]["last_updated"], isoTime(clock.now()));
  }
  EXPECT_EQ(agent->config().running()["revision"], revision);
  EXPECT_EQ(
      post("/api/v1/objects/refresh-source", {{"object_id", "obj_1714550400201"}}, token).status,
      400);
  EXPECT_EQ(post("/api/v1/objects/refresh-source", {{"object_id", "none"}}, token).status, 404);

  // A list whose address cannot be fetched keeps its entries and records why.
  Json doc = agent->config().candidate();
  doc["dns"]["blocklists"][1]["url"] = "ftp://lists.example.net/phishing.txt";
  agent->config().storeCandidate(doc);
  Response failed =
      post("/api/v1/dns/refresh-blocklist", {{"blocklist_id", "dnsbl_1714550400602"}}, token);
  EXPECT_EQ(failed.status, 502);
  EXPECT_NE(
      agent->config().candidate()["dns"]["blocklists"][1]["last_error"].get<std::string>().find(
          "https://"),
      std::string::npos);

  ok(post("/api/v1/dns/refresh-blocklist", {{"blocklist_id", "dnsbl_1714550400601"}}, token));
  const Json& list = agent->config().running()["dns"]["blocklists"][0];
  Json domains = read("/api/v1/dns/blocklist-domains", {{"id", "dnsbl_1714550400601"}});
  EXPECT_EQ(domains.size(), list["entry_count"].get<std::size_t>());
  EXPECT_EQ(std::set<std::string>(domains.begin(), domains.end()).size(), domains.size());
  EXPECT_TRUE(read("/api/v1/dns/blocklist-domains", {{"id", "dnsbl_1714550400602"}}).empty());
}

TEST_F(LiveDataTest, DevicesAgreeWithTheirNetworksAndTheLog) {
  Json d = read("/api/v1/dashboard/devices", {{"res", "5m"}, {"spark", "30"}});
  long long rx = 0, blocked = 0;
  int fresh = 0;
  for (const auto& dev : d["devices"]) {
    rx += dev["rx_bytes"].get<long long>();
    blocked += dev["blocked_connections"].get<long long>();
    fresh += dev["is_new"].get<bool>();
    EXPECT_EQ(dev["sparkline"].size(), 30u);
  }
  EXPECT_EQ(d["totals"]["rx"], rx);
  EXPECT_GT(blocked, 0);  // guest and IoT isolation drop some of their traffic
  EXPECT_EQ(fresh, 2);
  EXPECT_EQ(d["zones"]["LAN"]["rx"].get<long long>() + d["zones"]["GUEST"]["rx"].get<long long>() +
                d["zones"]["IOT"]["rx"].get<long long>() + d["zones"]["DMZ"]["rx"].get<long long>(),
            rx);
  // The IDS listens on the WAN: traffic types cannot tell the devices apart.
  Json types = read("/api/v1/dashboard/traffic-types", {{"res", "1h"}, {"domains", "5"}});
  EXPECT_FALSE(types["ids_on_inside"]);
  EXPECT_EQ(types["top_domains"].size(), 5u);
  EXPECT_EQ(types["per_device"].size(), 1u);
  Json doc = agent->config().candidate();
  doc["ids"]["interface"] = "eth1";
  agent->config().storeCandidate(doc);
  ok(call("POST", "/api/v1/config/apply", token));
  types = read("/api/v1/dashboard/traffic-types", {{"res", "1h"}});
  EXPECT_TRUE(types["ids_on_inside"]);
  EXPECT_GT(types["per_device"].size(), 5u);
  EXPECT_EQ(types["device_names"]["192.168.10.20"], "nas");
}

}  // namespace
}  // namespace velmora::agent::test
