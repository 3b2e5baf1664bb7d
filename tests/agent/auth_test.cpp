// Logins, roles, token lifetimes, logout and the user accounts.
#include "auth.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_fixture.h"

namespace velmora::agent::test {
namespace {

using AuthTest = AgentTest;

TEST_F(AuthTest, LoginAnswersTokenRoleAndUser) {
  Json reply = ok(post("/api/v1/auth/login",
                       {{"username", "master"}, {"password", kDefaultAdminPassword}}, ""));
  std::string token = reply.value("token", "");
  EXPECT_EQ(token.size(), 64u);  // 256 bits, hexadecimal
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(reply["role"], "admin");
  EXPECT_EQ(reply["user"], "master");
  EXPECT_NE(login(), token);  // every login is a new session
}

TEST_F(AuthTest, RefusedLogins) {
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"wrong password", R"({"username":"master","password":"Copperlanterns5813"})", 401},
      {"unknown user", R"({"username":"root","password":"Copperlanterns5813#"})", 401},
      {"not JSON", "username=master", 400},
      {"an array", "[]", 400},
      {"password not a text", R"({"username":"master","password":5813})", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("POST", "/api/v1/auth/login", "", c.body).status, c.status) << c.name;
  }
}

TEST_F(AuthTest, RepeatedFailuresLockTheNameForAMinute) {
  Json wrong = {{"username", "master"}, {"password", "guess"}};
  for (int i = 0; i < kLoginAttemptsBeforeLock; ++i) {
    EXPECT_EQ(post("/api/v1/auth/login", wrong, "").status, 401);
  }
  Json right = {{"username", "master"}, {"password", kDefaultAdminPassword}};
  EXPECT_EQ(post("/api/v1/auth/login", right, "").status, 429);
  clock.advance(kLoginLockTime);
  EXPECT_EQ(post("/api/v1/auth/login", right, "").status, 200);
}

TEST_F(AuthTest, AccessByRole) {
  std::string admin = login();
  std::string viewer = addUser(admin, "reception", "viewer");
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int noToken, asViewer;
  };
  const Case cases[] = {
      {"GET", "/api/v1/version", "", 200, 200},
      {"GET", "/api/v1/system", "", 401, 200},
      {"GET", "/api/v1/config/running", "", 401, 200},
      {"GET", "/api/v1/config/candidate", "", 401, 200},
      {"GET", "/api/v1/config/history", "", 401, 200},
      {"GET", "/api/v1/system/timezones", "", 401, 200},
      {"POST", "/api/v1/config/candidate", "{}", 401, 403},
      {"POST", "/api/v1/config/apply", "", 401, 403},
      {"POST", "/api/v1/config/confirm", "", 401, 403},
      {"POST", "/api/v1/config/rollback", "", 401, 403},
      {"GET", "/api/v1/auth/users", "", 401, 403},
      {"POST", "/api/v1/auth/users/create", "{}", 401, 403},
      {"POST", "/api/v1/system/backup", R"({"passphrase":"long enough"})", 401, 403},
      {"POST", "/api/v1/system/factory-reset", R"({"password":"x"})", 401, 403},
      {"POST", "/api/v1/system/update/apply", "", 401, 403},
      {"GET", "/api/v1/notifications", "", 401, 403},
      {"POST", "/api/v1/auth/change-password", R"({"current_password":"wrong-one"})", 401, 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.method, c.path, "", c.body).status, c.noToken) << c.method << " " << c.path;
    EXPECT_EQ(call(c.method, c.path, viewer, c.body).status, c.asViewer)
        << c.method << " " << c.path;
  }
  EXPECT_EQ(get("/api/v1/system", "0123abcd").status, 401);
  EXPECT_EQ(call("DELETE", "/api/v1/system", admin).status, 405);
  EXPECT_EQ(get("/api/v1/nothing-here", admin).status, 404);
}

TEST_F(AuthTest, SessionsLastOneDayOrThirtyWithRemember) {
  std::string day = login();
  std::string month = login("master", kDefaultAdminPassword, true);
  clock.advance(std::chrono::hours(24) - std::chrono::seconds(1));
  EXPECT_EQ(get("/api/v1/system", day).status, 200);
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(get("/api/v1/system", day).status, 401);
  clock.advance(std::chrono::hours(24 * 28));
  EXPECT_EQ(get("/api/v1/system", month).status, 200);
  clock.advance(std::chrono::hours(24));
  EXPECT_EQ(get("/api/v1/system", month).status, 401);
}

TEST_F(AuthTest, LogoutRevokesOnlyItsOwnToken) {
  std::string first = login();
  std::string second = login();
  ok(call("POST", "/api/v1/auth/logout", first));
  EXPECT_EQ(get("/api/v1/system", first).status, 401);
  EXPECT_EQ(get("/api/v1/system", second).status, 200);
}

TEST_F(AuthTest, SecretsAreNeverStoredInTheClear) {
  std::string token = login();
  addUser(token, "auditor", "viewer", "auditor-secret-9");
  for (const char* file : {"users.json", "sessions.json"}) {
    std::string text = readState(file);
    EXPECT_EQ(text.find(kDefaultAdminPassword), std::string::npos) << file;
    EXPECT_EQ(text.find("auditor-secret-9"), std::string::npos) << file;
    EXPECT_EQ(text.find(token), std::string::npos) << file;
  }
  EXPECT_NE(readState("users.json").find("pbkdf2-sha256$1000$"), std::string::npos);
}

TEST_F(AuthTest, UsersAndSessionsSurviveARestart) {
  std::string admin = login("master", kDefaultAdminPassword, true);
  addUser(admin, "reception", "viewer");
  restart();
  EXPECT_EQ(get("/api/v1/system", admin).status, 200);
  login("reception", "viewer-pass-1");
}

TEST_F(AuthTest, CreatingUsers) {
  std::string admin = login();
  std::string viewer = addUser(admin, "reception", "viewer");
  Json users = ok(get("/api/v1/auth/users", admin));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[1]["username"], "reception");
  EXPECT_EQ(users[1]["role"], "viewer");
  EXPECT_FALSE(users[1].contains("password_hash"));

  struct Case {
    const char* name;
    Json body;
    int status;
  };
  const Case cases[] = {
      {"taken name",
       {{"username", "reception"}, {"password", "long-enough"}, {"role", "viewer"}},
       409},
      {"short password", {{"username", "ops"}, {"password", "seven77"}, {"role", "viewer"}}, 400},
      {"unknown role", {{"username", "ops"}, {"password", "long-enough"}, {"role", "root"}}, 400},
      {"blank in name",
       {{"username", "o ps"}, {"password", "long-enough"}, {"role", "admin"}},
       400},
      {"missing role", {{"username", "ops"}, {"password", "long-enough"}}, 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(post("/api/v1/auth/users/create", c.body, admin).status, c.status) << c.name;
  }
}

TEST_F(AuthTest, DeletingAUserEndsTheirSessions) {
  std::string admin = login();
  std::string viewer = addUser(admin, "reception", "viewer");
  std::string id = ok(get("/api/v1/auth/users", admin))[1]["id"];
  std::string ownId = ok(get("/api/v1/auth/users", admin))[0]["id"];
  EXPECT_EQ(post("/api/v1/auth/users/delete", {{"id", ownId}}, admin).status, 409);
  EXPECT_EQ(post("/api/v1/auth/users/delete", {{"id", "u_none"}}, admin).status, 404);
  ok(post("/api/v1/auth/users/delete", {{"id", id}}, admin));
  EXPECT_EQ(get("/api/v1/system", viewer).status, 401);
  EXPECT_EQ(ok(get("/api/v1/auth/users", admin)).size(), 1u);
}

TEST_F(AuthTest, ResettingAPasswordEndsTheUsersSessions) {
  std::string admin = login();
  std::string viewer = addUser(admin, "reception", "viewer");
  std::string id = ok(get("/api/v1/auth/users", admin))[1]["id"];
  EXPECT_EQ(
      post("/api/v1/auth/users/reset-password", {{"id", id}, {"new_password", "short"}}, admin)
          .status,
      400);
  ok(post("/api/v1/auth/users/reset-password", {{"id", id}, {"new_password", "fresh-pass-22"}},
          admin));
  EXPECT_EQ(get("/api/v1/system", viewer).status, 401);
  EXPECT_EQ(
      post("/api/v1/auth/login", {{"username", "reception"}, {"password", "viewer-pass-1"}}, "")
          .status,
      401);
  login("reception", "fresh-pass-22");
}

TEST_F(AuthTest, ChangingOwnPasswordKeepsOnlyTheCurrentSession) {
  std::string current = login();
  std::string other = login();
  Json wrong = {{"current_password", "not-it"}, {"new_password", "brand-new-pass"}};
  EXPECT_EQ(post("/api/v1/auth/change-password", wrong, current).status, 403);
  Json right = {{"current_password", kDefaultAdminPassword}, {"new_password", "brand-new-pass"}};
  ok(post("/api/v1/auth/change-password", right, current));
  EXPECT_EQ(get("/api/v1/system", current).status, 200);
  EXPECT_EQ(get("/api/v1/system", other).status, 401);
  login("master", "brand-new-pass");
}

TEST_F(AuthTest, AViewerMayChangeTheirOwnPassword) {
  std::string viewer = addUser(login(), "reception", "viewer");
  ok(post("/api/v1/auth/change-password",
          {{"current_password", "viewer-pass-1"}, {"new_password", "viewer-pass-2"}}, viewer));
  login("reception", "viewer-pass-2");
}

}  // namespace
}  // namespace velmora::agent::test
