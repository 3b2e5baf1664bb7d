// Fault injection: each kind of fault on one operation, its count, and the administration
// path that only this machine may use.
#include "faults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"

namespace velmora::agent::test {
namespace {

class FaultsTest : public AgentTest {
 protected:
  FaultsTest() : token(login()) {}
  Response admin(const std::string& method, const Json& body = Json(),
                 const std::string& from = "127.0.0.1") {
    Request r;
    r.method = method;
    r.path = kFaultPath;
    r.remoteAddress = from;
    if (!body.is_null()) r.body = body.dump();
    return agent->handle(std::move(r));
  }
  void inject(const Json& fault) { ok(admin("POST", fault)); }
  std::string token;
};

TEST_F(FaultsTest, EachKindOfFaultOnItsOperation) {
  struct Case {
    Json fault;
    int status;
    std::function<void(const std::string& body)> check;
  };
  const std::string path = "/api/v1/services/status";
  const std::vector<Case> cases = {
      {{{"status", 500}}, 500, [](const std::string& b) { EXPECT_EQ(b, "Injected fault."); }},
      {{{"status", 409}, {"body", "busy"}},
       409,
       [](const std::string& b) { EXPECT_EQ(b, "busy"); }},
      {{{"body", "not json"}},
       200,
       [](const std::string& b) { EXPECT_TRUE(Json::parse(b, nullptr, false).is_discarded()); }},
      {{{"shape", "wrong"}},
       200,
       [](const std::string& b) { EXPECT_TRUE(Json::parse(b).is_object()); }},
      {{{"shape", "types"}},
       200,
       [](const std::string& b) {
         Json v = Json::parse(b);
         ASSERT_TRUE(v.is_array());
         EXPECT_TRUE(v[0]["id"].is_number());
         EXPECT_TRUE(v[0]["configured"].is_string());
       }},
  };
  for (const auto& c : cases) {
    Json fault = c.fault;
    fault["path"] = path;
    fault["count"] = 1;
    inject(fault);
    Response hit = get(path, token);
    EXPECT_EQ(hit.status, c.status) << fault;
    c.check(hit.body);
    EXPECT_TRUE(Json::parse(ok(get(path, token)).dump()).is_array())
        << "spent after one: " << fault;
  }
}

TEST_F(FaultsTest, ADelayAnswersOnTheAgentClock) {
  inject({{"path", "/api/v1/dhcp/*"}, {"method", "get"}, {"delay_ms", 1500}});
  Request r;
  r.method = "GET";
  r.path = "/api/v1/dhcp/leases";
  r.headers["authorization"] = "Bearer " + token;
  std::optional<Response> answer;
  agent->dispatch(r, [&](Response a) { answer = std::move(a); });
  clock.advance(Millis(1499));
  EXPECT_FALSE(answer);
  clock.advance(Millis(1));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(Json::parse(answer->body).is_array());
  EXPECT_EQ(post("/api/v1/dhcp/leases/delete", {{"ip", "10.1.1.1"}}, token).status,
            404);  // POST untouched
}

TEST_F(FaultsTest, ADroppedConnectionAndFaultsInForceUntilRemoved) {
  inject({{"path", "/api/v1/diagnostics/bandwidth"}, {"drop", true}});
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(get("/api/v1/diagnostics/bandwidth", token).drop);
  EXPECT_EQ(ok(admin("GET"))["faults"].size(), 1u);
  ok(admin("DELETE"));
  EXPECT_FALSE(get("/api/v1/diagnostics/bandwidth", token).drop);
  EXPECT_TRUE(ok(admin("GET"))["faults"].empty());
}

TEST_F(FaultsTest, OnlyThisMachineMayAdministerAndSpecsAreChecked) {
  EXPECT_EQ(admin("POST", {{"path", "/api/v1/version"}, {"status", 500}}, "192.0.2.7").status, 404);
  EXPECT_EQ(admin("GET", Json(), "::ffff:10.0.0.1").status, 404);
  EXPECT_EQ(admin("GET", Json(), "::1").status, 200);
  for (const Json& bad :
       {Json{{"status", 500}}, Json{{"path", "/x"}}, Json{{"path", "x"}, {"status", 500}},
        Json{{"path", "/x"}, {"status", 99}}, Json{{"path", "/x"}, {"shape", "odd"}},
        Json{{"path", "/x"}, {"delay_ms", -1}}}) {
    EXPECT_EQ(admin("POST", bad).status, 400) << bad;
  }
  EXPECT_EQ(admin("PUT").status, 405);
}

}  // namespace
}  // namespace velmora::agent::test
