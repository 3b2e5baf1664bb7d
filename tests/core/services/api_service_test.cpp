// The agent client against an in-process HTTPS agent: the request conventions, the
// failure result of each kind of operation, the address rules, login and logout.
#include "app/core/services/api_service.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/json_read.h"
#include "app/core/services/preferences.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"

namespace velmora {

// Reaches the private request mechanism, which the operations of this issue use without
// a query.
class ApiServiceTestAccess {
 public:
  static Task<int> get(ApiService& api, std::string path, Query query) {
    ApiService::Reply reply = co_await api.exchange(ApiService::Request::get(path, query));
    co_return reply.status;
  }
  static void setMaxAnswerBytes(ApiService& api, std::size_t bytes) { api.maxAnswerBytes_ = bytes; }
};

namespace {

using nlohmann::json;
using testing::blockOn;
using testing::RecordedRequest;
using testing::TestResponse;
using testing::TestServer;

// Drains the main loop once everything else of the fixture is gone, so that no answer
// of a test is left for the next one.
struct DrainAtEnd {
  ~DrainAtEnd() { testing::drainMainContext(); }
};

class ApiServiceTest : public ::testing::Test {
 protected:
  ApiServiceTest() {
    api.setBaseUrl(server.baseUrl());
    api.trustedFingerprints[server.addressKey()] = server.certificate().sha256();
  }

  const RecordedRequest& onlyRequest() {
    EXPECT_EQ(server.requests().size(), 1u);
    return server.requests().back();
  }

  DrainAtEnd drain;
  TestServer server;
  MemoryPreferences preferences;
  ManualTimerSource timers;
  ApiService api{preferences, timers};
};

// --- setBaseUrl ---------------------------------------------------------------------

struct BaseUrlCase {
  const char* entered;
  const char* stored;
};

TEST(ApiServiceBaseUrl, NormalisesTheAddressAndDropsTheToken) {
  const BaseUrlCase cases[] = {
      {"  192.168.1.1:8443/ ", "https://192.168.1.1:8443"},
      {"http://192.168.1.1:8443", "https://192.168.1.1:8443"},
      {"HTTP://10.0.0.1:8443", "https://10.0.0.1:8443"},  // the scheme ignores case
      {"Http://10.0.0.1:8443/", "https://10.0.0.1:8443"},
      {"HTTPS://fw.example:8443", "https://fw.example:8443"},
      {"https://fw.example:8443", "https://fw.example:8443"},
      {"https://fw.example:8443//", "https://fw.example:8443/"},  // one slash only
      {"\tfw.example\n", "https://fw.example"},
      {"", "https:/"},  // no host: every request fails
  };
  MemoryPreferences preferences;
  ApiService api(preferences);
  EXPECT_EQ(api.baseUrl, "https://localhost:8443");
  for (const auto& c : cases) {
    api.token = "t";
    api.role = "admin";
    api.user = "anna";
    api.trustedFingerprints["a:1"] = "f";
    api.setBaseUrl(c.entered);
    EXPECT_EQ(api.baseUrl, c.stored) << "entered: '" << c.entered << "'";
    EXPECT_EQ(api.token, std::nullopt);
    EXPECT_EQ(api.role, "admin");
    EXPECT_EQ(api.user, "anna");
    EXPECT_EQ(api.trustedFingerprints.size(), 1u);
  }
}

TEST(ApiServiceBaseUrl, AnAddressWithoutHostOrWithoutTlsFailsEveryRequest) {
  MemoryPreferences preferences;
  ApiService api(preferences);
  struct Case {
    const char* baseUrl;
    bool viaSetBaseUrl;
  } cases[] = {{"", true}, {"http://127.0.0.1:8443", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseUrl);
    if (c.viaSetBaseUrl) {
      api.setBaseUrl(c.baseUrl);  // "https:/", which must not reach a host named "api"
    } else {
      api.baseUrl = c.baseUrl;  // a plain address set by hand is never used
    }
    api.token = "secret";
    EXPECT_EQ(blockOn(api.getSystemStatus()), std::nullopt);
    EXPECT_EQ(blockOn(api.confirmConfig()), false);
    EXPECT_EQ(blockOn(api.applyConfig()), "Fel: Ogiltig adress: " + api.baseUrl);
  }
}

// --- Conventions --------------------------------------------------------------------

TEST_F(ApiServiceTest, AuthorizationIsSentExactlyWhileATokenIsHeld) {
  server.on("GET", "/api/v1/system", TestResponse::json({{"hostname", "fw"}}));
  struct Case {
    std::optional<std::string> token;
    std::optional<std::string> authorization;
  } cases[] = {{std::nullopt, std::nullopt}, {"abc.def", "Bearer abc.def"}};
  for (const auto& c : cases) {
    server.clearRequests();
    api.token = c.token;
    ASSERT_TRUE(blockOn(api.getSystemStatus()));
    EXPECT_EQ(onlyRequest().header("Authorization"), c.authorization);
  }
}

// Every operation of this client: its method, path, and whether it carries a body.
TEST_F(ApiServiceTest, OperationsUseTheirMethodPathAndHeaders) {
  ConfigModel document = *ConfigModel::fromJson(json{{"revision", 3}});
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* method;
    const char* path;
    bool body;
  } cases[] = {
      {"getSystemStatus", [&] { (void)blockOn(api.getSystemStatus()); }, "GET", "/api/v1/system",
       false},
      {"getRunningConfig", [&] { (void)blockOn(api.getRunningConfig()); }, "GET",
       "/api/v1/config/running", false},
      {"getCandidateConfig", [&] { (void)blockOn(api.getCandidateConfig()); }, "GET",
       "/api/v1/config/candidate", false},
      {"setCandidateConfig", [&] { (void)blockOn(api.setCandidateConfig(document)); }, "POST",
       "/api/v1/config/candidate", true},
      {"applyConfig", [&] { (void)blockOn(api.applyConfig()); }, "POST", "/api/v1/config/apply",
       false},
      {"confirmConfig", [&] { (void)blockOn(api.confirmConfig()); }, "POST",
       "/api/v1/config/confirm", false},
      {"rollbackConfig", [&] { (void)blockOn(api.rollbackConfig()); }, "POST",
       "/api/v1/config/rollback", false},
      {"logout", [&] { blockOn(api.logout()); }, "POST", "/api/v1/auth/logout", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    api.token = "tok";
    c.call();
    const RecordedRequest& request = onlyRequest();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    // The charset is named exactly when there is a body; no body at all otherwise.
    EXPECT_EQ(request.header("Content-Type"),
              c.body ? "application/json; charset=utf-8" : "application/json");
    EXPECT_EQ(request.body.empty(), !c.body);
  }
}

TEST_F(ApiServiceTest, QueryValuesArePercentEncoded) {
  server.on("GET", "/api/v1/dns/blocklist-domains", TestResponse::json(json::array()));
  const std::string hostile = "list 1&id=2#x/../ä?";
  int status = blockOn(ApiServiceTestAccess::get(api, "/api/v1/dns/blocklist-domains",
                                                 {{"id", hostile}, {"live", "1"}}));
  EXPECT_EQ(status, 200);
  const RecordedRequest& request = onlyRequest();
  EXPECT_EQ(request.path, "/api/v1/dns/blocklist-domains");
  EXPECT_EQ(request.query, "id=list%201%26id%3D2%23x%2F..%2F%C3%A4%3F&live=1");
}

TEST(UrlQuery, EncodesEverythingButUnreservedCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a+b=c&d", "a%2Bb%3Dc%26d"},
      {"#?/%", "%23%3F%2F%25"},
      {"åäö", "%C3%A5%C3%A4%C3%B6"},
      {"\n\x01\x7f\xff", "%0A%01%7F%FF"},
  };
  for (const auto& [text, encoded] : cases)
    EXPECT_EQ(percentEncode(text), encoded) << text;
  EXPECT_EQ(buildQuery({}), "");
  EXPECT_EQ(buildQuery({{"source", "ids"}, {"limit", "50"}, {"a b", "c&d"}}),
            "source=ids&limit=50&a%20b=c%26d");
}

// --- Failure results by kind ------------------------------------------------------------

struct Outcome {
  const char* name;
  TestResponse response;
  // What applyConfig answers (an action with error text); readers answer none and
  // yes/no actions false for every case of this table.
  std::optional<std::string> applyResult;
};

TEST_F(ApiServiceTest, EveryFailureGivesTheFailureResultOfItsKind) {
  auto fallback = [](int status) {
    return "Applicering misslyckades på brandväggen (HTTP " + std::to_string(status) + ")";
  };
  const Outcome cases[] = {
      {"500 with a body", TestResponse::text("disk full", 500), "disk full"},
      {"500 without a body", TestResponse::empty(500), fallback(500)},
      {"409 without a body", TestResponse::empty(409), fallback(409)},
      {"409 with a body", TestResponse::text("Candidate is invalid\n", 409),
       "Candidate is invalid\n"},
      {"401 is not special", TestResponse::empty(401), fallback(401)},
      {"403 is not special", TestResponse::json({{"error", "forbidden"}}, 403),
       R"({"error":"forbidden"})"},
      {"201 is not success", TestResponse::json(json::object(), 201), "{}"},
      {"a redirect is not followed",
       [] {
         TestResponse r = TestResponse::empty(302);
         r.headers = {{"Location", "/api/v1/elsewhere"}};
         return r;
       }(),
       fallback(302)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* path :
         {"/api/v1/system", "/api/v1/config/running", "/api/v1/config/apply",
          "/api/v1/config/confirm", "/api/v1/config/rollback", "/api/v1/config/candidate"}) {
      server.on("GET", path, c.response);
      server.on("POST", path, c.response);
    }
    server.clearRequests();
    EXPECT_EQ(blockOn(api.getSystemStatus()), std::nullopt);
    EXPECT_EQ(blockOn(api.getRunningConfig()), std::nullopt);
    EXPECT_EQ(blockOn(api.getCandidateConfig()), std::nullopt);
    EXPECT_FALSE(blockOn(api.confirmConfig()));
    EXPECT_FALSE(blockOn(api.rollbackConfig()));
    EXPECT_FALSE(blockOn(api.setCandidateConfig(*ConfigModel::fromJson(json::object()))));
    EXPECT_EQ(blockOn(api.applyConfig()), c.applyResult);
    EXPECT_EQ(server.requests().size(), 7u);  // nothing is retried
  }
}

TEST_F(ApiServiceTest, ARepliedBodyThatIsNotJsonOrOfAnotherShapeFailsTheReaders) {
  const std::pair<const char*, TestResponse> cases[] = {
      {"not JSON", TestResponse::text("<html>ok</html>")},
      {"empty", TestResponse::empty(200)},
      {"truncated JSON", TestResponse::text(R"({"hostname": "fw")")},
      {"an array", TestResponse::json(json::array({1, 2}))},
      {"a text", TestResponse::json("running")},
      {"null", TestResponse::json(nullptr)},
  };
  for (const auto& [name, response] : cases) {
    SCOPED_TRACE(name);
    server.on("GET", "/api/v1/system", response);
    server.on("GET", "/api/v1/config/running", response);
    EXPECT_EQ(blockOn(api.getSystemStatus()), std::nullopt);
    EXPECT_EQ(blockOn(api.getRunningConfig()), std::nullopt);
  }
  // A document with a value of the wrong type is not a document.
  server.on("GET", "/api/v1/config/running", TestResponse::json({{"revision", "seven"}}));
  EXPECT_EQ(blockOn(api.getRunningConfig()), std::nullopt);
}

TEST_F(ApiServiceTest, ADocumentThatCannotBeReadNamesTheMemberAtFault) {
  struct Case {
    const char* name;
    TestResponse response;
    const char* named;  // "" when the reader can name nothing
  };
  const Case cases[] = {
      {"a value of the wrong type", TestResponse::json({{"revision", "seven"}}), "revision"},
      {"an integer beyond 64 bits",
       TestResponse::text(R"({"settings": {"rollback_timeout_sec": 18446744073709551616}})"),
       "rollback_timeout_sec"},
      {"not JSON", TestResponse::text(R"({"revision": )"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/v1/config/candidate", c.response);
    const Fetched<ConfigModel> fetched = blockOn(api.fetchCandidateConfig());
    ASSERT_FALSE(fetched.ok());
    EXPECT_TRUE(fetched.failure.unreadable);
    if (*c.named) {
      EXPECT_NE(fetched.failure.unreadablePart.find(c.named), std::string::npos)
          << fetched.failure.unreadablePart;
    }
  }
  server.on("GET", "/api/v1/config/candidate", TestResponse::text("busy", 503));
  const Fetched<ConfigModel> refused = blockOn(api.fetchCandidateConfig());
  EXPECT_FALSE(refused.failure.unreadable);
  EXPECT_EQ(refused.failure.status, 503);
  EXPECT_EQ(refused.failure.agentText, "busy");
}

TEST_F(ApiServiceTest, ConnectionErrorsGiveTheFailureResultWithTheErrorText) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"refused connection",
       [&] { api.setBaseUrl("127.0.0.1:" + std::to_string(testing::refusedPort())); }},
      {"connection dropped before an answer",
       [&] {
         api.setBaseUrl(server.baseUrl());
         for (const char* path : {"/api/v1/system", "/api/v1/config/apply",
                                  "/api/v1/config/confirm", "/api/v1/config/running"}) {
           server.on("GET", path, TestResponse::dropConnection());
           server.on("POST", path, TestResponse::dropConnection());
         }
       }},
      {"garbage instead of HTTP",
       [&] {
         api.setBaseUrl(server.baseUrl());
         for (const char* path : {"/api/v1/system", "/api/v1/config/apply",
                                  "/api/v1/config/confirm", "/api/v1/config/running"}) {
           server.on("GET", path, TestResponse::rawBytes("NOT HTTP AT ALL\r\n\r\n"));
           server.on("POST", path, TestResponse::rawBytes("NOT HTTP AT ALL\r\n\r\n"));
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(blockOn(api.getSystemStatus()), std::nullopt);
    EXPECT_EQ(blockOn(api.getRunningConfig()), std::nullopt);
    EXPECT_FALSE(blockOn(api.confirmConfig()));
    std::optional<std::string> error = blockOn(api.applyConfig());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("Fel: ", 0), 0u) << *error;
    EXPECT_GT(error->size(), 5u) << "the error's own text follows the prefix";
  }
}

TEST_F(ApiServiceTest, AClosedCallerDropsTheAnswer) {
  server.on("GET", "/api/v1/system", TestResponse::json({{"hostname", "fw"}}));
  bool answered = false;
  {
    Scope view;
    view.spawn([](ApiService& api, bool& answered) -> Task<void> {
      co_await api.getSystemStatus();
      answered = true;
    }(api, answered));
  }  // the view closes while the request is in flight
  testing::drainMainContext();
  EXPECT_FALSE(answered);
  // The client carries on with later requests.
  EXPECT_TRUE(blockOn(api.getSystemStatus()));
}

// --- Login and logout ---------------------------------------------------------------

TEST_F(ApiServiceTest, LoginSendsTheCredentialsWithoutAnOldTokenAndKeepsTheReply) {
  server.on("POST", "/api/v1/auth/login",
            TestResponse::json({{"token", "new-token"}, {"role", "admin"}, {"user", "anna"}}));
  api.token = "old-token";
  EXPECT_TRUE(blockOn(api.login("anna", "sécret \"1\"", true)));
  const RecordedRequest& request = onlyRequest();
  EXPECT_EQ(request.header("Authorization"), std::nullopt);
  EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(json::parse(request.body),
            (json{{"username", "anna"}, {"password", "sécret \"1\""}, {"remember", true}}));
  EXPECT_EQ(api.token, "new-token");
  EXPECT_EQ(api.role, "admin");
  EXPECT_EQ(api.user, "anna");

  // A member that is missing (or null) stores none.
  server.on("POST", "/api/v1/auth/login", TestResponse::json({{"token", "t2"}, {"role", nullptr}}));
  EXPECT_TRUE(blockOn(api.login("bo", "pw", false)));
  EXPECT_EQ(api.token, "t2");
  EXPECT_EQ(api.role, std::nullopt);
  EXPECT_EQ(api.user, std::nullopt);
}

TEST_F(ApiServiceTest, AFailedLoginKeepsTokenRoleAndUser) {
  const std::pair<const char*, TestResponse> cases[] = {
      {"401", TestResponse::json({{"error", "bad credentials"}}, 401)},
      {"500 without body", TestResponse::empty(500)},
      {"not JSON", TestResponse::text("welcome")},
      {"an array", TestResponse::json(json::array())},
      {"a token that is not a text", TestResponse::json({{"token", 42}, {"role", "viewer"}})},
      {"dropped connection", TestResponse::dropConnection()},
  };
  for (const auto& [name, response] : cases) {
    SCOPED_TRACE(name);
    api.token = std::nullopt;  // the login view sets the address first, which drops it
    api.role = "admin";
    api.user = "anna";
    server.on("POST", "/api/v1/auth/login", response);
    EXPECT_FALSE(blockOn(api.login("anna", "wrong", false)));
    EXPECT_EQ(api.token, std::nullopt);
    EXPECT_EQ(api.role, "admin");
    EXPECT_EQ(api.user, "anna");
  }
}

TEST_F(ApiServiceTest, LogoutWithoutATokenSendsNothing) {
  api.token.reset();
  blockOn(api.logout());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApiServiceTest, LogoutGivesUpAfterFiveSeconds) {
  server.on("POST", "/api/v1/auth/logout", TestResponse::hang());
  api.token = "tok";
  bool done = false;
  Scope scope;
  scope.spawn([](ApiService& api, bool& done) -> Task<void> {
    co_await api.logout();
    done = true;
  }(api, done));
  ASSERT_TRUE(testing::runUntil([&] { return server.requests().size() == 1; }));
  timers.advance(Millis(4999));
  testing::drainMainContext();
  EXPECT_FALSE(done);
  timers.advance(Millis(1));
  ASSERT_TRUE(testing::runUntil([&] { return done; }));
  EXPECT_EQ(api.token, "tok");  // logout itself changes nothing; the caller does
}

TEST_F(ApiServiceTest, StatusReadWithATimeLimitGivesNoneWhenTheAgentIsSilent) {
  server.on("GET", "/api/v1/system", TestResponse::hang());
  std::optional<std::optional<json>> result;
  Scope scope;
  scope.spawn([](ApiService& api, std::optional<std::optional<json>>& result) -> Task<void> {
    result = co_await api.getSystemStatus(Millis(6000));
  }(api, result));
  ASSERT_TRUE(testing::runUntil([&] { return server.requests().size() == 1; }));
  timers.advance(Millis(6000));
  ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, std::nullopt);
}

// --- Status and configuration ---------------------------------------------------------

TEST_F(ApiServiceTest, StatusAndDocumentsAreReadFromTheReply) {
  const json status = {{"hostname", "fw1"}, {"cpu_percent", 12.5}, {"degraded_backends", {"ids"}}};
  server.on("GET", "/api/v1/system", TestResponse::json(status));
  server.on("GET", "/api/v1/config/running",
            TestResponse::json({{"revision", 7}, {"settings", {{"rollback_timeout_sec", 45}}}}));
  server.on("GET", "/api/v1/config/candidate", TestResponse::json({{"revision", 8}}));
  EXPECT_EQ(blockOn(api.getSystemStatus()), status);
  auto running = blockOn(api.getRunningConfig());
  ASSERT_TRUE(running);
  EXPECT_EQ(running->revision, 7);
  EXPECT_EQ(running->settings->rollbackTimeoutSec, 45);
  auto candidate = blockOn(api.getCandidateConfig());
  ASSERT_TRUE(candidate);
  EXPECT_EQ(candidate->revision, 8);
}

TEST_F(ApiServiceTest, TheCandidateIsSentAsTheDocumentsJsonText) {
  server.on("POST", "/api/v1/config/candidate", TestResponse::json({{"ok", true}}));
  ConfigModel document =
      *ConfigModel::fromJson(json{{"revision", 4}, {"settings", {{"rollback_timeout_sec", 90}}}});
  EXPECT_TRUE(blockOn(api.setCandidateConfig(document)));
  EXPECT_EQ(onlyRequest().body, document.toJsonText());
}

TEST_F(ApiServiceTest, ActionsSucceedOnStatus200Only) {
  for (const char* path :
       {"/api/v1/config/apply", "/api/v1/config/confirm", "/api/v1/config/rollback"}) {
    server.on("POST", path, TestResponse::text("whatever the agent says"));
  }
  EXPECT_EQ(blockOn(api.applyConfig()), std::nullopt);
  EXPECT_TRUE(blockOn(api.confirmConfig()));
  EXPECT_TRUE(blockOn(api.rollbackConfig()));
}

// --- Hostile answers --------------------------------------------------------------------

// An operation started now whose result is read later, while the test drives the timers.
template <class T>
struct Started {
  explicit Started(Task<T> task) {
    scope.spawn([](Task<T> task, std::optional<T>& result) -> Task<void> {
      T value = co_await task;
      result.emplace(std::move(value));
    }(std::move(task), result));
  }
  std::optional<T> result;
  Scope scope;
};

std::string nestedArrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += R"({"a":)";
  text += "1";
  text.append(static_cast<std::size_t>(depth), '}');
  return text;
}

// A chunked answer without a length, in pieces of 100 bytes.
std::string chunkedAnswer(const std::string& body) {
  std::string raw =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += 100) {
    const std::string piece = body.substr(at, 100);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    raw += size + piece + "\r\n";
  }
  return raw + "0\r\n\r\n";
}

TEST_F(ApiServiceTest, AnAnswerNestedTooDeeplyFailsItsOperation) {
  const std::pair<const char*, std::string> cases[] = {
      {"arrays 100000 deep", nestedArrays(100000)},
      {"objects 100000 deep", nestedObjects(100000)},
      {"one level past the limit", R"({"hostname":)" + nestedArrays(json_read::kMaxDepth) + "}"},
  };
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    for (const char* path :
         {"/api/v1/system", "/api/v1/config/running", "/api/v1/diagnostics/network-health"}) {
      server.on("GET", path, TestResponse::text(body));
    }
    server.on("POST", "/api/v1/diagnostics/ping", TestResponse::text(body));
    EXPECT_EQ(blockOn(api.getSystemStatus()), std::nullopt);
    EXPECT_EQ(blockOn(api.getRunningConfig()), std::nullopt);
    EXPECT_EQ(blockOn(api.getNetworkHealth()), NetworkHealthResult{});
    EXPECT_EQ(blockOn(api.ping("fw")), "Fel: oläsbart svar från brandväggen");
  }
  // Nested up to the limit, an answer is read.
  const std::string deepest = R"({"hostname":)" + nestedArrays(json_read::kMaxDepth - 1) + "}";
  server.on("GET", "/api/v1/system", TestResponse::text(deepest));
  EXPECT_EQ(blockOn(api.getSystemStatus()), json::parse(deepest));
}

TEST_F(ApiServiceTest, AnAnswerPastTheSizeLimitFailsItsOperation) {
  ApiServiceTestAccess::setMaxAnswerBytes(api, 1024);
  const std::string filler(1024 - std::string(R"({"hostname":""})").size(), 'x');
  const std::string atLimit = R"({"hostname":")" + filler + R"("})";
  const std::string pastLimit = R"({"hostname":"x)" + filler + R"("})";
  ASSERT_EQ(atLimit.size(), 1024u);
  for (const auto& response :
       {TestResponse::text(atLimit), TestResponse::rawBytes(chunkedAnswer(atLimit))}) {
    server.on("GET", "/api/v1/system", response);
    EXPECT_EQ(blockOn(api.getSystemStatus()), json::parse(atLimit));
  }
  const std::pair<const char*, TestResponse> cases[] = {
      {"with its length announced", TestResponse::text(pastLimit)},
      {"chunked without a length", TestResponse::rawBytes(chunkedAnswer(pastLimit))},
  };
  for (const auto& [name, response] : cases) {
    SCOPED_TRACE(name);
    server.on("GET", "/api/v1/system", response);
    server.on("POST", "/api/v1/config/apply", response);
    EXPECT_EQ(blockOn(api.getSystemStatus()), std::nullopt);
    EXPECT_EQ(blockOn(api.applyConfig()), "Fel: svaret från brandväggen är för stort");
  }
}

TEST_F(ApiServiceTest, AnAnswerThatNeverEndsFailsAtItsOperationsTimeLimit) {
  // The headers and a part of the body, then silence; or no answer at all.
  const std::string partial =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ho";
  server.on("GET", "/api/v1/system", TestResponse::rawThenSilence(partial));
  server.on("POST", "/api/v1/config/apply", TestResponse::hang());
  server.on("POST", "/api/v1/diagnostics/ping", TestResponse::rawThenSilence(partial));
  Started<std::optional<json>> status(api.getSystemStatus());
  Started<std::optional<std::string>> apply(api.applyConfig());
  Started<std::string> ping(api.ping("fw"));
  ASSERT_TRUE(testing::runUntil([&] { return server.requests().size() == 3; }));
  testing::drainMainContext();
  timers.advance(ApiService::kAnswerLimit - Millis(1));
  testing::drainMainContext();
  EXPECT_FALSE(status.result || apply.result || ping.result);

  timers.advance(Millis(1));
  ASSERT_TRUE(testing::runUntil([&] { return status.result && apply.result; }));
  EXPECT_EQ(*status.result, std::nullopt);
  EXPECT_EQ(*apply.result, "Fel: Tidsgränsen överskreds");
  // A diagnostics tool waits longer.
  testing::drainMainContext();
  EXPECT_FALSE(ping.result);
  timers.advance(ApiService::kToolLimit - ApiService::kAnswerLimit);
  ASSERT_TRUE(testing::runUntil([&] { return ping.result.has_value(); }));
  EXPECT_EQ(*ping.result, "Fel: Tidsgränsen överskreds");
}

// A slow link: the answer arrives in pieces, each within the limit but all together far
// past it. The exchange lives as long as pieces keep coming, and tells how far it got.
TEST_F(ApiServiceTest, AnAnswerThatKeepsArrivingIsNeverCutShort) {
  const std::string body = R"({"hostname":"fw","version":"2.1.0","uptime":"3 days"})";
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  server.on("GET", "/api/v1/system", TestResponse::rawThenSilence(head + body.substr(0, 10)));
  std::vector<TransferProgress> told;
  api.onTransferProgress = [&](const TransferProgress& progress) { told.push_back(progress); };
  Started<std::optional<json>> status(api.getSystemStatus());
  ASSERT_TRUE(testing::runUntil([&] { return !told.empty() && told.back().received == 10; }));
  for (std::size_t at = 10; at < body.size(); at += 10) {
    timers.advance(ApiService::kAnswerLimit - Millis(1));  // each pause just within
    ASSERT_TRUE(server.writeOnSilentConnection(body.substr(at, 10)));
    const std::size_t expected = std::min(at + 10, body.size());
    ASSERT_TRUE(testing::runUntil([&] { return told.back().received == expected; })) << at;
  }
  ASSERT_TRUE(testing::runUntil([&] { return status.result.has_value(); }));
  EXPECT_EQ(*status.result, json::parse(body));
  EXPECT_EQ(told.front(), (TransferProgress{0, body.size()}));
  EXPECT_EQ(told.back(), (TransferProgress{body.size(), body.size()}));
}

// An operation that nobody waits for on screen tells nothing of its answer's pieces.
TEST_F(ApiServiceTest, OnlyTheAnswersTheUserWaitsForTellTheirProgress) {
  server.on("GET", "/api/v1/system", TestResponse::text(R"({"hostname":"fw"})"));
  server.on("GET", "/api/v1/services/status", TestResponse::text("[]"));
  int told = 0;
  api.onTransferProgress = [&](const TransferProgress&) { ++told; };
  blockOn(api.getServicesStatus());
  EXPECT_EQ(told, 0);
  blockOn(api.getSystemStatus());
  EXPECT_GT(told, 0);
}

}  // namespace
}  // namespace velmora
