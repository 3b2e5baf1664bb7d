// The reads that tell "could not be loaded" from "there is none": each gives its value, or
// the failure with what the agent said, the status it answered, that its answer could not
// be read, or that there was no answer.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/services/api_service.h"
#include "app/core/services/preferences.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"

namespace velmora {
namespace {

using nlohmann::json;
using testing::blockOn;
using testing::TestResponse;
using testing::TestServer;

struct DrainAtEnd {
  ~DrainAtEnd() { testing::drainMainContext(); }
};

class ReadFailuresTest : public ::testing::Test {
 protected:
  ReadFailuresTest() {
    api.setBaseUrl(server.baseUrl());
    api.trustedFingerprints[server.addressKey()] = server.certificate().sha256();
  }
  DrainAtEnd drain;
  TestServer server;
  MemoryPreferences preferences;
  ManualTimerSource timers;
  ApiService api{preferences, timers};
};

TEST_F(ReadFailuresTest, AnEmptyListIsNoFailureAndEachFailureSaysWhatHappened) {
  const std::string longText(300, 'x');
  std::string cut(200, 'x');
  cut += "…";
  const struct {
    const char* name;
    TestResponse reply;
    bool ok;
    ReadFailure failure;
  } cases[] = {
      {"an empty list", TestResponse::json(json::array()), true, {}},
      {"the agent's text, on one line", TestResponse::text("  lease database\n\tlocked \n", 500),
       false, {.status = 500, .agentText = "lease database locked"}},
      {"a status without text", TestResponse::empty(503), false, {.status = 503}},
      {"a long page, cut", TestResponse::text(longText, 502), false,
       {.status = 502, .agentText = cut}},
      {"text that is not UTF-8", TestResponse::text("bad \xff byte", 500), false,
       {.status = 500, .agentText = "bad \xef\xbf\xbd byte"}},
      {"not JSON", TestResponse::text(R"({"broken": )"), false, {.unreadable = true}},
      {"JSON of another shape", TestResponse::json({{"leases", json::array()}}), false,
       {.unreadable = true}},
      {"an element that is not a lease", TestResponse::json(json::array({42})), false,
       {.unreadable = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/v1/dhcp/leases", c.reply);
    const Fetched<std::vector<DhcpLeaseModel>> got = blockOn(api.fetchDhcpLeases());
    EXPECT_EQ(got.ok(), c.ok);
    if (c.ok) {
      EXPECT_TRUE(got.value->empty());
    } else {
      EXPECT_EQ(got.failure, c.failure);
    }
  }
}

TEST_F(ReadFailuresTest, NoAnswerSaysWhy) {
  server.on("GET", "/api/v1/dhcp/leases", TestResponse::dropConnection());
  const Fetched<std::vector<DhcpLeaseModel>> got = blockOn(api.fetchDhcpLeases());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.failure.status, 0);
  EXPECT_FALSE(got.failure.unreadable);
  EXPECT_FALSE(got.failure.error.empty());
}

// Every read of the family asks what its get* twin asks and reports a failure status.
TEST_F(ReadFailuresTest, EveryReadReportsTheAgentsRefusal) {
  const struct {
    const char* path;
    std::function<Task<bool>(ApiService&)> failed;  // true when it reported the 500
  } cases[] = {
      {"/api/v1/services/status",
       [](ApiService& a) -> Task<bool> {
         auto reading = a.fetchServicesStatus();
         auto got = co_await reading;
         co_return !got.ok() && got.failure.agentText == "no";
       }},
      {"/api/v1/ids/rules",
       [](ApiService& a) -> Task<bool> {
         auto reading = a.fetchIdsRules();
         auto got = co_await reading;
         co_return !got.ok() && got.failure.agentText == "no";
       }},
      {"/api/v1/diagnostics/security-events",
       [](ApiService& a) -> Task<bool> {
         auto reading = a.fetchSecurityEvents(10, "", "live");
         auto got = co_await reading;
         co_return !got.ok() && got.failure.agentText == "no";
       }},
      {"/api/v1/vpn/wireguard/server-info",
       [](ApiService& a) -> Task<bool> {
         auto reading = a.fetchWireGuardServerInfo();
         auto got = co_await reading;
         co_return !got.ok() && got.failure.agentText == "no";
       }},
      {"/api/v1/vpn/openvpn/ca-info",
       [](ApiService& a) -> Task<bool> {
         auto reading = a.fetchOpenVPNCACertPem();
         auto got = co_await reading;
         co_return !got.ok() && got.failure.agentText == "no";
       }},
  };
  for (const auto& c : cases) {
    server.on("GET", c.path, TestResponse::text("no", 500));
    EXPECT_TRUE(blockOn(c.failed(api))) << c.path;
  }
}

// A CA the appliance has not made yet is an answer, not a failure.
TEST_F(ReadFailuresTest, NoCertificateYetIsAnEmptyValue) {
  server.on("GET", "/api/v1/vpn/openvpn/ca-info", TestResponse::json({{"ca_cert_pem", nullptr}}));
  const Fetched<std::string> got = blockOn(api.fetchOpenVPNCACertPem());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got.value, "");
}

}  // namespace
}  // namespace velmora
