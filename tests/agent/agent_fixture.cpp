#include "agent_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

namespace velmora::agent::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-agent-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

AgentOptions AgentTest::options() {
  AgentOptions o;
  o.stateDir = dir.path() / "state";
  o.passwordIterations = 1000;
  o.backupKdf = ScryptParams{1u << 10, 8, 1};
  o.seed = 42;  // the simulated network, the same in every run
  o.log = [this](const std::string& line) { logLines.push_back(line); };
  // Password checks in place, so that a login answers at once.
  o.offload = [](std::function<void()> work, std::function<void()> done) {
    work();
    done();
  };
  return o;
}

Response AgentTest::call(const std::string& method, const std::string& path,
                         const std::string& token, const std::string& body) {
  Request r;
  r.method = method;
  r.path = path;
  r.body = body;
  r.headers["content-type"] = "application/json";
  if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
  return agent->handle(std::move(r));
}

Json AgentTest::ok(const Response& r) {
  EXPECT_EQ(r.status, 200) << r.body;
  Json value = Json::parse(r.body, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << r.body;
  return value;
}

std::string AgentTest::login(const std::string& user, const std::string& password, bool remember) {
  Response r = post("/api/v1/auth/login",
                    {{"username", user}, {"password", password}, {"remember", remember}}, "");
  EXPECT_EQ(r.status, 200) << r.body;
  if (r.status != 200) return "";
  return Json::parse(r.body).value("token", "");
}

std::string AgentTest::addUser(const std::string& adminToken, const std::string& name,
                               const std::string& role, const std::string& password) {
  ok(post("/api/v1/auth/users/create", {{"username", name}, {"password", password}, {"role", role}},
          adminToken));
  return login(name, password);
}

std::string AgentTest::readState(const std::string& file) const {
  std::ifstream in(dir.path() / "state" / file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace velmora::agent::test
