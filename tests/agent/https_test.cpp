// The agent over real HTTPS on an ephemeral loopback port, driven by the GLib main loop.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <nlohmann/json.hpp>

#include "crypto.h"
#include "https_fixture.h"
#include "server.h"
#include "state_files.h"
#include "tests/support/run_loop.h"
#include "tls.h"

namespace velmora::agent::test {
namespace {

TEST_F(HttpsTest, LoginEditApplyAndConfirmOverHttps) {
  const std::string credentials =
      R"({"username":"master","password":"Copperlanterns5813#","remember":false})";
  Answer login = client->send("POST", "/api/v1/auth/login", "", credentials);
  ASSERT_EQ(login.status, 200) << login.error << login.body;
  std::string token = Json::parse(login.body)["token"];

  EXPECT_EQ(client->send("GET", "/api/v1/config/running").status, 401);
  Answer running = client->send("GET", "/api/v1/config/running", token);
  ASSERT_EQ(running.status, 200);
  Json doc = Json::parse(running.body);
  doc["settings"]["hostname"] = "over-https";
  EXPECT_EQ(client->send("POST", "/api/v1/config/candidate", token, doc.dump()).status, 200);
  EXPECT_EQ(client->send("POST", "/api/v1/config/candidate", token, "[1, 2]").status, 400);
  EXPECT_EQ(client->send("POST", "/api/v1/config/apply", token).status, 200);
  EXPECT_EQ(client->send("POST", "/api/v1/config/confirm", token).status, 200);
  clock.advance(std::chrono::minutes(1));
  Json after = Json::parse(client->send("GET", "/api/v1/config/running", token).body);
  EXPECT_EQ(after["settings"]["hostname"], "over-https");

  // One line per request with method, path and status, and no secret in any of them.
  ASSERT_EQ(requestLog.size(), 8u);
  EXPECT_EQ(requestLog[0], "POST /api/v1/auth/login 200");
  EXPECT_EQ(requestLog[1], "GET /api/v1/config/running 401");
  for (const auto& line : requestLog) {
    EXPECT_EQ(line.find("Copperlanterns"), std::string::npos) << line;
    EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
}

TEST_F(HttpsTest, ABodyOverTheLimitIsRefused) {
  serve(64);
  Answer answer = client->send("POST", "/api/v1/auth/login", "", std::string(65, 'x'));
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(client->send("POST", "/api/v1/auth/login", "", std::string(64, 'x')).status, 400);
  EXPECT_EQ(requestLog.front(), "POST /api/v1/auth/login 413");
}

TEST_F(HttpsTest, InjectedFaultsReachTheClient) {
  const std::string drop = R"({"path":"/api/v1/version","drop":true,"count":1})";
  ASSERT_EQ(client->send("POST", "/_faults", "", drop).status, 200);
  // On a fresh connection: libsoup sends a request once more when a reused one drops.
  auto fresh = [&] {
    return PinnedClient(server->port(), certificateFingerprint(certificate.cert));
  };
  Answer dropped = fresh().send("GET", "/api/v1/version");
  EXPECT_EQ(dropped.status, 0);
  EXPECT_FALSE(dropped.error.empty());
  EXPECT_EQ(client->send("GET", "/api/v1/version").status, 200);  // spent

  // A late answer is dropped too: the client waits, then loses the connection.
  const std::string lateDrop = R"({"path":"/api/v1/version","drop":true,"delay_ms":20,"count":1})";
  ASSERT_EQ(client->send("POST", "/_faults", "", lateDrop).status, 200);
  // The agent's clock is the hand-driven one: move it on whenever the loop is idle.
  guint ticker = g_idle_add(
      [](gpointer c) -> gboolean {
        static_cast<ManualClock*>(c)->advance(Millis(5));
        return G_SOURCE_CONTINUE;
      },
      &clock);
  Answer late = fresh().send("GET", "/api/v1/version");
  g_source_remove(ticker);
  EXPECT_EQ(late.status, 0);
  const std::string notJson = R"({"path":"/api/v1/version","body":"not json","count":1})";
  ASSERT_EQ(client->send("POST", "/_faults", "", notJson).status, 200);
  Answer text = client->send("GET", "/api/v1/version");
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.body, "not json");
  EXPECT_NE(std::find(requestLog.begin(), requestLog.end(), "GET /api/v1/version dropped"),
            requestLog.end());
}

// The sockets of this process that are open: its own connections and the agent's.
int openSockets() {
  int sockets = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind("socket:", 0) == 0) ++sockets;
  }
  return sockets;
}

// A client that connects, asks once and goes away leaves nothing open behind it: the
// agent closes its side once the client has closed.
TEST_F(HttpsTest, ConnectionsThatClientsCloseAreClosedByTheAgent) {
  // The first request may open sockets that stay (the desktop bus, for the proxy
  // settings): counted from after it.
  EXPECT_EQ(client->send("GET", "/api/v1/version").status, 200);
  const int before = openSockets();
  for (int i = 0; i < 10; ++i) {
    PinnedClient once(server->port(), certificateFingerprint(certificate.cert));
    EXPECT_EQ(once.send("GET", "/api/v1/version").status, 200);
  }
  EXPECT_TRUE(velmora::testing::runUntil([&] { return openSockets() <= before; }))
      << openSockets() - before << " sockets left open";
}

TEST_F(HttpsTest, AnotherCertificateIsRefusedByThePinningClient) {
  PinnedClient stranger(server->port(), std::string(64, '0'));
  Answer answer = stranger.send("GET", "/api/v1/version");
  EXPECT_EQ(answer.status, 0);
  EXPECT_FALSE(answer.error.empty());
}

TEST(ServerCertificate, KeptAcrossRestartsUntilRotated) {
  TempDir dir;
  StateFiles files(dir.path());
  std::string first = certificateFingerprint(loadOrCreateServerCertificate(files, false, {}).cert);
  EXPECT_EQ(certificateFingerprint(loadOrCreateServerCertificate(files, false, {}).cert), first);
  std::string rotated = certificateFingerprint(loadOrCreateServerCertificate(files, true, {}).cert);
  EXPECT_NE(rotated, first);
  EXPECT_EQ(certificateFingerprint(loadOrCreateServerCertificate(files, false, {}).cert), rotated);
}

// --- Hostile clients ----------------------------------------------------------------------

TEST_F(HttpsTest, WhatIsLoggedOfAPathCannotForgeALine) {
  EXPECT_EQ(client->send("GET", "/api/v1/x%0aPOST%20/api/v1/auth/login%20200").status, 404);
  EXPECT_EQ(client->send("GET", "/api/v1/%ff%c2%85%5c%1b2J").status, 404);
  ASSERT_EQ(requestLog.size(), 2u);
  EXPECT_EQ(requestLog[0], "GET /api/v1/x\\x0aPOST /api/v1/auth/login 200 404");
  EXPECT_EQ(requestLog[1], "GET /api/v1/\\xff\\xc2\\x85\\\\\\x1b2J 404");
}

TEST(LogText, KeepsPrintableTextAndEscapesTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"/api/v1/system", "/api/v1/system"},
      {"/r\xc3\xa4tt/\xe2\x82\xac", "/r\xc3\xa4tt/\xe2\x82\xac"},  // UTF-8 stays
      {"a\nb\rc\td\x7f", "a\\x0ab\\x0dc\\x09d\\x7f"},
      {"\\x0a", "\\\\x0a"},  // a backslash cannot pass for an escape
      {"\xc3(\xed\xa0\x80\xf8", "\\xc3(\\xed\\xa0\\x80\\xf8"},  // not UTF-8
      {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},                      // line separator
  };
  for (const auto& [text, logged] : cases) {
    EXPECT_EQ(escapeForLog(text), logged);
  }
}

// A body without a length is read only up to the limit: the agent answers 413 and closes
// the connection, and the rest is never read.
TEST_F(HttpsTest, AChunkedBodyIsReadOnlyUpToTheLimit) {
  serve(64 * 1024);
  constexpr std::size_t kSent = 64u << 20;
  GBytes* bytes = g_bytes_new_take(g_malloc0(kSent), kSent);
  GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  Answer answer = client->sendStream("/api/v1/auth/login", body);
  const goffset read = g_seekable_tell(G_SEEKABLE(body));
  g_object_unref(body);
  EXPECT_TRUE(answer.status == 413 || !answer.error.empty()) << answer.status;
  EXPECT_LT(read, static_cast<goffset>(16u << 20)) << "the agent read on past the limit";
  ASSERT_FALSE(requestLog.empty());
  EXPECT_EQ(requestLog.back(), "POST /api/v1/auth/login 413");
  // The agent carries on with other clients.
  PinnedClient other(server->port(), certificateFingerprint(certificate.cert));
  EXPECT_EQ(other.send("GET", "/api/v1/version").status, 200);
}

TEST_F(HttpsTest, SilentAndStalledHandshakesAreClosedAfterTheHandshakeTimeOut) {
  serve(ServerOptions{}.maxBodyBytes, std::chrono::milliseconds(50));
  const int silent = connectRaw(server->port());
  const int stalled =
      connectRaw(server->port(), std::string("\x16\x03\x01", 3));  // a TLS record begun
  EXPECT_TRUE(
      velmora::testing::runUntil([&] { return closedByPeer(silent) && closedByPeer(stalled); }));
  EXPECT_TRUE(velmora::testing::runUntil([&] { return server->openConnections() == 0; }));
  ::close(silent);
  ::close(stalled);
}

TEST_F(HttpsTest, AnIdleConnectionIsClosedAfterTheIdleTimeOut) {
  serve(ServerOptions{}.maxBodyBytes, ServerOptions{}.handshakeTimeout,
        std::chrono::milliseconds(50));
  // libsoup keeps the connection for the next request; the agent closes it.
  EXPECT_EQ(client->send("GET", "/api/v1/version").status, 200);
  EXPECT_TRUE(velmora::testing::runUntil([&] { return server->openConnections() == 0; }));
  // The client opens a new one for its next request.
  EXPECT_EQ(client->send("GET", "/api/v1/version").status, 200);
}

TEST_F(HttpsTest, SilentConnectionsDoNotHoldUpANewClient) {
  std::vector<int> silent;
  // One at a time, so the listening queue never overflows: the agent accepts each.
  for (std::size_t i = 0; i < 100; ++i) {
    silent.push_back(connectRaw(server->port()));
    ASSERT_TRUE(velmora::testing::runUntil([&] { return server->openConnections() == i + 1; }));
  }
  PinnedClient fresh(server->port(), certificateFingerprint(certificate.cert));
  EXPECT_EQ(fresh.send("GET", "/api/v1/version").status, 200);
  // Answered while every silent connection was still open: none had to time out first.
  EXPECT_GE(server->openConnections(), 100u);
  for (int fd : silent)
    ::close(fd);
}

}  // namespace
}  // namespace velmora::agent::test
