// Every operation of the agent catalogue against the in-process agent: the request it
// sends, and its result for a good reply, a failure status with and without a body, a
// refused connection, a status-200 body that is not JSON, and its own edge cases.
#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/services/api_service.h"
#include "app/core/services/preferences.h"
#include "tests/core/services/catalogue/catalogue_table.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"

namespace velmora {

// Reaches the request mechanism, to learn the transport's own text for a refused
// connection.
class ApiServiceTestAccess {
 public:
  static Task<std::string> errorOf(ApiService& api) {
    ApiService::Request request = ApiService::Request::get("/api/v1/version");
    ApiService::Reply reply = co_await api.exchange(std::move(request));
    co_return reply.error;
  }
};

namespace catalogue {

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

namespace {

using testing::blockOn;
using testing::RecordedRequest;
using testing::TestServer;

constexpr const char* kToken = "tok";

// Drains the main loop once everything else of the fixture is gone, so that no answer
// of a test is left for the next one.
struct DrainAtEnd {
  ~DrainAtEnd() { testing::drainMainContext(); }
};

class CatalogueTest : public ::testing::TestWithParam<Row> {
 protected:
  CatalogueTest() { connect(); }

  void connect() {
    api.setBaseUrl(server.baseUrl());
    api.trustedFingerprints[server.addressKey()] = server.certificate().sha256();
    api.token = kToken;
  }

  // Runs the row's call against `reply` and checks the one request the agent received.
  json runAgainst(const TestResponse& reply) {
    const Row& row = GetParam();
    server.on(row.request.method, row.request.path, reply);
    server.clearRequests();
    json result = blockOn(row.call(api));
    expectTheRequest();
    return result;
  }

  void expectTheRequest() {
    const ExpectedRequest& expected = GetParam().request;
    ASSERT_EQ(server.requests().size(), 1u) << "one request, nothing retried";
    const RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, expected.method);
    EXPECT_EQ(request.path, expected.path);
    EXPECT_EQ(request.query, expected.query);
    EXPECT_EQ(request.body, expected.body.value_or(""));
    if (!expected.headers) {
      EXPECT_EQ(request.header("Authorization"), std::nullopt);
      EXPECT_EQ(request.header("Content-Type"), std::nullopt);
      return;
    }
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(request.header("Content-Type"),
              expected.body ? "application/json; charset=utf-8" : "application/json");
  }

  DrainAtEnd drain;
  TestServer server;
  MemoryPreferences preferences;
  ManualTimerSource timers;
  ApiService api{preferences, timers};
};

TEST_P(CatalogueTest, SendsItsRequestAndGivesTheResultOfEachReply) {
  const Row& row = GetParam();
  {
    SCOPED_TRACE("a good reply");
    EXPECT_EQ(runAgainst(row.good), row.success);
  }
  {
    SCOPED_TRACE("a failure status with a body");
    EXPECT_EQ(runAgainst(TestResponse::text(kFailureBody, kFailureStatus)),
              row.failures.statusWithBody);
  }
  {
    SCOPED_TRACE("a failure status without a body");
    EXPECT_EQ(runAgainst(TestResponse::empty(kFailureStatus)), row.failures.statusWithoutBody);
  }
  {
    SCOPED_TRACE("a status-200 body that is not JSON");
    EXPECT_EQ(runAgainst(TestResponse::text(kMalformedBody)), row.failures.malformedBody);
  }
  for (const Extra& extra : row.extras) {
    SCOPED_TRACE(extra.name);
    EXPECT_EQ(runAgainst(extra.reply), extra.expected);
  }
  {
    SCOPED_TRACE("a refused connection");
    api.setBaseUrl("127.0.0.1:" + std::to_string(testing::refusedPort()));
    api.token = kToken;
    const std::string error = blockOn(ApiServiceTestAccess::errorOf(api));
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(blockOn(row.call(api)), row.failures.refused(error));
  }
}

std::string testName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueTest, ::testing::ValuesIn(allRows()), testName);

TEST(CatalogueTable, CoversEveryOperationOnce) {
  std::set<std::string> operations;
  std::set<std::string> names;
  for (const Row& row : allRows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    operations.insert(row.name.substr(0, row.name.find(' ')));
  }
  // Services and interfaces 4, policies and objects 3, VPN and DNS 6, DHCP 2, IDS 2,
  // monitoring 6, tools 6, administration 20.
  EXPECT_EQ(operations.size(), 49u);
}

}  // namespace
}  // namespace catalogue
}  // namespace velmora
