#pragma once
// The agent's HTTPS server on libsoup: carries each request to Agent::dispatch and logs
// one line per request (method, path, status) - never a body, a query or a header, so no
// password, token or passphrase reaches the log. Connections come through a
// ConnectionGate (connections.h), which times out handshakes and idle connections.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "agent.h"
#include "connections.h"
#include "log_text.h"
#include "tls.h"

typedef struct _GSocket GSocket;
typedef struct _SoupServer SoupServer;

namespace velmora::agent {

struct ServerOptions {
  std::string host = "127.0.0.1";  // an IP address; "localhost" means 127.0.0.1
  std::uint16_t port = 8443;       // 0 picks a free port
  CertificatePem certificate;
  LogSink log = logToStderr;
  std::size_t maxBodyBytes = 16u << 20;
  // A connection whose TLS handshake has not ended this long after it opened is closed,
  // and so is one without a request in progress for the idle time.
  std::chrono::milliseconds handshakeTimeout{10000};
  std::chrono::milliseconds idleTimeout{60000};
  ConnectionLimits limits;
};

class Server {
 public:
  // Listens on the thread-default main context; throws std::runtime_error when it cannot.
  Server(Agent& agent, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const { return port_; }
  // Connections accepted and not yet closed.
  std::size_t openConnections() const;
  ConnectionGate::Counts connectionCounts() const;

 private:
  static void onGotHeaders(void* message, void* self);
  static void onGotChunk(void* message, void* chunk, void* self);
  // Answers `status` with `text` at once and closes the connection, so that nothing more
  // of the request is read.
  void refuse(void* message, int status, const std::string& text);
  static void onRequest(SoupServer* server, void* message, const char* path, void* query,
                        void* self);

  Agent& agent_;
  ServerOptions options_;
  SoupServer* server_ = nullptr;
  std::unique_ptr<ConnectionGate> gate_;
  std::uint16_t port_ = 0;
};

}  // namespace velmora::agent
