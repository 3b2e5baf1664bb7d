// Operations after which the agent restarts count a dropped connection as done, but a
// request that never reached the agent as a failure.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/core/services/api_service.h"
#include "app/core/services/preferences.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"

namespace velmora {
namespace {

using testing::blockOn;
using testing::TestResponse;
using testing::TestServer;

struct RestartingOperation {
  const char* name;
  const char* path;
  std::function<Task<std::optional<std::string>>(ApiService&)> run;
};

const RestartingOperation kOperations[] = {
    {"updateApply", "/api/v1/system/update/apply", [](ApiService& a) { return a.updateApply(); }},
    {"rollbackToVersion", "/api/v1/system/versions/rollback",
     [](ApiService& a) { return a.rollbackToVersion("2.3.7"); }},
    {"restoreBackup", "/api/v1/system/restore",
     [](ApiService& a) { return a.restoreBackup("YmFja3Vw", "passphrase"); }},
    {"factoryReset", "/api/v1/system/factory-reset",
     [](ApiService& a) { return a.factoryReset("password"); }},
};

class ConnectionErrorsTest : public ::testing::Test {
 protected:
  ~ConnectionErrorsTest() override { testing::drainMainContext(); }
  TestServer server;
  MemoryPreferences preferences;
  ManualTimerSource timers;
};

TEST_F(ConnectionErrorsTest, ADroppedConnectionAfterTheRequestIsDone) {
  for (const auto& op : kOperations) {
    ApiService api(preferences, timers);
    api.setBaseUrl(server.baseUrl());
    api.trustedFingerprints[server.addressKey()] = server.certificate().sha256();
    server.on("POST", op.path, TestResponse::dropConnection());
    server.clearRequests();
    EXPECT_EQ(blockOn(op.run(api)), std::nullopt) << op.name;
    EXPECT_EQ(server.requests().size(), 1u) << op.name;  // it did reach the agent
  }
}

TEST_F(ConnectionErrorsTest, ARequestThatNeverReachedTheAgentFails) {
  const struct {
    const char* what;
    std::function<void(ApiService&)> setUp;
  } cases[] = {
      {"connection refused",
       [](ApiService& a) {
         a.setBaseUrl("https://127.0.0.1:" + std::to_string(testing::refusedPort()));
       }},
      {"name not resolved", [](ApiService& a) { a.setBaseUrl("https://agent.invalid:8443"); }},
      {"certificate refused",
       [this](ApiService& a) { a.setBaseUrl(server.baseUrl()); }},  // no pin for it
      {"address without a host", [](ApiService& a) { a.setBaseUrl(""); }},
  };
  for (const auto& c : cases) {
    for (const auto& op : kOperations) {
      ApiService api(preferences, timers);
      c.setUp(api);
      server.on("POST", op.path, TestResponse::dropConnection());
      server.clearRequests();
      auto result = blockOn(op.run(api));
      EXPECT_TRUE(result) << op.name << ": " << c.what;
      if (result) {
        EXPECT_FALSE(result->empty()) << op.name << ": " << c.what;
      }
      EXPECT_TRUE(server.requests().empty()) << op.name << ": " << c.what;
    }
  }
}

TEST_F(ConnectionErrorsTest, AnAnswerOtherThan200StillFails) {
  ApiService api(preferences, timers);
  api.setBaseUrl(server.baseUrl());
  api.trustedFingerprints[server.addressKey()] = server.certificate().sha256();
  server.on("POST", "/api/v1/system/update/apply", TestResponse::text("", 409));
  EXPECT_EQ(blockOn(api.updateApply()), "Uppgradering misslyckades");
}

}  // namespace
}  // namespace velmora
