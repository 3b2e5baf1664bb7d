// Requests meant to harm the agent: bodies nested deeper than any document, failed logins
// meant to fill its memory or lock an administrator out, and logins that would hold up
// every other request while their password is checked.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"
#include "auth.h"
#include "tests/support/run_loop.h"

namespace velmora::agent::test {
namespace {

std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += R"({"a":)";
  text += "1";
  text.append(static_cast<std::size_t>(depth), '}');
  return text;
}

std::string nestedArrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

class HostileInputTest : public AgentTest {
 protected:
  Response loginFrom(const std::string& address, const std::string& user,
                     const std::string& password) {
    Request r;
    r.method = "POST";
    r.path = "/api/v1/auth/login";
    r.body = Json{{"username", user}, {"password", password}}.dump();
    r.remoteAddress = address;
    return agent->handle(std::move(r));
  }
};

TEST_F(HostileInputTest, BodiesNestedTooDeeplyAreRefused) {
  const std::string admin = login();
  const std::string bodies[] = {
      nestedObjects(60000), R"({"username":"master","password":)" + nestedArrays(60000) + "}",
      R"({"host":)" + nestedArrays(kMaxJsonDepth) + "}",  // one level past the limit
  };
  for (const std::string& body : bodies) {
    for (const char* path : {"/api/v1/auth/login", "/_faults", "/api/v1/notifications",
                             "/api/v1/diagnostics/ping", "/api/v1/config/candidate"}) {
      SCOPED_TRACE(std::string(path) + " " + body.substr(0, 20));
      EXPECT_EQ(call("POST", path, admin, body).status, 400);
    }
  }
  EXPECT_EQ(parseJson(nestedArrays(kMaxJsonDepth)), Json::parse(nestedArrays(kMaxJsonDepth)));
  EXPECT_EQ(parseJson(nestedArrays(kMaxJsonDepth + 1)), std::nullopt);
  EXPECT_EQ(parseJson("{} trailing"), std::nullopt);
}

TEST_F(HostileInputTest, FailuresLockANameOnlyAtTheAddressTheyCameFrom) {
  for (int i = 0; i < kLoginAttemptsBeforeLock; ++i) {
    EXPECT_EQ(loginFrom("203.0.113.9", "master", "guess").status, 401);
  }
  EXPECT_EQ(loginFrom("203.0.113.9", "master", kDefaultAdminPassword).status, 429);
  // The administrator elsewhere is not locked out.
  EXPECT_EQ(loginFrom("198.51.100.7", "master", kDefaultAdminPassword).status, 200);
  clock.advance(kLoginLockTime);
  EXPECT_EQ(loginFrom("203.0.113.9", "master", kDefaultAdminPassword).status, 200);
}

TEST_F(HostileInputTest, ManyNamesFromOneAddressLockThatAddress) {
  for (int i = 0; i < kLoginAttemptsPerAddress; ++i) {
    EXPECT_EQ(loginFrom("203.0.113.9", "guess-" + std::to_string(i), "guess").status, 401);
  }
  EXPECT_EQ(loginFrom("203.0.113.9", "master", kDefaultAdminPassword).status, 429);
  EXPECT_EQ(loginFrom("198.51.100.7", "master", kDefaultAdminPassword).status, 200);
  clock.advance(kLoginLockTime);
  EXPECT_EQ(loginFrom("203.0.113.9", "master", kDefaultAdminPassword).status, 200);
}

TEST_F(HostileInputTest, FailedLoginsKeepNoLongNameAndNeverDropALock) {
  EXPECT_EQ(loginFrom("203.0.113.9", std::string(kMaxLoginNameBytes + 1, 'n'), "x").status, 400);
  EXPECT_EQ(loginFrom("203.0.113.9", std::string(kMaxLoginNameBytes, 'n'), "x").status, 401);

  for (int i = 0; i < kLoginAttemptsBeforeLock; ++i) {
    EXPECT_EQ(loginFrom("203.0.113.9", "master", "guess").status, 401);
  }
  // More distinct failures than are kept, each from another address: counters make room
  // for each other, the active lock stays.
  for (std::size_t i = 0; i < kMaxTrackedFailures; ++i) {
    const std::string address = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
    ASSERT_EQ(loginFrom(address, "name-" + std::to_string(i), "guess").status, 401) << i;
  }
  EXPECT_EQ(loginFrom("203.0.113.9", "master", kDefaultAdminPassword).status, 429);
}

TEST_F(HostileInputTest, PasswordsAreCheckedAwayFromTheEventLoop) {
  AgentOptions o = options();
  o.offload = runOnWorkerThread;
  agent.reset();
  agent = std::make_unique<Agent>(o, clock);

  std::optional<Response> answer;
  Request r;
  r.method = "POST";
  r.path = "/api/v1/auth/login";
  r.body = Json{{"username", "master"}, {"password", kDefaultAdminPassword}}.dump();
  agent->dispatch(std::move(r), [&answer](Response response) { answer = std::move(response); });
  EXPECT_FALSE(answer) << "the login answered before its password was checked elsewhere";
  // Meanwhile the agent answers other requests.
  EXPECT_EQ(call("GET", "/api/v1/version").status, 200);
  ASSERT_TRUE(velmora::testing::runUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->status, 200) << answer->body;
}

}  // namespace
}  // namespace velmora::agent::test
