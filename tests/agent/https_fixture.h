#pragma once
// The agent over real HTTPS on an ephemeral loopback port, driven by the GLib main loop:
// a pinning libsoup client, a TLS client that sends bytes as a test writes them, and plain
// TCP connections.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "agent_fixture.h"
#include "server.h"
#include "tls.h"

namespace velmora::agent::test {

struct Answer {
  int status = 0;
  std::string body;
  std::string error;
};

// A small HTTPS client that trusts exactly one certificate, by its SHA-256 fingerprint.
class PinnedClient {
 public:
  PinnedClient(std::uint16_t port, std::string fingerprint);
  ~PinnedClient();
  PinnedClient(const PinnedClient&) = delete;
  PinnedClient& operator=(const PinnedClient&) = delete;

  Answer send(const char* method, const std::string& path, const std::string& token = "",
              const std::string& body = "");
  // A POST whose body is read from `body` as it is sent, without a length (chunked).
  Answer sendStream(const std::string& path, GInputStream* body);

 private:
  struct Pending;
  Answer exchange(SoupMessage* msg);
  static gboolean accept(SoupMessage*, GTlsCertificate* cert, GTlsCertificateFlags, gpointer self);

  std::string base_;
  std::string pin_;
  SoupSession* session_;
};

// A TLS connection to the agent that sends exactly the bytes a test gives it, and reads
// what comes back; each step runs the main loop until it is done. It trusts any
// certificate and carries no certificate store.
class RawTlsClient {
 public:
  // Connects and ends the handshake (a test failure when it cannot).
  explicit RawTlsClient(std::uint16_t port);
  ~RawTlsClient();
  RawTlsClient(const RawTlsClient&) = delete;
  RawTlsClient& operator=(const RawTlsClient&) = delete;

  bool ready() const { return tls_ != nullptr; }
  void send(const std::string& bytes);
  // One whole answer (head, and the body its Content-Length announces); its status, 0 when
  // the connection ended first.
  int answer();
  // True once the agent has closed the connection (reads until then).
  bool closedByAgent();

 private:
  // Reads once; false at the end of the connection.
  bool readSome();

  GSocketConnection* tcp_ = nullptr;
  GIOStream* tls_ = nullptr;
  std::string received_;
  bool ended_ = false;
};

// A plain TCP connection to the agent's port that sends `bytes` (nothing when empty).
int connectRaw(std::uint16_t port, const std::string& bytes = "");
// True once the peer has closed the connection.
bool closedByPeer(int fd);

class HttpsTest : public AgentTest {
 protected:
  HttpsTest() { serve(ServerOptions{}.maxBodyBytes); }

  void serve(std::size_t maxBodyBytes,
             std::chrono::milliseconds handshakeTimeout = ServerOptions{}.handshakeTimeout,
             std::chrono::milliseconds idleTimeout = ServerOptions{}.idleTimeout,
             ConnectionLimits limits = {});
  PinnedClient freshClient() const;

  std::vector<std::string> requestLog;
  CertificatePem certificate;
  std::unique_ptr<Server> server;
  std::unique_ptr<PinnedClient> client;
};

}  // namespace velmora::agent::test
