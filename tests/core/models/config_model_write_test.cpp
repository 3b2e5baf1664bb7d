// Writing the configuration document: exact text and key order, the "written only when"
// rules, read-only keys, and the direct text writer matching the JSON library byte for byte.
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

TEST(ConfigWrite, EmptyDocumentRoundTrip) {
  auto cfg = readConfig("{}");
  ASSERT_TRUE(cfg);
  const char* expected =
      R"({"version":1,"revision":0,"updated_at":"","interfaces":[],"zones":[],"objects":[],)"
      R"("services":[],"policies":[],"settings":{"hostname":"velmora","api_port":8443,)"
      R"("mode":"","rollback_timeout_sec":30,"allowed_management_lan":[],"timezone":""},)"
      R"("sni_routes":[],"static_routes":[]})";
  EXPECT_EQ(cfg->toJsonText(), expected);
  EXPECT_EQ(cfg->toJson().dump(), expected);
  EXPECT_EQ(readConfig(expected)->toJsonText(), expected);
}

TEST(ConfigWrite, FullDocumentRoundTripKeepsTextAndKeyOrder) {
  const std::string expected = testing::fullDocumentCompact();
  auto cfg = readConfig(testing::fullDocumentText());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->toJsonText(), expected);
  EXPECT_EQ(cfg->toJson(), nlohmann::ordered_json::parse(testing::fullDocumentText()));
  EXPECT_EQ(cfg->toJson().dump(), expected);
  // And once more through its own output.
  EXPECT_EQ(readConfig(cfg->toJsonText())->toJsonText(), expected);
}

TEST(ConfigWrite, KeysWrittenOnlyWhenSet) {
  struct Case {
    const char* what;
    std::string (*readWrite)(std::string_view);
    const char* input;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"route without interface", readWrite<StaticRouteModel>, R"({"id":"r","interface":""})",
       R"({"id":"r","name":"","enabled":true,"network":"","gateway":"","description":""})"},
      {"route with interface", readWrite<StaticRouteModel>, R"({"interface":"eth1"})",
       R"({"id":"","name":"","enabled":true,"network":"","gateway":"","interface":"eth1",)"
       R"("description":""})"},
      {"nat without external ip, keys in written order", readWrite<NATConfigModel>,
       R"({"protocol":"udp","internal_port":53,"external_ip":"","internal_ip":"10.0.0.2",)"
       R"("external_port":5353})",
       R"({"external_port":5353,"internal_ip":"10.0.0.2","internal_port":53,"protocol":"udp"})"},
      {"nat with external ip third", readWrite<NATConfigModel>,
       R"({"protocol":"udp","external_ip":"203.0.113.7","external_port":1})",
       R"({"external_port":1,"internal_ip":"","external_ip":"203.0.113.7","internal_port":0,)"
       R"("protocol":"udp"})"},
      {"service without members", readWrite<ServiceModel>, R"({"members":[]})",
       R"({"id":"","name":"","protocol":"tcp","ports":[],"description":""})"},
      {"service with members", readWrite<ServiceModel>, R"({"members":["a"]})",
       R"({"id":"","name":"","protocol":"tcp","ports":[],"description":"","members":["a"]})"},
      {"policy with nat and schedule", readWrite<PolicyModel>,
       R"({"schedule":{},"nat":{},"id":"p"})",
       R"({"id":"p","name":"","enabled":true,"priority":100,"source_zone":"ANY",)"
       R"("dest_zone":"ANY","source_obj":"ANY","dest_obj":"ANY","service":"ANY",)"
       R"("action":"accept","nat":{"external_port":0,"internal_ip":"","internal_port":0,)"
       R"("protocol":"tcp"},"logging":false,"description":"","local":false,"critical":false,)"
       R"("protected":false,"schedule":{"enabled":false,"days":[],"start_time":"08:00",)"
       R"("end_time":"17:00"}})"},
      {"object with source", readWrite<ObjectModel>, R"({"source":{"kind":"tor_exit_nodes"}})",
       R"({"id":"","name":"","type":"host","values":[],"description":"","source":)"
       R"({"kind":"tor_exit_nodes","url":"","country_code":"","refresh_hours":24,)"
       R"("last_updated":"","last_error":"","entry_count":0}})"},
      {"interface with dhcp", readWrite<InterfaceModel>, R"({"dhcp":{}})",
       R"({"id":"","name":"","device":"","parent":"","vlan_id":0,"zone":"LAN","enabled":true,)"
       R"("address_type":"static","ipv4":"","gateway":"","dns_servers":[],"mtu":1500,)"
       R"("mac_address":"","dhcp":{"enabled":false,"range_start":"","range_end":"",)"
       R"("gateway":"","dns_servers":[],"lease_time_sec":86400,"reservations":[]}})"},
      {"disabled signature with only sid", readWrite<DisabledSignatureModel>,
       R"({"sid":2100498,"signature":"","disabled_at":null})", R"({"sid":2100498})"},
      {"disabled signature in full", readWrite<DisabledSignatureModel>,
       R"({"disabled_at":"t","signature":"s","sid":1})",
       R"({"sid":1,"signature":"s","disabled_at":"t"})"},
      {"ids with empty lists", readWrite<IDSConfigModel>,
       R"({"disabled_signatures":[],"disabled_categories":[]})",
       R"({"enabled":false,"interface":"","auto_block":false,"auto_block_object_id":"",)"
       R"("auto_block_severity":2})"},
      {"ids with lists", readWrite<IDSConfigModel>,
       R"({"disabled_categories":[3],"disabled_signatures":[{"sid":9}]})",
       R"({"enabled":false,"interface":"","auto_block":false,"auto_block_object_id":"",)"
       R"("auto_block_severity":2,"disabled_signatures":[{"sid":9}],"disabled_categories":["3"]})"},
      {"local openvpn backend", readWrite<SNIBackendModel>, R"({"local_service":"openvpn"})",
       R"({"local_service":"openvpn"})"},
      {"backend with port 0", readWrite<SNIBackendModel>,
       R"({"target_port":0,"target_ip":"10.0.0.5","hostnames":[]})", R"({"target_ip":"10.0.0.5"})"},
      {"backend in full", readWrite<SNIBackendModel>,
       R"({"local_service":"x","target_port":8443,"target_ip":"10.0.0.5","hostnames":["*.a"]})",
       R"({"hostnames":["*.a"],"target_ip":"10.0.0.5","target_port":8443,"local_service":"x"})"},
      {"sni route with external ip and default", readWrite<SNIRouteModel>,
       R"({"default_backend":{},"external_ip":"203.0.113.7"})",
       R"({"id":"","name":"","enabled":true,"listen_port":443,"external_ip":"203.0.113.7",)"
       R"("backends":[],"default_backend":{}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.readWrite(c.input), c.expected) << c.what;
  }
}

TEST(ConfigWrite, ReadOnlyKeysAreHeldButNeverWritten) {
  auto cfg =
      readConfig(R"({"openvpn":{"ca_cert_pem":"-----BEGIN CERTIFICATE-----","enabled":true},)"
                 R"("wireguard":{"server_public_key":"pk=","listen_port":1},)"
                 R"("dns":{"blocklists":[{"id":"b","last_updated":"2024-11-01","last_error":"404",)"
                 R"("entry_count":81234}]}})");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->openvpn->caCertPem, "-----BEGIN CERTIFICATE-----");
  EXPECT_EQ(cfg->wireguard->serverPublicKey, "pk=");
  const DNSBlocklistSourceModel& list = cfg->dns->blocklists[0];
  EXPECT_EQ(list.lastUpdated, "2024-11-01");
  EXPECT_EQ(list.lastError, "404");
  EXPECT_EQ(list.entryCount, 81234);

  const std::string text = cfg->toJsonText();
  for (const char* key :
       {"ca_cert_pem", "server_public_key", "last_updated", "last_error", "entry_count"}) {
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(cfg->toJson().dump(), text);
}

// The direct writer escapes exactly as the JSON library does.
TEST(ConfigWrite, TextMatchesTheJsonLibraryForEveryCharacter) {
  std::string every;
  for (int c = 1; c < 0x80; ++c)
    every += static_cast<char>(c);
  const std::vector<std::string> texts = {
      every,
      std::string("nul\0byte", 8),
      "quote \" backslash \\ slash /",
      "Gäster – “citat” 日本語 🔥",
      "\x7f del",
      "",
      // The bounds of well-formed UTF-8.
      "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF",
      "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
  };
  for (const std::string& s : texts) {
    ConfigModel cfg;
    cfg.updatedAt = s;
    cfg.zones = {ZoneModel{.name = s, .description = s}};
    EXPECT_EQ(cfg.toJsonText(), cfg.toJson().dump()) << s;
    EXPECT_EQ(readConfig(cfg.toJsonText())->updatedAt, s);
  }
}

// Only code can build a text that is not UTF-8 (the reader rejects such JSON). The text
// writer then substitutes U+FFFD instead of failing; the tree's strict dump would throw.
TEST(ConfigWrite, InvalidUtf8FromCodeIsReplacedNotThrown) {
  const std::vector<std::string> invalid = {
      "truncated \xC3",
      "lone continuation \x80",
      "overlong \xC0\xAF",
      "overlong \xE0\x80\xAF",
      "surrogate \xED\xA0\x80",
      "above U+10FFFF \xF4\x90\x80\x80",
      "never in UTF-8 \xFF",
      "cut short \xE2\x82 x",
  };
  for (const std::string& s : invalid) {
    ConfigModel cfg;
    cfg.updatedAt = s;
    cfg.zones = {ZoneModel{.name = "ok", .description = s}};
    std::string text;
    ASSERT_NO_THROW(text = cfg.toJsonText()) << s;
    EXPECT_EQ(text,
              cfg.toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        << s;
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << s;
    EXPECT_TRUE(readConfig(text)) << s;
    EXPECT_THROW((void)cfg.toJson().dump(), nlohmann::json::type_error) << s;
  }
}

}  // namespace
}  // namespace velmora
