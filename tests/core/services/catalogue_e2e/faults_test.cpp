// The failure results of the agent operations against the demo agent with injected faults:
// one operation of each kind the client distinguishes, and each fault that applies to it —
// a failure status with and without the agent's error body, a body that is not JSON, a
// body of the wrong shape, a dropped connection — and answers that come later than the
// client's own time limit.
#include "faults.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent.h"
#include "tests/core/services/catalogue/catalogue_table.h"
#include "tests/core/services/catalogue_e2e/agent_client.h"

namespace velmora {

// Reaches the request mechanism, to learn the transport's own text for a dropped
// connection.
class ApiServiceTestAccess {
 public:
  static Task<std::string> errorOf(ApiService& api, std::string method, std::string path) {
    ApiService::Request request = method == "GET" ? ApiService::Request::get(std::move(path))
                                                  : ApiService::Request::post(std::move(path));
    Task<ApiService::Reply> exchanging = api.exchange(std::move(request));
    ApiService::Reply reply = co_await exchanging;
    co_return reply.error;
  }
};

namespace e2e {
namespace {

using catalogue::call;
using catalogue::Failures;
using catalogue::kFailureBody;
using catalogue::kFailureStatus;
using catalogue::kMalformedBody;
using catalogue::kUnreadable;
using nlohmann::json;
using std::chrono::milliseconds;

const std::string kUnreadableText = std::string("Fel: ") + kUnreadable;

// Stores the running document as the candidate (the read is not the one under test).
Task<bool> storeRunningAsCandidate(ApiService& api) {
  Task<std::optional<ConfigModel>> reading = api.getRunningConfig();
  std::optional<ConfigModel> running = co_await reading;
  if (!running) co_return false;
  Task<bool> storing = api.setCandidateConfig(*running);
  co_return co_await storing;
}

// ---- One operation of each kind ------------------------------------------------------------

struct FaultRow {
  std::string kind;
  std::string operation;
  catalogue::Call call;
  std::string method;  // the request that the faults hit
  std::string path;
  Failures failures;  // failure status with and without a body, an error, not JSON
  // For operations that read the answer: arrays and objects swapped; numbers and texts.
  std::optional<json> wrongShape = {};
  std::optional<json> wrongTypes = {};
  // For the operation whose 404 means the agent does not offer it.
  std::optional<json> notOffered = {};
};

void PrintTo(const FaultRow& row, std::ostream* os) {
  *os << row.operation;
}

std::vector<FaultRow> faultRows() {
  using catalogue::action;
  using catalogue::actionDoneOnError;
  using catalogue::command;
  using catalogue::listReader;
  using catalogue::objectReader;
  using catalogue::reader;
  using catalogue::yesNo;
  const json noZones = {{"available", json::array()}, {"current", ""}};
  const json noHealth = {{"data", nullptr}, {"unsupported", false}};
  const json noBackup = {{"backup", nullptr}, {"error", "Backup misslyckades"}};
  const json unreadableBackup = {{"backup", nullptr}, {"error", kUnreadableText}};
  const std::string download = "Nedladdning misslyckades";
  const std::string unverified = "Nedladdningen kunde inte verifieras";
  return {
      {"reader of a record", "getIdsRules", call([](ApiService& a) { return a.getIdsRules(); }),
       "GET", "/api/v1/ids/rules", objectReader(), nullptr, nullptr},
      {"reader of an object kept as it is", "updateCheck",
       call([](ApiService& a) { return a.updateCheck(); }), "GET", "/api/v1/system/update/check",
       objectReader(), nullptr},
      {"reader of texts", "generateOpenVPNClient",
       call([](ApiService& a) { return a.generateOpenVPNClient("laptop"); }), "POST",
       "/api/v1/vpn/openvpn/generate-client", objectReader(), nullptr},
      {"reader of a list of records", "getDhcpLeases",
       call([](ApiService& a) { return a.getDhcpLeases(); }), "GET", "/api/v1/dhcp/leases",
       listReader(), json::array(), json::array()},
      {"reader of a list of objects", "getUsers", call([](ApiService& a) { return a.getUsers(); }),
       "GET", "/api/v1/auth/users", listReader(), json::array()},
      {"reader with a failure value of its own", "getTimezones",
       call([](ApiService& a) { return a.getTimezones(); }), "GET", "/api/v1/system/timezones",
       reader(noZones), noZones, noZones},
      {"reader whose 404 means not offered", "getNetworkHealth",
       call([](ApiService& a) { return a.getNetworkHealth(); }), "GET",
       "/api/v1/diagnostics/network-health", reader(noHealth), noHealth, std::nullopt,
       json{{"data", nullptr}, {"unsupported", true}}},
      {"login", "login",
       call([](ApiService& a) { return a.login("master", agent::kDefaultAdminPassword, false); }),
       "POST", "/api/v1/auth/login", reader(false), false, false},
      {"yes/no action", "refreshDNSBlocklist",
       call([](ApiService& a) { return a.refreshDNSBlocklist("dnsbl_1714550400601"); }), "POST",
       "/api/v1/dns/refresh-blocklist", yesNo()},
      {"configuration write", "setCandidateConfig",
       call([](ApiService& a) { return storeRunningAsCandidate(a); }), "POST",
       "/api/v1/config/candidate", yesNo()},
      {"action with error text", "restartService",
       call([](ApiService& a) { return a.restartService("syslog"); }), "POST",
       "/api/v1/services/restart", action("Omstart misslyckades")},
      {"action with an error prefix of its own", "createUser",
       call([](ApiService& a) { return a.createUser("bo", "bo-password-1", "viewer"); }), "POST",
       "/api/v1/auth/users/create",
       action("Misslyckades skapa användare", "Misslyckades skapa användare: ")},
      {"action whose fallback names the status", "applyConfig",
       call([](ApiService& a) { return a.applyConfig(); }), "POST", "/api/v1/config/apply",
       action("Applicering misslyckades på brandväggen (HTTP " + std::to_string(kFailureStatus) +
              ")")},
      {"action with a trimmed answer",
       "restoreConfigFromHistory",
       call([](ApiService& a) { return a.restoreConfigFromHistory("cfg-1-00000000"); }),
       "POST",
       "/api/v1/config/history/restore",
       {"agent says no", "Kunde inte läsa in konfigurationen",
        [](const std::string& e) { return json("Kunde inte nå brandväggen: " + e); }, nullptr}},
      {"rule change",
       "postIdsRuleChange",
       call([](ApiService& a) {
         return a.postIdsRuleChange({{"silence_sid", 2200003}});
       }),
       "POST",
       "/api/v1/ids/rules",
       {"agent says no", "HTTP " + std::to_string(kFailureStatus),
        [](const std::string& e) { return json(e); }, nullptr}},
      {"action after which the appliance restarts", "factoryReset",
       call([](ApiService& a) { return a.factoryReset(agent::kDefaultAdminPassword); }), "POST",
       "/api/v1/system/factory-reset", actionDoneOnError("Fabriksåterställning misslyckades")},
      {"action that reads its answer",
       "updateDownload",
       call([](ApiService& a) { return a.updateDownload(); }),
       "POST",
       "/api/v1/system/update/download",
       {kFailureBody, download,
        [download](const std::string& e) { return json(download + ": " + e); },
        download + ": " + kUnreadable},
       unverified,
       unverified},
      {"action with a result",
       "createBackup",
       call([](ApiService& a) { return a.createBackup("backup-passphrase"); }),
       "POST",
       "/api/v1/system/backup",
       {{{"backup", nullptr}, {"error", kFailureBody}},
        noBackup,
        [](const std::string& e) {
          return json{{"backup", nullptr}, {"error", "Fel: " + e}};
        },
        unreadableBackup},
       unreadableBackup,
       unreadableBackup},
      {"command with output", "arpTable", call([](ApiService& a) { return a.arpTable(); }), "POST",
       "/api/v1/diagnostics/arp", command("arp misslyckades"), kUnreadableText, kUnreadableText},
      {"command that says whether the agent answered", "ping",
       call([](ApiService& a) { return a.ping("192.168.10.20"); }), "POST",
       "/api/v1/diagnostics/ping", catalogue::reachingCommand("Fel: ")},
  };
}

// ---- The faults --------------------------------------------------------------------------------

agent::Fault answering(int status, std::optional<std::string> body) {
  agent::Fault fault;
  fault.status = status;
  fault.body = std::move(body);
  return fault;
}

agent::Fault misshaping(std::string shape) {
  agent::Fault fault;
  fault.shape = std::move(shape);
  return fault;
}

agent::Fault dropping() {
  agent::Fault fault;
  fault.drop = true;
  fault.count = 2;  // the transport sends an idempotent request once more on a new connection
  return fault;
}

struct FaultCase {
  const char* name;
  agent::Fault fault;
  // The row's result, given the transport's text for a dropped connection; none when the
  // fault does not apply to the row.
  std::function<std::optional<json>(const FaultRow&, const std::string& dropped)> expected;
};

std::vector<FaultCase> faultCases() {
  return {
      {"a failure status with the agent's error text", answering(kFailureStatus, kFailureBody),
       [](const FaultRow& row, const std::string&) { return row.failures.statusWithBody; }},
      {"a failure status with an empty body", answering(kFailureStatus, ""),
       [](const FaultRow& row, const std::string&) { return row.failures.statusWithoutBody; }},
      {"404 without a body", answering(404, ""),
       [](const FaultRow& row, const std::string&) { return row.notOffered; }},
      {"a body that is not JSON", answering(0, kMalformedBody),
       [](const FaultRow& row, const std::string&) { return row.failures.malformedBody; }},
      {"arrays and objects swapped", misshaping("wrong"),
       [](const FaultRow& row, const std::string&) { return row.wrongShape; }},
      {"numbers and texts swapped", misshaping("types"),
       [](const FaultRow& row, const std::string&) { return row.wrongTypes; }},
      {"the connection dropped", dropping(),
       [](const FaultRow& row, const std::string& dropped) {
         // The agent took the request and went: for an action after which the appliance
         // restarts, that is how it ends.
         if (row.kind == "action after which the appliance restarts")
           return std::optional<json>(json(nullptr));
         return std::optional<json>(row.failures.refused(dropped));
       }},
  };
}

class FaultTest : public ::testing::TestWithParam<FaultRow>, protected AgentClient {
 protected:
  void inject(agent::Fault fault) {
    fault.path = GetParam().path;
    fault.method = GetParam().method;
    agent.run([&fault](agent::Agent& a) { a.faults().add(fault); });
  }

  // Requests the faults still have in them; removes them all.
  long long removeFaults() {
    long long left = 0;
    agent.run([&left](agent::Agent& a) {
      for (const agent::Fault& fault : a.faults().faults())
        left += fault.count;
      a.faults().clear();
    });
    return left;
  }

  // The transport's text for a connection the agent drops, on this row's request.
  std::string droppedText() {
    inject(dropping());
    std::string text =
        settle(ApiServiceTestAccess::errorOf(api, GetParam().method, GetParam().path));
    removeFaults();
    return text;
  }
};

TEST_P(FaultTest, GivesItsFailureResultForEachFault) {
  const FaultRow& row = GetParam();
  const std::string dropped = droppedText();
  ASSERT_FALSE(dropped.empty());
  for (const FaultCase& c : faultCases()) {
    const std::optional<json> expected = c.expected(row, dropped);
    if (!expected) continue;
    SCOPED_TRACE(c.name);
    agent::Fault fault = c.fault;
    if (!fault.drop) fault.count = 1;
    inject(fault);
    json result = settle(row.call(api));
    EXPECT_LT(removeFaults(), fault.count) << "the fault never hit the request";
    EXPECT_EQ(result, *expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest, ::testing::ValuesIn(faultRows()),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           return info.param.operation;
                         });

TEST(FaultTable, HasOneOperationOfEachKind) {
  std::set<std::string> kinds, operations;
  for (const FaultRow& row : faultRows()) {
    EXPECT_TRUE(kinds.insert(row.kind).second) << row.kind;
    EXPECT_TRUE(operations.insert(row.operation).second) << row.operation;
  }
}

// ---- Answers later than the client's own time limit ---------------------------------------------

struct LateRow {
  std::string name;
  catalogue::Call call;
  std::string method;
  std::string path;
  // The client's own limit; none: it waits as long as the agent takes.
  std::optional<milliseconds> limit;
  std::function<void(json result)> check;
};

void PrintTo(const LateRow& row, std::ostream* os) {
  *os << row.name;
}

// The agent holds the answer for a minute of its own time.
constexpr milliseconds kAgentDelay{60'000};

std::vector<LateRow> lateRows() {
  auto none = [](json result) { EXPECT_EQ(result, nullptr); };
  return {
      // The session check at start gives up after 6 seconds: no status.
      {"getSystemStatusWithALimit",
       call([](ApiService& a) { return a.getSystemStatus(milliseconds(6000)); }), "GET",
       "/api/v1/system", milliseconds(6000), none},
      // Logging out never holds the user up for more than 5 seconds.
      {"logout", [](ApiService& a) { return loggedOut(a); }, "POST", "/api/v1/auth/logout",
       ApiService::kLogoutLimit, none},
      // An ordinary read ends at the client's overall limit for an answer: an empty list.
      {"getDhcpLeases", call([](ApiService& a) { return a.getDhcpLeases(); }), "GET",
       "/api/v1/dhcp/leases", ApiService::kAnswerLimit,
       [](json result) { EXPECT_EQ(result, json::array()) << result; }},
  };
}

class LateAnswerTest : public ::testing::TestWithParam<LateRow>, protected AgentClient {};

TEST_P(LateAnswerTest, EndsAtTheClientsOwnLimitOrWaits) {
  const LateRow& row = GetParam();
  agent::Fault fault;
  fault.path = row.path;
  fault.method = row.method;
  fault.delayMs = kAgentDelay.count();
  fault.count = 1;
  agent.run([&fault](agent::Agent& a) { a.faults().add(fault); });

  const auto armed = agent.timersArmed();
  InFlight<json> inFlight(row.call(api));
  ASSERT_TRUE(testing::runUntil([&] { return agent.timersArmed() > armed; }))
      << "the agent never held the request";
  // Just short of the limit (or for an hour without one) the client still waits.
  timers.advance(row.limit ? *row.limit - milliseconds(1) : milliseconds(3'600'000));
  testing::drainMainContext();
  EXPECT_FALSE(inFlight.finished());
  if (row.limit) {
    timers.advance(milliseconds(1));
  } else {
    agent.advanceClock(kAgentDelay);
  }
  ASSERT_TRUE(testing::runUntil([&] { return inFlight.finished(); }));
  row.check(inFlight.result());
  agent.advanceClock(kAgentDelay);  // the agent answers a request nobody waits for any more
}

INSTANTIATE_TEST_SUITE_P(Operations, LateAnswerTest, ::testing::ValuesIn(lateRows()),
                         [](const ::testing::TestParamInfo<LateRow>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace e2e
}  // namespace velmora
