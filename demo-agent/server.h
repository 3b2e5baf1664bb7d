#pragma once
// The agent's HTTPS server on libsoup: carries each request to Agent::dispatch and logs
// one line per request (method, path, status) - never a body, a query or a header, so no
// password, token or passphrase reaches the log.

#include <cstdint>
#include <string>

#include "agent.h"
#include "tls.h"

typedef struct _SoupServer SoupServer;

namespace velmora::agent {

struct ServerOptions {
  std::string host = "127.0.0.1";  // an IP address; "localhost" means 127.0.0.1
  std::uint16_t port = 8443;       // 0 picks a free port
  CertificatePem certificate;
  LogSink log = logToStderr;
  std::size_t maxBodyBytes = 16u << 20;
};

class Server {
 public:
  // Listens on the thread-default main context; throws std::runtime_error when it cannot.
  Server(Agent& agent, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  static void onGotHeaders(void* message, void* self);
  static void onRequest(SoupServer* server, void* message, const char* path, void* query,
                        void* self);

  Agent& agent_;
  ServerOptions options_;
  SoupServer* server_ = nullptr;
  std::uint16_t port_ = 0;
};

}  // namespace velmora::agent
