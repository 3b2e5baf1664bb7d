// Every live endpoint answers with the members its record has, each of the right JSON type.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"

namespace velmora::agent::test {
namespace {

// "string", "integer", "boolean", "array", "object", or "strings" (an array of texts).
using Members = std::vector<std::pair<std::string, std::string>>;

bool hasType(const Json& v, const std::string& type) {
  if (type == "string") return v.is_string();
  if (type == "integer") return v.is_number_integer();
  if (type == "boolean") return v.is_boolean();
  if (type == "array") return v.is_array();
  if (type == "object") return v.is_object();
  if (type == "strings")
    return v.is_array() &&
           std::all_of(v.begin(), v.end(), [](const Json& s) { return s.is_string(); });
  return false;
}

void expectMembers(const Json& record, const Members& members, const std::string& where) {
  ASSERT_TRUE(record.is_object()) << where << ": " << record.dump().substr(0, 200);
  for (const auto& [key, type] : members) {
    ASSERT_TRUE(record.contains(key)) << where << " lacks \"" << key << "\"";
    EXPECT_TRUE(hasType(record[key], type))
        << where << " \"" << key << "\" is not " << type << ": " << record[key];
  }
}

void expectEach(const Json& list, const Members& members, const std::string& where) {
  ASSERT_TRUE(list.is_array()) << where;
  ASSERT_FALSE(list.empty()) << where << " is empty";
  for (const auto& item : list)
    expectMembers(item, members, where);
}

const Members kLogEntry = {
    {"timestamp", "string"},   {"action", "string"},   {"chain", "string"},
    {"policy_name", "string"}, {"in_iface", "string"}, {"out_iface", "string"},
    {"src_mac", "string"},     {"dst_mac", "string"},  {"src_ip", "string"},
    {"dst_ip", "string"},      {"protocol", "string"}, {"src_port", "integer"},
    {"dst_port", "integer"}};
const Members kAlert = {{"timestamp", "string"}, {"severity", "integer"}, {"signature", "string"},
                        {"sid", "integer"},      {"category", "string"},  {"src_ip", "string"},
                        {"src_port", "integer"}, {"dst_ip", "string"},    {"dst_port", "integer"},
                        {"protocol", "string"}};
const Members kDevice = {{"ip", "string"},
                         {"mac", "string"},
                         {"hostname", "string"},
                         {"vendor", "string"},
                         {"interface", "string"},
                         {"zone", "string"},
                         {"online", "boolean"},
                         {"randomized_mac", "boolean"},
                         {"first_seen", "integer"},
                         {"last_seen", "integer"},
                         {"rx_bps", "integer"},
                         {"tx_bps", "integer"},
                         {"rx_bytes", "integer"},
                         {"tx_bytes", "integer"},
                         {"blocked_connections", "integer"},
                         {"ids_alerts", "integer"},
                         {"is_new", "boolean"},
                         {"sparkline", "array"}};
const Members kPoint = {{"t", "integer"}, {"rx", "integer"}, {"tx", "integer"}};
const Members kHealthInterface = {{"device", "string"},
                                  {"name", "string"},
                                  {"zone", "string"},
                                  {"oper_state", "string"},
                                  {"virtual", "boolean"},
                                  {"vlan_id", "integer"},
                                  {"speed_mbps", "integer"},
                                  {"duplex", "string"},
                                  {"rx_packets", "integer"},
                                  {"tx_packets", "integer"},
                                  {"multicast", "integer"},
                                  {"rx_errors", "integer"},
                                  {"tx_errors", "integer"},
                                  {"rx_dropped", "integer"},
                                  {"tx_dropped", "integer"},
                                  {"rx_over_errors", "integer"},
                                  {"rx_fifo_errors", "integer"},
                                  {"rx_missed_errors", "integer"},
                                  {"rx_crc_errors", "integer"},
                                  {"rx_frame_errors", "integer"},
                                  {"collisions", "integer"},
                                  {"tx_carrier_errors", "integer"}};

class LiveShapesTest : public AgentTest {
 protected:
  LiveShapesTest() : token(login()) { clock.advance(std::chrono::minutes(10)); }
  // A GET of `path`, whose query (after "?") is split into the request's parameters.
  Json read(const std::string& path) {
    Request r;
    r.method = "GET";
    r.path = path.substr(0, path.find('?'));
    r.headers["authorization"] = "Bearer " + token;
    if (auto q = path.find('?'); q != std::string::npos) {
      std::string query = path.substr(q + 1);
      for (std::size_t at = 0; at < query.size();) {
        auto amp = query.find('&', at);
        std::string pair =
            query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        auto eq = pair.find('=');
        r.query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        at = amp == std::string::npos ? query.size() : amp + 1;
      }
    }
    return ok(agent->handle(std::move(r)));
  }
  std::string token;
};

TEST_F(LiveShapesTest, ListsOfRecords) {
  struct Case {
    std::string path;
    Members members;
  };
  const std::vector<Case> cases = {
      {"/api/v1/diagnostics/bandwidth",
       {{"device", "string"}, {"rx_bytes", "integer"}, {"tx_bytes", "integer"}}},
      {"/api/v1/services/status",
       {{"id", "string"},
        {"name", "string"},
        {"description", "string"},
        {"unit", "string"},
        {"active", "string"},
        {"sub", "string"},
        {"configured", "boolean"}}},
      {"/api/v1/interfaces/discover",
       {{"name", "string"},
        {"mac", "string"},
        {"is_up", "boolean"},
        {"is_loopback", "boolean"},
        {"is_vlan", "boolean"}}},
      {"/api/v1/policies/implicit",
       {{"name", "string"},
        {"chain", "string"},
        {"action", "string"},
        {"service", "string"},
        {"from", "string"},
        {"to", "string"},
        {"logged", "boolean"},
        {"reason", "string"}}},
      {"/api/v1/dhcp/leases",
       {{"ip", "string"},
        {"mac", "string"},
        {"hostname", "string"},
        {"start_ts", "integer"},
        {"expire_ts", "integer"},
        {"interface", "string"},
        {"zone", "string"}}},
      {"/api/v1/diagnostics/security-events?source=live&limit=1000", kAlert},
      {"/api/v1/diagnostics/security-events?source=history&limit=2000", kAlert},
  };
  for (const auto& c : cases)
    expectEach(read(c.path), c.members, c.path);
}

TEST_F(LiveShapesTest, FirewallLogAndHitCounts) {
  Json log = read("/api/v1/diagnostics/firewall-log");
  expectMembers(log, {{"entries", "array"}, {"truncated", "boolean"}}, "firewall-log");
  expectEach(log["entries"], kLogEntry, "firewall-log entry");

  Json hits = read("/api/v1/policies/hit-counts");
  ASSERT_TRUE(hits.is_object());
  ASSERT_TRUE(hits.contains("DefaultDeny"));
  for (const auto& [name, counters] : hits.items()) {
    expectMembers(counters, {{"packets", "integer"}, {"bytes", "integer"}}, "hit count " + name);
  }
}

TEST_F(LiveShapesTest, NetworkHealthSnapshot) {
  Json h = read("/api/v1/diagnostics/network-health");
  expectMembers(h,
                {{"uptime_seconds", "integer"},
                 {"collected_at", "string"},
                 {"interfaces", "array"},
                 {"tcp", "object"},
                 {"softnet", "object"},
                 {"conntrack", "object"},
                 {"suricata", "object"},
                 {"arp_conflicts", "array"},
                 {"shared_macs", "array"},
                 {"arp_watch_since", "string"}},
                "network-health");
  expectEach(h["interfaces"], kHealthInterface, "health interface");
  expectMembers(h["tcp"],
                {{"out_segs", "integer"},
                 {"retrans_segs", "integer"},
                 {"in_errs", "integer"},
                 {"udp_in_errors", "integer"},
                 {"udp_rcvbuf_errors", "integer"}},
                "tcp");
  expectMembers(h["softnet"], {{"dropped", "integer"}, {"squeezed", "integer"}}, "softnet");
  expectMembers(h["conntrack"], {{"count", "integer"}, {"max", "integer"}}, "conntrack");
  expectMembers(h["suricata"],
                {{"kernel_drops", "integer"},
                 {"tcp_overlap", "integer"},
                 {"tcp_reassembly_gap", "integer"},
                 {"decoder_invalid", "integer"},
                 {"timestamp", "string"}},
                "suricata");
  expectEach(h["arp_conflicts"],
             {{"ip", "string"},
              {"device", "string"},
              {"alternating", "boolean"},
              {"macs", "strings"},
              {"flips", "array"}},
             "arp conflict");
  expectEach(h["arp_conflicts"][0]["flips"],
             {{"at", "string"}, {"old_mac", "string"}, {"new_mac", "string"}}, "flip");
  expectEach(h["shared_macs"], {{"mac", "string"}, {"device", "string"}, {"ips", "strings"}},
             "shared mac");
}

TEST_F(LiveShapesTest, DevicesAndTrafficTypes) {
  for (const char* path : {"/api/v1/dashboard/devices?res=5m&spark=30",
                           "/api/v1/dashboard/devices?res=5m&spark=1&live=1"}) {
    Json d = read(path);
    expectMembers(d,
                  {{"devices", "array"},
                   {"zones", "object"},
                   {"totals", "object"},
                   {"total_rx_bps", "integer"},
                   {"total_tx_bps", "integer"},
                   {"resolution", "string"},
                   {"sampled_at", "integer"}},
                  path);
    expectEach(d["devices"], kDevice, "device");
    expectEach(d["devices"][0]["sparkline"], kPoint, "sparkline point");
    expectMembers(d["totals"], {{"rx", "integer"}, {"tx", "integer"}}, "totals");
    for (const auto& [zone, point] : d["zones"].items())
      expectMembers(point, kPoint, "zone " + zone);
  }

  Json t = read("/api/v1/dashboard/traffic-types?res=1h&ip=&domains=20");
  expectMembers(t,
                {{"categories", "array"},
                 {"per_device", "object"},
                 {"top_domains", "array"},
                 {"device_names", "object"},
                 {"resolution", "string"},
                 {"ids_on_inside", "boolean"}},
                "traffic-types");
  const Members category = {{"category", "string"}, {"rx", "integer"}, {"tx", "integer"}};
  expectEach(t["categories"], category, "category");
  expectEach(t["top_domains"], {{"domain", "string"}, {"bytes", "integer"}}, "domain");
  for (const auto& [address, list] : t["per_device"].items())
    expectEach(list, category, "per device " + address);
}

TEST_F(LiveShapesTest, IdsRulesVpnAndBlocklists) {
  Json rules = read("/api/v1/ids/rules");
  expectMembers(
      rules,
      {{"categories", "array"}, {"disabled_signatures", "array"}, {"update_status", "string"}},
      "ids");
  expectEach(
      rules["categories"],
      {{"name", "string"}, {"total", "integer"}, {"enabled", "integer"}, {"disabled", "boolean"}},
      "ids category");
  expectEach(rules["disabled_signatures"],
             {{"sid", "integer"}, {"signature", "string"}, {"disabled_at", "string"}},
             "silenced signature");

  expectMembers(read("/api/v1/vpn/wireguard/server-info"), {{"public_key", "string"}},
                "server-info");
  expectMembers(read("/api/v1/vpn/openvpn/ca-info"), {{"ca_cert_pem", "string"}}, "ca-info");
  expectMembers(ok(call("POST", "/api/v1/vpn/wireguard/generate-peer-keys", token)),
                {{"public_key", "string"}, {"private_key", "string"}}, "peer keys");
  expectMembers(ok(post("/api/v1/vpn/openvpn/generate-client", {{"name", "laptop"}}, token)),
                {{"serial", "string"}, {"cert_pem", "string"}, {"ovpn_config", "string"}},
                "client");

  Json domains = read("/api/v1/dns/blocklist-domains?id=dnsbl_1714550400601");
  EXPECT_TRUE(hasType(domains, "strings"));
}

TEST_F(LiveShapesTest, ToolsAnswerWithTheirOutput) {
  struct Case {
    std::string path;
    Json body;
  };
  const std::vector<Case> cases = {
      {"ping", {{"host", "8.8.8.8"}}},
      {"traceroute", {{"host", "example.org"}}},
      {"dig", {{"host", "example.org"}, {"type", "MX"}, {"server", ""}}},
      {"nmap",
       {{"host", "192.168.10.20"},
        {"syn_scan", true},
        {"full_tcp", false},
        {"udp_scan", true},
        {"os_detect", false},
        {"fast_timing", true}}},
      {"tcpdump",
       {{"interface", "eth1"}, {"filter", "tcp"}, {"packet_count", 50}, {"duration_sec", 5}}},
      {"arp", Json::object()}};
  for (const auto& c : cases) {
    Request r;
    r.method = "POST";
    r.path = "/api/v1/diagnostics/" + c.path;
    r.body = c.body.dump();
    r.headers["authorization"] = "Bearer " + token;
    std::optional<Response> answer;
    agent->dispatch(r, [&](Response a) { answer = std::move(a); });
    clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(answer) << c.path;
    Json out = ok(*answer);
    expectMembers(out, {{"output", "string"}}, c.path);
    EXPECT_FALSE(out["output"].get<std::string>().empty()) << c.path;
  }
}

}  // namespace
}  // namespace velmora::agent::test
