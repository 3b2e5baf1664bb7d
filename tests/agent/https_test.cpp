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

#include "agent_fixture.h"
#include "crypto.h"
#include "server.h"
#include "state_files.h"
#include "tests/support/run_loop.h"
#include "tls.h"

namespace velmora::agent::test {
namespace {

struct Answer {
  int status = 0;
  std::string body;
  std::string error;
};

// A small HTTPS client that trusts exactly one certificate, by its SHA-256 fingerprint.
class PinnedClient {
 public:
  PinnedClient(std::uint16_t port, std::string fingerprint)
      : base_("https://127.0.0.1:" + std::to_string(port)),
        pin_(std::move(fingerprint)),
        session_(soup_session_new()) {}
  ~PinnedClient() { g_object_unref(session_); }

  Answer send(const char* method, const std::string& path, const std::string& token = "",
              const std::string& body = "") {
    SoupMessage* msg = soup_message_new(method, (base_ + path).c_str());
    if (!token.empty()) {
      soup_message_headers_append(soup_message_get_request_headers(msg), "Authorization",
                                  ("Bearer " + token).c_str());
    }
    if (!body.empty()) {
      GBytes* bytes = g_bytes_new(body.data(), body.size());
      soup_message_set_request_body_from_bytes(msg, "application/json; charset=utf-8", bytes);
      g_bytes_unref(bytes);
    }
    return exchange(msg);
  }

  // A POST whose body is read from `body` as it is sent, without a length (chunked).
  Answer sendStream(const std::string& path, GInputStream* body) {
    SoupMessage* msg = soup_message_new("POST", (base_ + path).c_str());
    soup_message_set_request_body(msg, "application/json", body, -1);
    return exchange(msg);
  }

 private:
  Answer exchange(SoupMessage* msg) {
    g_signal_connect(msg, "accept-certificate", G_CALLBACK(&PinnedClient::accept), this);
    Pending pending;
    GCancellable* cancel = g_cancellable_new();
    soup_session_send_and_read_async(
        session_, msg, G_PRIORITY_DEFAULT, cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          GError* error = nullptr;
          p->bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
          if (error) {
            p->error = error->message;
            g_error_free(error);
          }
          p->done = true;
        },
        &pending);
    bool arrived = velmora::testing::runUntil([&] { return pending.done; });
    if (!arrived) {  // end the exchange, so its callback never outlives `pending`
      g_cancellable_cancel(cancel);
      velmora::testing::runUntil([&] { return pending.done; });
    }
    g_object_unref(cancel);
    Answer answer;
    answer.status = static_cast<int>(soup_message_get_status(msg));
    answer.error = arrived ? pending.error : "no answer";
    if (pending.bytes) {
      gsize size = 0;
      auto* data = static_cast<const char*>(g_bytes_get_data(pending.bytes, &size));
      answer.body.assign(data, size);
      g_bytes_unref(pending.bytes);
    }
    g_object_unref(msg);
    return answer;
  }

  struct Pending {
    bool done = false;
    GBytes* bytes = nullptr;
    std::string error;
  };
  static gboolean accept(SoupMessage*, GTlsCertificate* cert, GTlsCertificateFlags, gpointer self) {
    GByteArray* der = nullptr;
    g_object_get(cert, "certificate", &der, nullptr);
    std::string fingerprint =
        sha256Hex(std::string_view(reinterpret_cast<const char*>(der->data), der->len));
    g_byte_array_unref(der);
    return fingerprint == static_cast<PinnedClient*>(self)->pin_;
  }

  std::string base_;
  std::string pin_;
  SoupSession* session_;
};

class HttpsTest : public AgentTest {
 protected:
  HttpsTest() { serve(ServerOptions{}.maxBodyBytes); }

  void serve(std::size_t maxBodyBytes,
             std::chrono::milliseconds handshakeTimeout = ServerOptions{}.handshakeTimeout,
             std::chrono::milliseconds idleTimeout = ServerOptions{}.idleTimeout) {
    client.reset();
    server.reset();
    ServerOptions o;
    o.handshakeTimeout = handshakeTimeout;
    o.idleTimeout = idleTimeout;
    o.port = 0;
    o.certificate = loadOrCreateServerCertificate(agent->files(), false, {"IP:127.0.0.1"});
    certificate = o.certificate;
    o.log = [this](const std::string& line) { requestLog.push_back(line); };
    o.maxBodyBytes = maxBodyBytes;
    server = std::make_unique<Server>(*agent, o);
    client =
        std::make_unique<PinnedClient>(server->port(), certificateFingerprint(o.certificate.cert));
  }

  std::vector<std::string> requestLog;
  CertificatePem certificate;
  std::unique_ptr<Server> server;
  std::unique_ptr<PinnedClient> client;
};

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

// A plain TCP connection to the agent's port that sends `bytes` (nothing when empty).
int connectRaw(std::uint16_t port, const std::string& bytes = "") {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  if (!bytes.empty()) {
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  return fd;
}

// True once the peer has closed the connection.
bool closedByPeer(int fd) {
  char buffer[256];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  }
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
