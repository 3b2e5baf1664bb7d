// Connections as hostile or careless clients use them: kept open between requests,
// opened in bursts, left half-way through a handshake or a request, and requests whose
// announced length is a lie.
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "https_fixture.h"
#include "tests/support/run_loop.h"

namespace velmora::agent::test {
namespace {

using ConnectionsTest = HttpsTest;

std::string getRequest(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The resident size of this process in MiB.
long residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
}

TEST_F(ConnectionsTest, ConnectionsStayOpenForTheNextRequestUntilIdle) {
  serve(ServerOptions{}.maxBodyBytes, ServerOptions{}.handshakeTimeout,
        std::chrono::milliseconds(50));
  RawTlsClient raw(server->port());
  ASSERT_TRUE(raw.ready());
  for (int i = 0; i < 3; ++i) {
    raw.send(getRequest("/api/v1/version"));
    EXPECT_EQ(raw.answer(), 200) << "request " << i << " on the same connection";
  }
  EXPECT_EQ(server->connectionCounts().open, 1u);
  // It ends by the idle time-out.
  EXPECT_TRUE(raw.closedByAgent());
  EXPECT_TRUE(velmora::testing::runUntil([&] { return server->openConnections() == 0; }));
}

// A connection that ends between requests, by its client or by the idle time-out, is
// freed whole: nothing of it stays with libsoup.
TEST_F(ConnectionsTest, ConnectionsThatEndBetweenRequestsAreFreed) {
  serve(ServerOptions{}.maxBodyBytes, ServerOptions{}.handshakeTimeout,
        std::chrono::milliseconds(100));
  {
    std::vector<std::unique_ptr<RawTlsClient>> clients;
    for (int i = 0; i < 20; ++i) {
      clients.push_back(std::make_unique<RawTlsClient>(server->port()));
      clients.back()->send(getRequest("/api/v1/version"));
      EXPECT_EQ(clients.back()->answer(), 200);
    }
    // Half go away themselves, half are closed by the agent.
    clients.resize(10);
    for (auto& c : clients)
      EXPECT_TRUE(c->closedByAgent());
  }
  EXPECT_TRUE(velmora::testing::runUntil([&] { return server->connectionCounts().held == 0; }));
}

// The idle time-out runs until a request has been read whole: a client that never ends
// its request's head does not keep its connection.
TEST_F(ConnectionsTest, ARequestNeverFinishedIsClosedAfterTheIdleTimeOut) {
  serve(ServerOptions{}.maxBodyBytes, ServerOptions{}.handshakeTimeout,
        std::chrono::milliseconds(50));
  RawTlsClient raw(server->port());
  ASSERT_TRUE(raw.ready());
  raw.send("GET /api/v1/version HTTP/1.1\r\nHo");
  EXPECT_TRUE(raw.closedByAgent());
}

TEST_F(ConnectionsTest, BodyLengthsAreJudgedOnceTheHeadIsRead) {
  serve(1024);
  struct Case {
    const char* name;
    std::string head;  // after the request line; no body is ever sent
    int status;
  };
  const Case cases[] = {
      {"two lengths that differ", "Content-Length: 5\r\nContent-Length: 6\r\n", 400},
      {"a negative length", "Content-Length: -1\r\n", 400},
      {"a list of lengths", "Content-Length: 5, 6\r\n", 400},
      {"not a number", "Content-Length: five\r\n", 400},
      {"a length and a chunked body", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", 400},
      {"over the limit", "Content-Length: 1025\r\n", 413},
      {"far over the limit", "Content-Length: 99999999999999\r\n", 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawTlsClient raw(server->port());
    ASSERT_TRUE(raw.ready());
    raw.send("POST /api/v1/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.head + "\r\n");
    EXPECT_EQ(raw.answer(), c.status);
    EXPECT_TRUE(raw.closedByAgent());
    ASSERT_FALSE(requestLog.empty());
    EXPECT_EQ(requestLog.back(), "POST /api/v1/auth/logout " + std::to_string(c.status));
  }
  // The same length twice is a length; the request reaches its route.
  RawTlsClient raw(server->port());
  raw.send(
      "POST /api/v1/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n"
      "Content-Length: 2\r\n\r\n{}");
  EXPECT_EQ(raw.answer(), 401);
}

TEST_F(ConnectionsTest, ABurstOfConnectsIsQueuedNotReset) {
  // The agent's loop does not run meanwhile: every connection waits in the listening
  // queue, which the system completes without the agent.
  std::vector<int> sockets;
  for (int i = 0; i < 100; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server->port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    sockets.push_back(fd);
  }
  int connected = 0;
  for (int fd : sockets) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, 0) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
        error == 0) {
      ++connected;
    }
  }
  EXPECT_EQ(connected, 100);
  for (int fd : sockets)
    ::close(fd);
  EXPECT_EQ(client->send("GET", "/api/v1/version").status, 200);
}

// A client that sends one byte and stops would hold a worker thread in its handshake: a
// few handshakes run at a time, the newest waiting first, and one running too long makes
// room, so a new client is served however many such connections there are.
TEST_F(ConnectionsTest, HandshakesLeftHalfWayDoNotHoldUpANewClient) {
  ConnectionLimits limits;
  limits.handshakes = 4;
  serve(ServerOptions{}.maxBodyBytes, ServerOptions{}.handshakeTimeout, ServerOptions{}.idleTimeout,
        limits);
  std::vector<int> stalled;
  for (int i = 0; i < 100; ++i)
    stalled.push_back(connectRaw(server->port(), std::string("\x16", 1)));
  // Until the agent has seen each one's byte.
  ASSERT_TRUE(velmora::testing::runUntil([&] {
    const auto counts = server->connectionCounts();
    const auto closed = std::count_if(stalled.begin(), stalled.end(), closedByPeer);
    return static_cast<std::size_t>(closed) + counts.handshaking + counts.queued == 100;
  }));
  EXPECT_LE(server->connectionCounts().handshaking, limits.handshakes);
  EXPECT_EQ(freshClient().send("GET", "/api/v1/version").status, 200);
  for (int fd : stalled)
    ::close(fd);
}

TEST_F(ConnectionsTest, HalfOpenConnectionsMakeRoomForNewOnes) {
  ConnectionLimits limits;
  limits.halfOpenPerAddress = 10;
  serve(ServerOptions{}.maxBodyBytes, ServerOptions{}.handshakeTimeout, ServerOptions{}.idleTimeout,
        limits);
  std::vector<int> silent;
  for (std::size_t i = 0; i < 30; ++i) {
    silent.push_back(connectRaw(server->port()));
    if (i < limits.halfOpenPerAddress) {
      ASSERT_TRUE(
          velmora::testing::runUntil([&] { return server->connectionCounts().waiting == i + 1; }));
    } else {
      // The oldest goes first.
      ASSERT_TRUE(velmora::testing::runUntil(
          [&] { return closedByPeer(silent[i - limits.halfOpenPerAddress]); }));
    }
  }
  EXPECT_EQ(server->connectionCounts().waiting, limits.halfOpenPerAddress);
  EXPECT_FALSE(closedByPeer(silent.back()));
  EXPECT_EQ(freshClient().send("GET", "/api/v1/version").status, 200);
  for (int fd : silent)
    ::close(fd);
}

// A server connection carries no certificate store: a hundred connections that end
// their handshake and never send a request cost little memory (the system's store is
// several megabytes each).
TEST_F(ConnectionsTest, OpenConnectionsCostLittleMemory) {
  EXPECT_EQ(client->send("GET", "/api/v1/version").status, 200);
  const long before = residentMiB();
  std::vector<std::unique_ptr<RawTlsClient>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<RawTlsClient>(server->port()));
    ASSERT_TRUE(idle.back()->ready());
  }
  EXPECT_EQ(server->connectionCounts().open, 101u);
  EXPECT_LT(residentMiB() - before, 100) << "MiB for 100 connections";
}

}  // namespace
}  // namespace velmora::agent::test
