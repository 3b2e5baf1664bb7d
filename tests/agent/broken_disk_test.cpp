// The agent on a state directory that cannot be written (a full disk), and after a crash
// that cut a write short.
#include <csignal>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "agent_fixture.h"
#include "auth.h"
#include "state_files.h"

namespace velmora::agent::test {
namespace {

// While it lives, no file of this process may grow: every write fails as on a full disk
// (the test runs as any user, the superuser included).
class FullDisk {
 public:
  FullDisk() {
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit saved_{};
};

class BrokenDiskTest : public AgentTest {
 protected:
  // Password checks wait in `jobs` until runJobs(), as on the agent's threads: their
  // answers come from the loop, after the handler has returned.
  void deferPasswordChecks() {
    AgentOptions o = options();
    o.offload = [this](std::function<void()> work, std::function<void()> done) {
      jobs.push_back({std::move(work), std::move(done)});
      return true;
    };
    agent.reset();
    agent = std::make_unique<Agent>(o, clock);
  }
  void runJobs() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.erase(jobs.begin());
      job.first();
      job.second();
    }
  }
  std::optional<Response> dispatchLogin() {
    Request r;
    r.method = "POST";
    r.path = "/api/v1/auth/login";
    r.body = Json{{"username", "master"}, {"password", kDefaultAdminPassword}}.dump();
    auto answer = std::make_shared<std::optional<Response>>();
    agent->dispatch(std::move(r), [answer](Response a) { *answer = std::move(a); });
    runJobs();
    return *answer;
  }

  std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

TEST_F(BrokenDiskTest, ALoginThatCannotSaveItsSessionAnswers500AndTheAgentCarriesOn) {
  deferPasswordChecks();
  {
    FullDisk full;
    std::optional<Response> answer = dispatchLogin();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_NE(answer->body.find("session cannot be saved"), std::string::npos) << answer->body;
    EXPECT_EQ(agent->auth().sessionCount(), 0u);  // no session given out
    EXPECT_EQ(call("GET", "/api/v1/version").status, 200);
  }
  std::optional<Response> again = dispatchLogin();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

TEST_F(BrokenDiskTest, ALogoutThatCannotBeSavedLeavesTheSessionAsItWas) {
  const std::string token = login();
  {
    FullDisk full;
    EXPECT_EQ(call("POST", "/api/v1/auth/logout", token).status, 500);
    EXPECT_EQ(get("/api/v1/system", token).status, 200);
  }
  ok(call("POST", "/api/v1/auth/logout", token));
  EXPECT_EQ(get("/api/v1/system", token).status, 401);
  restart();
  EXPECT_EQ(get("/api/v1/system", token).status, 401);
}

TEST_F(BrokenDiskTest, TemporaryFilesOfWritesCutShortAreRemovedAtStart) {
  const auto state = dir.path() / "state";
  auto write = [&](const std::string& name, std::size_t bytes) {
    std::ofstream(state / name) << std::string(bytes, 'x');
  };
  agent.reset();
  const char* leftovers[] = {".config.json.a1B2c3", ".sessions.json.ZZZZZZ", ".tls-key.pem.000000"};
  for (const char* name : leftovers)
    write(name, 1 << 20);
  // Not of the form writes leave, or not a plain file: kept.
  const char* kept[] = {".hidden", "notes.txt", ".config.json.toolong7", "..config.json.abcdef"};
  for (const char* name : kept)
    write(name, 1);
  std::filesystem::create_symlink(dir.path() / "elsewhere", state / ".users.json.qwerty");
  write("../elsewhere", 1);

  start();
  for (const char* name : leftovers) {
    EXPECT_FALSE(std::filesystem::exists(state / name)) << name;
    EXPECT_NE(
        std::find(logLines.begin(), logLines.end(),
                  std::string("state: removed ") + name + ", left by a write that did not end"),
        logLines.end())
        << name;
  }
  for (const char* name : kept)
    EXPECT_TRUE(std::filesystem::exists(state / name)) << name;
  EXPECT_TRUE(std::filesystem::is_symlink(state / ".users.json.qwerty"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "elsewhere"));
  login();  // the state itself is whole
}

}  // namespace
}  // namespace velmora::agent::test
