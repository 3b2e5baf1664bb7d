#pragma once
// A demo agent on a temporary state directory and a hand-driven clock, called through its
// handler layer (no network).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent.h"
#include "clock.h"

namespace velmora::agent::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class AgentTest : public ::testing::Test {
 protected:
  AgentTest() { start(); }

  AgentOptions options();
  void start() { agent = std::make_unique<Agent>(options(), clock); }
  // A second agent object on the same state directory, as after a process restart.
  void restart() {
    agent.reset();
    start();
  }

  Response call(const std::string& method, const std::string& path, const std::string& token = "",
                const std::string& body = "");
  Response post(const std::string& path, const Json& body, const std::string& token) {
    return call("POST", path, token, body.dump());
  }
  Response get(const std::string& path, const std::string& token) {
    return call("GET", path, token);
  }
  // The reply body of a 200 answer as JSON; fails the test on any other status.
  Json ok(const Response& r);
  // Logs in and returns the token; fails the test when the login is refused.
  std::string login(const std::string& user = kFactoryAdminName,
                    const std::string& password = kDefaultAdminPassword, bool remember = false);
  // Creates a user as `adminToken` and logs in as that user.
  std::string addUser(const std::string& adminToken, const std::string& name,
                      const std::string& role, const std::string& password = "viewer-pass-1");
  std::string readState(const std::string& file) const;

  TempDir dir;
  ManualClock clock;
  std::vector<std::string> logLines;
  std::unique_ptr<Agent> agent;
};

}  // namespace velmora::agent::test
