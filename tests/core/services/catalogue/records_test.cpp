// The records read from the agent's answers: defaults for missing and null keys, the
// strict types, and what the views derive from them.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/editor_models.h"
#include "app/core/models/monitoring_models.h"
#include "tests/core/services/catalogue/catalogue_table.h"

namespace velmora {
namespace {

using nlohmann::json;

// Reads one kind of record and gives its written form, or null when it cannot be read.
using Reader = std::function<json(const json&)>;

template <class M>
Reader readerOf() {
  return [](const json& j) { return catalogue::render(M::fromJson(j)); };
}

struct RecordCase {
  const char* name;
  Reader read;
  json input;
  json expected;  // null: unreadable
};

TEST(AgentRecords, MissingAndNullKeysTakeTheirDefaults) {
  const RecordCase cases[] = {
      {"service",
       readerOf<ServiceStatusModel>(),
       {{"id", "ids"}, {"sub", nullptr}},
       {{"id", "ids"},
        {"name", ""},
        {"description", ""},
        {"unit", ""},
        {"active", "unknown"},
        {"sub", "unknown"},
        {"configured", true}}},
      {"security event",
       readerOf<SecurityEventModel>(),
       json::object(),
       {{"timestamp", ""},
        {"severity", 3},
        {"signature", ""},
        {"sid", 0},
        {"category", ""},
        {"src_ip", ""},
        {"src_port", 0},
        {"dst_ip", ""},
        {"dst_port", 0},
        {"protocol", ""}}},
      {"implicit rule",
       readerOf<ImplicitRuleModel>(),
       {{"name", "DNS"}, {"logged", nullptr}},
       {{"name", "DNS"},
        {"chain", ""},
        {"action", "accept"},
        {"service", "ANY"},
        {"from", ""},
        {"to", "SELF"},
        {"logged", false},
        {"reason", ""}}},
      {"lease",
       readerOf<DhcpLeaseModel>(),
       {{"ip", "192.168.1.9"}, {"hostname", nullptr}},
       {{"ip", "192.168.1.9"},
        {"mac", ""},
        {"hostname", ""},
        {"start_ts", 0},
        {"expire_ts", 0},
        {"interface", ""},
        {"zone", ""}}},
      {"IDS rules",
       readerOf<IdsRulesModel>(),
       {{"categories", {{{"name", "scan"}}}}},
       {{"categories", {{{"name", "scan"}, {"total", 0}, {"enabled", 0}, {"disabled", false}}}},
        {"disabled_signatures", json::array()},
        {"update_status", "unknown"}}},
      {"dashboard",
       readerOf<DashboardDataModel>(),
       {{"devices", {{{"ip", "10.0.0.2"}}}}},
       {{"devices",
         {{{"ip", "10.0.0.2"},
           {"mac", ""},
           {"hostname", ""},
           {"vendor", ""},
           {"interface", ""},
           {"zone", ""},
           {"online", false},
           {"randomized_mac", false},
           {"first_seen", 0},
           {"last_seen", 0},
           {"rx_bps", 0},
           {"tx_bps", 0},
           {"rx_bytes", 0},
           {"tx_bytes", 0},
           {"blocked_connections", 0},
           {"ids_alerts", 0},
           {"is_new", false},
           {"sparkline", json::array()}}}},
        {"zones", json::object()},
        {"totals", {{"rx", 0}, {"tx", 0}}},
        {"total_rx_bps", 0},
        {"total_tx_bps", 0},
        {"resolution", "5m"},
        {"sampled_at", 0}}},
      {"traffic types",
       readerOf<TrafficTypesModel>(),
       {{"top_domains", {{{"domain", "x"}}}}},
       {{"categories", json::array()},
        {"per_device", json::object()},
        {"top_domains", {{{"domain", "x"}, {"bytes", 0}}}},
        {"device_names", json::object()},
        {"resolution", "1h"},
        {"ids_on_inside", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.input), c.expected);
  }
}

TEST(AgentRecords, AValueOfAnotherTypeAnywhereMakesTheRecordUnreadable) {
  const RecordCase cases[] = {
      {"a number written with a fraction", readerOf<SecurityEventModel>(), {{"sid", 3.0}}, nullptr},
      {"an integer beyond 64 bits",
       readerOf<DhcpLeaseModel>(),
       {{"expire_ts", 18446744073709551615u}},
       nullptr},
      {"a flag sent as a number", readerOf<ServiceStatusModel>(), {{"configured", 1}}, nullptr},
      {"a text that is not a text", readerOf<ImplicitRuleModel>(), {{"chain", {"input"}}}, nullptr},
      {"not an object", readerOf<DhcpLeaseModel>(), json::array(), nullptr},
      {"deep in a sparkline",
       readerOf<DashboardDataModel>(),
       {{"devices", {{{"sparkline", {{{"rx", 1}}, {{"tx", "2"}}}}}}}},
       nullptr},
      {"in a list of a map",
       readerOf<TrafficTypesModel>(),
       {{"per_device", {{"10.0.0.2", {{{"category", "web"}, {"rx", true}}}}}}},
       nullptr},
      {"a silenced signature's time",
       readerOf<IdsRulesModel>(),
       {{"disabled_signatures", {{{"sid", 1}, {"disabled_at", 1767261600}}}}},
       nullptr},
      // Negative integers are integers; keys nobody reads are skipped.
      {"a negative integer and an unknown key",
       readerOf<TrafficPointModel>(),
       {{"rx", -1}, {"extra", {1, 2}}},
       {{"t", 0}, {"rx", -1}, {"tx", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.input), c.expected);
  }
}

TEST(AgentRecords, AnUnreadableRecordSaysWhere) {
  std::string why;
  EXPECT_FALSE(DashboardDataModel::fromJson(
      json{{"devices", {{{"ip", "a"}}, {{"ip", "b"}, {"rx_bps", "fast"}}}}}, &why));
  EXPECT_EQ(why, "devices[1].rx_bps: expected an integer, got a string");
}

TEST(AgentRecords, WhatTheViewsDeriveFromThem) {
  DeviceStatModel device;
  device.ip = "10.0.0.2";
  EXPECT_EQ(device.displayName(), "10.0.0.2");
  device.hostname = "nas";
  EXPECT_EQ(device.displayName(), "nas");

  const std::pair<const char*, bool> statuses[] = {{"activating", true},
                                                   {"active", true},
                                                   {"unknown", false},
                                                   {"inactive", false},
                                                   {"Active", false}};
  for (const auto& [status, updating] : statuses) {
    IdsRulesModel rules;
    rules.updateStatus = status;
    EXPECT_EQ(rules.isUpdating(), updating) << status;
  }
}

}  // namespace
}  // namespace velmora
