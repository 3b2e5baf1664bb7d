// Reading the configuration document: defaults, null, strict types with the path of the
// offending value, the two lenient IDS lists, 64-bit integers and unknown keys.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"
#include "tests/core/models/model_test_util.h"

namespace velmora {
namespace {

using testing::readConfig;
using testing::readWrite;

TEST(ConfigRead, EmptyObjectReadsEveryDefault) {
  auto cfg = readConfig("{}");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->version, 1);
  EXPECT_EQ(cfg->revision, 0);
  EXPECT_EQ(cfg->updatedAt, "");
  EXPECT_TRUE(cfg->interfaces.empty() && cfg->zones.empty() && cfg->objects.empty() &&
              cfg->services.empty() && cfg->policies.empty() && cfg->sniRoutes.empty() &&
              cfg->staticRoutes.empty());
  ASSERT_TRUE(cfg->settings);
  EXPECT_EQ(cfg->settings->hostname, "velmora");
  EXPECT_EQ(cfg->settings->apiPort, 8443);
  EXPECT_EQ(cfg->settings->mode, "");
  EXPECT_EQ(cfg->settings->rollbackTimeoutSec, 30);
  EXPECT_TRUE(cfg->settings->allowedManagementLan.empty());
  EXPECT_EQ(cfg->settings->timezone, "");
  EXPECT_FALSE(cfg->wireguard || cfg->openvpn || cfg->dns || cfg->ntp || cfg->syslog || cfg->ids);
  // A default-constructed document is the same document.
  EXPECT_EQ(ConfigModel().toJsonText(), cfg->toJsonText());
}

// Every model read from a sparse object: the defaults, in written order.
TEST(ConfigRead, EveryModelFillsItsDefaults) {
  struct Case {
    const char* model;
    std::string (*readWrite)(std::string_view);
    const char* input;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"settings", readWrite<SettingsModel>, "{}",
       R"({"hostname":"velmora","api_port":8443,"mode":"","rollback_timeout_sec":30,)"
       R"("allowed_management_lan":[],"timezone":""})"},
      {"interface", readWrite<InterfaceModel>, "{}",
       R"({"id":"","name":"","device":"","parent":"","vlan_id":0,"zone":"LAN","enabled":true,)"
       R"("address_type":"static","ipv4":"","gateway":"","dns_servers":[],"mtu":1500,)"
       R"("mac_address":""})"},
      {"zone", readWrite<ZoneModel>, "{}", R"({"name":"","description":""})"},
      {"static route", readWrite<StaticRouteModel>, "{}",
       R"({"id":"","name":"","enabled":true,"network":"","gateway":"","description":""})"},
      {"policy with only a name", readWrite<PolicyModel>, R"({"name":"p"})",
       R"({"id":"","name":"p","enabled":true,"priority":100,"source_zone":"ANY",)"
       R"("dest_zone":"ANY","source_obj":"ANY","dest_obj":"ANY","service":"ANY",)"
       R"("action":"accept","logging":false,"description":"","local":false,"critical":false,)"
       R"("protected":false})"},
      {"schedule", readWrite<PolicyScheduleModel>, "{}",
       R"({"enabled":false,"days":[],"start_time":"08:00","end_time":"17:00"})"},
      {"nat", readWrite<NATConfigModel>, "{}",
       R"({"external_port":0,"internal_ip":"","internal_port":0,"protocol":"tcp"})"},
      {"service", readWrite<ServiceModel>, "{}",
       R"({"id":"","name":"","protocol":"tcp","ports":[],"description":""})"},
      {"object", readWrite<ObjectModel>, "{}",
       R"({"id":"","name":"","type":"host","values":[],"description":""})"},
      {"object source", readWrite<ObjectSourceModel>, "{}",
       R"({"kind":"","url":"","country_code":"","refresh_hours":24,"last_updated":"",)"
       R"("last_error":"","entry_count":0})"},
      {"dns", readWrite<DNSConfigModel>, "{}",
       R"({"enabled":false,"upstream_servers":[],"dot_enabled":false,"dot_hostname":"",)"
       R"("recursive":false,"blocklists":[],"custom_blocked_domains":[],)"
       R"("custom_allowed_domains":[],"static_records":[],"local_domain":"",)"
       R"("dhcp_hostname_registration":false})"},
      {"dns static record", readWrite<DNSStaticRecordModel>, "{}", R"({"hostname":"","ip":""})"},
      {"blocklist", readWrite<DNSBlocklistSourceModel>, "{}",
       R"({"id":"","name":"","enabled":true,"kind":"stevenblack_hosts","url":"",)"
       R"("refresh_hours":24})"},
      {"dhcp", readWrite<DHCPConfigModel>, "{}",
       R"({"enabled":false,"range_start":"","range_end":"","gateway":"","dns_servers":[],)"
       R"("lease_time_sec":86400,"reservations":[]})"},
      {"dhcp reservation", readWrite<DHCPReservationModel>, "{}",
       R"({"hostname":"","mac":"","ip":""})"},
      {"openvpn", readWrite<OpenVPNConfigModel>, "{}",
       R"({"enabled":false,"listen_port":1194,"protocol":"udp","address":"","endpoint":"",)"
       R"("clients":[]})"},
      {"openvpn client", readWrite<OpenVPNClientModel>, "{}",
       R"({"id":"","name":"","enabled":true,"revoked":false,"cert_serial":"","cert_pem":"",)"
       R"("issued_at":""})"},
      {"wireguard", readWrite<WireGuardConfigModel>, "{}",
       R"({"enabled":false,"listen_port":51820,"address":"","endpoint":"","peers":[]})"},
      {"wireguard peer", readWrite<WireGuardPeerModel>, "{}",
       R"({"id":"","name":"","public_key":"","allowed_ips":"","enabled":true})"},
      {"ids", readWrite<IDSConfigModel>, "{}",
       R"({"enabled":false,"interface":"","auto_block":false,"auto_block_object_id":"",)"
       R"("auto_block_severity":2})"},
      {"disabled signature", readWrite<DisabledSignatureModel>, "{}", R"({"sid":0})"},
      {"syslog", readWrite<SyslogConfigModel>, "{}",
       R"({"enabled":false,"host":"","port":514,"protocol":"udp"})"},
      {"ntp", readWrite<NTPConfigModel>, "{}", R"({"enabled":false,"serve_when_unsynced":true})"},
      {"sni route", readWrite<SNIRouteModel>, "{}",
       R"({"id":"","name":"","enabled":true,"listen_port":443,"backends":[]})"},
      {"sni backend", readWrite<SNIBackendModel>, "{}", "{}"},
      {"whole document", readWrite<ConfigModel>, "{}",
       R"({"version":1,"revision":0,"updated_at":"","interfaces":[],"zones":[],"objects":[],)"
       R"("services":[],"policies":[],"settings":{"hostname":"velmora","api_port":8443,)"
       R"("mode":"","rollback_timeout_sec":30,"allowed_management_lan":[],"timezone":""},)"
       R"("sni_routes":[],"static_routes":[]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.readWrite(c.input), c.expected) << c.model;
  }
}

TEST(ConfigRead, NullReadsAsMissing) {
  const char* allNull =
      R"({"version":null,"revision":null,"updated_at":null,"interfaces":null,"zones":null,)"
      R"("objects":null,"services":null,"policies":null,"settings":null,"wireguard":null,)"
      R"("openvpn":null,"dns":null,"ntp":null,"syslog":null,"ids":null,"sni_routes":null,)"
      R"("static_routes":null})";
  auto cfg = readConfig(allNull);
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->toJsonText(), ConfigModel().toJsonText());

  EXPECT_EQ(readWrite<PolicyModel>(R"({"name":"p","enabled":null,"priority":null,"nat":null,)"
                                   R"("schedule":null,"action":null})"),
            readWrite<PolicyModel>(R"({"name":"p"})"));
  EXPECT_EQ(readWrite<SettingsModel>(R"({"allowed_management_lan":null,"api_port":null})"),
            readWrite<SettingsModel>("{}"));
}

// A wrong JSON type anywhere makes the whole document unreadable, and the reason names
// the path of the offending value.
TEST(ConfigRead, WrongTypeMakesTheDocumentUnreadable) {
  struct Case {
    const char* input;
    const char* whyNot;
  };
  const std::vector<Case> cases = {
      {"[]", "expected an object, got an array"},
      {"null", "expected an object, got null"},
      {R"("config")", "expected an object, got a string"},
      {R"({"policies":[{},{},{},{"enabled":"yes"}]})",
       "policies[3].enabled: expected a flag, got a string"},
      {R"({"interfaces":[{"mtu":1500.5}]})",
       "interfaces[0].mtu: expected an integer, got a floating-point number"},
      // A number written with a fraction part or exponent is never an integer, even 3.0.
      {R"({"interfaces":[{"mtu":1500.0}]})",
       "interfaces[0].mtu: expected an integer, got a floating-point number"},
      {R"({"interfaces":[{"mtu":15e2}]})",
       "interfaces[0].mtu: expected an integer, got a floating-point number"},
      {R"({"revision":9223372036854775808})",
       "revision: expected an integer, got an integer beyond 64 bits"},
      {R"({"revision":"5"})", "revision: expected an integer, got a string"},
      {R"({"updated_at":0})", "updated_at: expected a text, got an integer"},
      {R"({"objects":[{"values":["10.0.0.1",7]}]})",
       "objects[0].values[1]: expected a text, got an integer"},
      {R"({"zones":{}})", "zones: expected a list, got an object"},
      {R"({"policies":[1]})", "policies[0]: expected an object, got an integer"},
      {R"({"policies":[null]})", "policies[0]: expected an object, got null"},
      {R"({"settings":[]})", "settings: expected an object, got an array"},
      {R"({"settings":{"allowed_management_lan":"10.0.0.0/8"}})",
       "settings.allowed_management_lan: expected a list, got a string"},
      {R"({"dns":"on"})", "dns: expected an object, got a string"},
      {R"({"policies":[{"nat":{"external_port":"80"}}]})",
       "policies[0].nat.external_port: expected an integer, got a string"},
      {R"({"policies":[{"schedule":{"days":[true]}}]})",
       "policies[0].schedule.days[0]: expected a text, got a boolean"},
      {R"({"interfaces":[{},{"dhcp":{"reservations":[{"ip":7}]}}]})",
       "interfaces[1].dhcp.reservations[0].ip: expected a text, got an integer"},
      {R"({"objects":[{"source":{"refresh_hours":1.5}}]})",
       "objects[0].source.refresh_hours: expected an integer, got a floating-point number"},
      {R"({"openvpn":{"ca_cert_pem":5}})", "openvpn.ca_cert_pem: expected a text, got an integer"},
      {R"({"dns":{"custom_blocked_domains":"ads.example"}})",
       "dns.custom_blocked_domains: expected a list, got a string"},
      {R"({"dns":{"blocklists":[{"entry_count":"many"}]}})",
       "dns.blocklists[0].entry_count: expected an integer, got a string"},
      {R"({"wireguard":{"peers":[{"enabled":1}]}})",
       "wireguard.peers[0].enabled: expected a flag, got an integer"},
      {R"({"ids":{"disabled_signatures":["2100498"]}})",
       "ids.disabled_signatures[0]: expected an object, got a string"},
      {R"({"ids":{"disabled_signatures":[{"sid":"2100498"}]}})",
       "ids.disabled_signatures[0].sid: expected an integer, got a string"},
      {R"({"ids":{"interface":false}})", "ids.interface: expected a text, got a boolean"},
      {R"({"sni_routes":[{"default_backend":{"target_port":true}}]})",
       "sni_routes[0].default_backend.target_port: expected an integer, got a boolean"},
      {R"({"sni_routes":[{"backends":[{"hostnames":[null]}]}]})",
       "sni_routes[0].backends[0].hostnames[0]: expected a text, got null"},
      {R"({"static_routes":[{"interface":["eth0"]}]})",
       "static_routes[0].interface: expected a text, got an array"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(readConfig(c.input, &why)) << c.input;
    EXPECT_EQ(why, c.whyNot) << c.input;
    EXPECT_FALSE(readConfig(c.input)) << "without a reason asked for: " << c.input;
  }
}

TEST(ConfigRead, IdsListsAreLenient) {
  struct Case {
    const char* ids;
    std::size_t signatures;
    std::vector<std::string> categories;
  };
  const std::vector<Case> cases = {
      {R"({"disabled_signatures":"2100498"})", 0, {}},
      {R"({"disabled_signatures":{"sid":1}})", 0, {}},
      {R"({"disabled_signatures":7,"disabled_categories":true})", 0, {}},
      {R"({"disabled_signatures":[{"sid":1},{}]})", 2, {}},
      {R"({"disabled_categories":[5,7]})", 0, {"5", "7"}},
      {R"({"disabled_categories":"web"})", 0, {}},
      {R"({"disabled_categories":{"a":"b"}})", 0, {}},
      {R"({"disabled_categories":["web",-3,9223372036854775807,18446744073709551615,2.5]})",
       0,
       {"web", "-3", "9223372036854775807", "18446744073709551615", "2.5"}},
      // Elements that are neither strings nor numbers are left out.
      {R"({"disabled_categories":["a",true,null,{},[],"b"]})", 0, {"a", "b"}},
  };
  for (const auto& c : cases) {
    std::string why;
    auto cfg =
        readConfig(std::string(R"({"ids":)") + c.ids + R"(,"zones":[{"name":"LAN"}]})", &why);
    ASSERT_TRUE(cfg) << c.ids << ": " << why;
    ASSERT_TRUE(cfg->ids);
    EXPECT_EQ(cfg->ids->disabledSignatures.size(), c.signatures) << c.ids;
    EXPECT_EQ(cfg->ids->disabledCategories.toVector(), c.categories) << c.ids;
    EXPECT_EQ(cfg->zones.size(), 1u) << "the rest of the document stays readable";
  }
}

TEST(ConfigRead, IntegersKeepAll64Bits) {
  auto cfg = readConfig(
      R"({"version":-9223372036854775808,"revision":9223372036854775807,)"
      R"("interfaces":[{"mtu":4294967296}],"ids":{"disabled_signatures":[{"sid":2147483648}]}})");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->version, INT64_MIN);
  EXPECT_EQ(cfg->revision, INT64_MAX);
  EXPECT_EQ(cfg->interfaces[0].mtu, 4294967296);
  EXPECT_EQ(cfg->ids->disabledSignatures[0].sid, 2147483648);
  EXPECT_EQ(readConfig(cfg->toJsonText())->toJsonText(), cfg->toJsonText());
  EXPECT_NE(cfg->toJsonText().find(R"("revision":9223372036854775807)"), std::string::npos);
}

TEST(ConfigRead, UnknownKeysAreDropped) {
  auto cfg = readConfig(
      R"({"future":{"x":1},"version":2,"policies":[{"name":"p","color":"red",)"
      R"("nat":{"internal_ip":"10.0.0.2","hairpin":true}}],"settings":{"theme":"dark"},)"
      R"("dns":{"enabled":true,"dnssec":true},"sni_routes":[{"backends":[{"weight":3}]}]})");
  ASSERT_TRUE(cfg);
  const std::string text = cfg->toJsonText();
  for (const char* key : {"future", "color", "hairpin", "theme", "dnssec", "weight"}) {
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(cfg->version, 2);
  EXPECT_EQ(cfg->policies[0].nat->internalIp, "10.0.0.2");
  EXPECT_TRUE(cfg->dns->enabled);
  // An unknown key holding anything at all never makes a document unreadable.
  EXPECT_TRUE(readConfig(R"({"x":[1.5,{"y":null}],"policies":[{"z":"w"}]})"));
}

TEST(ConfigRead, FullDocumentReadsIntoTheModels) {
  auto cfg = readConfig(testing::fullDocumentText());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->revision, 5000000042);
  EXPECT_EQ(cfg->interfaces[1].dhcp->reservations[1].hostname, "nas");
  EXPECT_EQ(cfg->interfaces[2].name, "Gäster");
  EXPECT_FALSE(cfg->interfaces[0].dhcp);
  EXPECT_TRUE(cfg->policies[0].isProtected);
  EXPECT_EQ(cfg->policies[1].nat->externalIp, "203.0.113.7");
  EXPECT_EQ(cfg->policies[2].schedule->days.toVector(),
            (std::vector<std::string>{"Saturday", "Sunday"}));
  EXPECT_EQ(cfg->objects[3].source->entryCount, 1342);
  EXPECT_EQ(cfg->settings->timezone, "Europe/Stockholm");
  EXPECT_FALSE(cfg->settings->isHostMode());
  EXPECT_EQ(cfg->ids->interfaceDevice, "eth0");
  EXPECT_EQ(cfg->ids->disabledSignatures[1].signature, "");
  EXPECT_TRUE(cfg->sniRoutes[0].backends[1].isLocalOpenVPN());
  EXPECT_EQ(cfg->sniRoutes[0].defaultBackend->targetPort, 443);
  EXPECT_EQ(cfg->staticRoutes[1].interface, "");
  EXPECT_EQ(cfg->dns->customBlockedDomains.size(), 2u);
}

TEST(ConfigRead, DerivedValues) {
  const std::vector<std::pair<const char*, bool>> modes = {
      {"host", true}, {"Host", false}, {"", false}, {"hosted", false}, {"router", false}};
  for (const auto& [mode, host] : modes) {
    SettingsModel s;
    s.mode = mode;
    EXPECT_EQ(s.isHostMode(), host) << mode;
  }
  const std::vector<std::pair<const char*, bool>> backends = {
      {R"({"local_service":"openvpn"})", true},
      {R"({"local_service":"OpenVPN"})", false},
      {R"({"target_ip":"10.0.0.2","target_port":443})", false},
  };
  for (const auto& [text, local] : backends) {
    EXPECT_EQ(SNIBackendModel::fromJson(nlohmann::json::parse(text))->isLocalOpenVPN(), local)
        << text;
  }
}

}  // namespace
}  // namespace velmora
