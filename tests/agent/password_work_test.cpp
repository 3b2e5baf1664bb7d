// Password hashes and backup keys off the event loop through a bounded queue, and the
// pacing of password guesses: many addresses at one account, everyone at once, and a
// table of counters that is full.
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "auth.h"
#include "backup.h"
#include "crypto.h"
#include "login_guard.h"
#include "tests/support/run_loop.h"
#include "work_queue.h"

namespace velmora::agent::test {
namespace {

TEST(WorkQueue, AFullQueueRefusesAtOnceAndAnswersComeBackOnTheLoop) {
  WorkQueue queue(1, 3);
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  const auto loop = std::this_thread::get_id();
  int done = 0;
  bool workedElsewhere = true;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(queue.submit(
        [&] {
          std::unique_lock lock(mutex);
          opened.wait(lock, [&] { return open; });
          if (std::this_thread::get_id() == loop) workedElsewhere = false;
        },
        [&] {
          EXPECT_EQ(std::this_thread::get_id(), loop);
          ++done;
        }));
  }
  EXPECT_FALSE(queue.submit([] {}, [] {}));
  EXPECT_EQ(queue.load(), 3u);
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  opened.notify_all();
  ASSERT_TRUE(velmora::testing::runUntil([&] { return done == 3; }));
  EXPECT_TRUE(workedElsewhere);
  EXPECT_EQ(queue.load(), 0u);
  EXPECT_TRUE(queue.submit([] {}, [] {}));
}

// The agent with its password work held in `jobs`, as if its threads were busy, and
// answers collected by dispatch.
class PasswordWorkTest : public AgentTest {
 protected:
  void startWith(std::size_t queueCapacity, LoginLimits limits = {}) {
    AgentOptions o = options();
    o.loginLimits = limits;
    o.offload = [this, queueCapacity](std::function<void()> work, std::function<void()> done) {
      if (jobs.size() >= queueCapacity) return false;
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
  // Sends a request; its answer lands in the returned slot when it comes.
  std::shared_ptr<std::optional<Response>> send(const std::string& path, const Json& body,
                                                const std::string& from,
                                                const std::string& token = "") {
    Request r;
    r.method = "POST";
    r.path = path;
    r.body = body.dump();
    r.remoteAddress = from;
    if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
    auto answer = std::make_shared<std::optional<Response>>();
    agent->dispatch(std::move(r), [answer](Response a) { *answer = std::move(a); });
    return answer;
  }
  // Logs in, the password checked as the agent's threads would; the token.
  std::string loginNow(const std::string& user = kFactoryAdminName,
                       const std::string& password = kDefaultAdminPassword) {
    auto answer = send("/api/v1/auth/login", {{"username", user}, {"password", password}}, "");
    runJobs();
    return *answer ? Json::parse(ok(**answer).dump()).value("token", "") : "";
  }
  std::shared_ptr<std::optional<Response>> guess(const std::string& from,
                                                 const std::string& user = "master") {
    return send("/api/v1/auth/login", {{"username", user}, {"password", "a guess"}}, from);
  }

  std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

TEST_F(PasswordWorkTest, LoginsBeyondTheQueueAreTurnedAwayAndNotCounted) {
  startWith(2);
  auto first = guess("203.0.113.1");
  auto second = guess("203.0.113.2");
  auto third = guess("203.0.113.3");
  EXPECT_FALSE(*first);  // waiting for its check
  ASSERT_TRUE(*third);
  EXPECT_EQ((*third)->status, 503);
  EXPECT_EQ((*third)->headers.at("Retry-After"), "1");
  // Meanwhile everything else is answered.
  EXPECT_EQ(call("GET", "/api/v1/version").status, 200);
  runJobs();
  EXPECT_EQ((*first)->status, 401);
  EXPECT_EQ((*second)->status, 401);
  // The turned-away login was no failure: five more lock the name at that address.
  for (int i = 0; i < kLoginAttemptsBeforeLock; ++i) {
    auto answer = guess("203.0.113.3");
    runJobs();
    EXPECT_EQ((*answer)->status, 401) << i;
  }
  EXPECT_EQ((*guess("203.0.113.3"))->status, 429);
}

TEST_F(PasswordWorkTest, AViewersPasswordChangeIsHashedOffTheLoopAndItsFailuresLimited) {
  startWith(kKeyWorkQueue);
  send("/api/v1/auth/users/create",
       {{"username", "reception"}, {"password", "viewer-pass-1"}, {"role", "viewer"}}, "",
       loginNow());
  runJobs();
  const std::string viewer = loginNow("reception", "viewer-pass-1");
  auto changed = send("/api/v1/auth/change-password",
                      {{"current_password", "viewer-pass-1"}, {"new_password", "viewer-pass-2"}},
                      "192.0.2.4", viewer);
  EXPECT_FALSE(*changed) << "checked on the loop";
  runJobs();
  EXPECT_EQ((*changed)->status, 200);

  for (int i = 0; i < kLoginAttemptsBeforeLock; ++i) {
    auto wrong = send("/api/v1/auth/change-password",
                      {{"current_password", "not-it"}, {"new_password", "viewer-pass-3"}},
                      "192.0.2.4", viewer);
    runJobs();
    EXPECT_EQ((*wrong)->status, 403) << i;
  }
  auto locked = send("/api/v1/auth/change-password",
                     {{"current_password", "viewer-pass-2"}, {"new_password", "viewer-pass-3"}},
                     "192.0.2.4", viewer);
  ASSERT_TRUE(*locked);
  EXPECT_EQ((*locked)->status, 429);
  EXPECT_TRUE(jobs.empty());
}

TEST_F(PasswordWorkTest, BackupKeysAreDerivedOffTheLoop) {
  startWith(kKeyWorkQueue);
  const std::string token = loginNow();
  auto made = send("/api/v1/system/backup", {{"passphrase", "correct horse"}}, "", token);
  EXPECT_FALSE(*made);
  runJobs();
  ASSERT_EQ((*made)->status, 200);
  const std::string backup = Json::parse((*made)->body)["backup_b64"];
  auto restored = send("/api/v1/system/restore",
                       {{"backup_b64", backup}, {"passphrase", "correct horse"}}, "", token);
  EXPECT_FALSE(*restored);
  runJobs();
  EXPECT_EQ((*restored)->status, 200);
}

// A backup's header names the work its key takes; a restore takes no more than twice the
// agent's own, and refuses more before any key is derived.
TEST_F(PasswordWorkTest, ABackupAskingTooMuchWorkIsRefusedBeforeAnyKeyIsDerived) {
  startWith(kKeyWorkQueue);
  const std::string token = loginNow();
  struct Case {
    int logN, r, p;
    bool taken;
  };
  const Case cases[] = {{20, 16, 4, false}, {17, 8, 1, false}, {16, 9, 1, false},
                        {16, 8, 3, false},  {9, 8, 1, false},  {16, 8, 2, true}};
  for (const Case& c : cases) {
    Bytes header = {'V', 'L', 'M', 'B', 'A', 'K', '0', '1'};
    header.push_back(static_cast<std::uint8_t>(c.logN));
    header.push_back(static_cast<std::uint8_t>(c.r));
    header.push_back(static_cast<std::uint8_t>(c.p));
    header.resize(header.size() + 16 + 12 + 64, 7);
    auto answer =
        send("/api/v1/system/restore",
             {{"backup_b64", base64Encode(header)}, {"passphrase", "correct horse"}}, "", token);
    if (c.taken) {
      EXPECT_EQ(jobs.size(), 1u) << c.logN;
      jobs.clear();
      continue;
    }
    ASSERT_TRUE(*answer) << c.logN;
    EXPECT_EQ((*answer)->status, 400);
    EXPECT_NE((*answer)->body.find("more work"), std::string::npos) << (*answer)->body;
    EXPECT_TRUE(jobs.empty());
  }
}

// Guesses at one account from many addresses: the first few are checked at once, the
// others take turns, so that 200 guesses from 40 addresses over a minute are mostly
// slowed or refused; the owner, logging in from where they did before, is not held up.
TEST_F(PasswordWorkTest, GuessesAtOneAccountFromManyAddressesArePacedButNotItsOwner) {
  const LoginLimits limits;
  startWith(1000, limits);
  // The owner has logged in from their address before.
  send("/api/v1/auth/login", {{"username", "master"}, {"password", kDefaultAdminPassword}},
       "198.51.100.1");
  runJobs();

  std::vector<std::shared_ptr<std::optional<Response>>> guesses;
  int checkedInTime = 0;
  for (int i = 0; i < 200; ++i) {
    guesses.push_back(guess("203.0.113." + std::to_string(i % 40)));
    runJobs();
    clock.advance(Millis(320));  // 200 guesses in 64 seconds
    runJobs();
    if (i == 100) {
      auto login =
          send("/api/v1/auth/login", {{"username", "master"}, {"password", kDefaultAdminPassword}},
               "198.51.100.1");
      runJobs();
      ASSERT_TRUE(*login);
      EXPECT_EQ((*login)->status, 200) << "the owner";
    }
  }
  for (const auto& g : guesses)
    checkedInTime += *g && (*g)->status == 401;
  const int turns = static_cast<int>(Millis(64000) / limits.accountInterval);
  EXPECT_LE(checkedInTime, limits.accountBurst + turns + 1);
  EXPECT_GE(checkedInTime, limits.accountBurst);
  for (const auto& g : guesses) {
    if (*g && (*g)->status != 401) {
      EXPECT_EQ((*g)->status, 429);
    }
  }
}

// Where the owner holds a session is where they log in from, after a restart too.
TEST_F(PasswordWorkTest, TheOwnerIsNotPacedWhereTheirSessionIsAfterARestart) {
  startWith(1000);
  send("/api/v1/auth/login",
       {{"username", "master"}, {"password", kDefaultAdminPassword}, {"remember", true}},
       "198.51.100.1");
  runJobs();
  startWith(1000);  // the agent restarts
  for (int i = 0; i < 40; ++i) {
    guess("203.0.113." + std::to_string(i));
    runJobs();
  }
  auto elsewhere = send("/api/v1/auth/login",
                        {{"username", "master"}, {"password", kDefaultAdminPassword}}, "192.0.2.1");
  auto owner = send("/api/v1/auth/login",
                    {{"username", "master"}, {"password", kDefaultAdminPassword}}, "198.51.100.1");
  runJobs();
  ASSERT_TRUE(*owner);
  EXPECT_EQ((*owner)->status, 200);
  ASSERT_TRUE(*elsewhere);
  EXPECT_EQ((*elsewhere)->status, 429);
}

// Everyone's failures together are paced too: past the burst, guesses wait their turn.
TEST_F(PasswordWorkTest, FailuresFromEverywhereArePacedTogether) {
  LoginLimits limits;
  limits.globalBurst = 20;
  startWith(1000, limits);
  std::vector<std::shared_ptr<std::optional<Response>>> guesses;
  for (int i = 0; i < 30; ++i) {
    guesses.push_back(guess("203.0.113." + std::to_string(i), "name-" + std::to_string(i)));
  }
  runJobs();
  auto answered = [&] {
    return std::count_if(guesses.begin(), guesses.end(),
                         [](const auto& g) { return g->has_value(); });
  };
  EXPECT_EQ(answered(), 20);
  clock.advance(limits.globalInterval * 10);
  runJobs();
  EXPECT_EQ(answered(), 30);
  for (const auto& g : guesses)
    EXPECT_EQ((*g)->status, 401);
}

// With every counter an active lock, a new address is not refused: its check waits its
// turn with the others that found no room.
TEST_F(PasswordWorkTest, AFullTableOfCountersDelaysInsteadOfRefusing) {
  LoginLimits limits;
  limits.capacity = 40;
  limits.globalBurst = 100000;
  startWith(100000, limits);
  // Locked addresses, until no two more counters fit.
  for (std::size_t address = 0; address + 1 < limits.capacity; ++address) {
    for (int i = 0; i < kLoginAttemptsPerAddress; ++i) {
      const std::string from = "203.0.113." + std::to_string(address);
      auto answer = guess(from, "name-" + from + "-" + std::to_string(i));
      runJobs();
      ASSERT_TRUE(*answer);
      ASSERT_EQ((*answer)->status, 401);
      clock.advance(Millis(1));
    }
  }
  EXPECT_EQ((*guess("203.0.113.0"))->status, 429);
  std::vector<std::shared_ptr<std::optional<Response>>> newcomers;
  for (int i = 0; i < 3; ++i) {
    newcomers.push_back(send("/api/v1/auth/login",
                             {{"username", "master"}, {"password", kDefaultAdminPassword}},
                             "198.51.100." + std::to_string(i)));
    runJobs();
  }
  ASSERT_TRUE(*newcomers[0]);
  EXPECT_EQ((*newcomers[0])->status, 200);
  EXPECT_FALSE(*newcomers[2]) << "waits its turn";
  clock.advance(limits.crowdInterval * 2);
  runJobs();
  for (const auto& n : newcomers) {
    ASSERT_TRUE(*n);
    EXPECT_EQ((*n)->status, 200);
  }
  // The locks stayed.
  EXPECT_EQ((*guess("203.0.113.0"))->status, 429);
}

}  // namespace
}  // namespace velmora::agent::test
