#include "https_fixture.h"

#include <cerrno>
#include <unistd.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "crypto.h"
#include "tests/support/run_loop.h"

namespace velmora::agent::test {

struct PinnedClient::Pending {
  bool done = false;
  GBytes* bytes = nullptr;
  std::string error;
};

PinnedClient::PinnedClient(std::uint16_t port, std::string fingerprint)
    : base_("https://127.0.0.1:" + std::to_string(port)),
      pin_(std::move(fingerprint)),
      session_(soup_session_new()) {}

PinnedClient::~PinnedClient() {
  g_object_unref(session_);
}

Answer PinnedClient::send(const char* method, const std::string& path, const std::string& token,
                          const std::string& body) {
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

Answer PinnedClient::sendStream(const std::string& path, GInputStream* body) {
  SoupMessage* msg = soup_message_new("POST", (base_ + path).c_str());
  soup_message_set_request_body(msg, "application/json", body, -1);
  return exchange(msg);
}

Answer PinnedClient::exchange(SoupMessage* msg) {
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

gboolean PinnedClient::accept(SoupMessage*, GTlsCertificate* cert, GTlsCertificateFlags,
                              gpointer self) {
  GByteArray* der = nullptr;
  g_object_get(cert, "certificate", &der, nullptr);
  std::string fingerprint =
      sha256Hex(std::string_view(reinterpret_cast<const char*>(der->data), der->len));
  g_byte_array_unref(der);
  return fingerprint == static_cast<PinnedClient*>(self)->pin_;
}

// A plain TCP connection to the agent's port that sends `bytes` (nothing when empty).
int connectRaw(std::uint16_t port, const std::string& bytes) {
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

namespace {
// Runs the loop until the asynchronous call that `start` makes has called back; the
// callback's result.
GAsyncResult* await(const std::function<void(GAsyncReadyCallback, gpointer)>& start) {
  GAsyncResult* result = nullptr;
  start([](GObject*, GAsyncResult* r,
           gpointer data) { *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(r)); },
        &result);
  velmora::testing::runUntil([&] { return result != nullptr; });
  return result;
}

int statusOf(const std::string& head) {
  // "HTTP/1.1 200 OK"
  const std::size_t space = head.find(' ');
  if (head.rfind("HTTP/", 0) != 0 || space == std::string::npos) return 0;
  return std::atoi(head.c_str() + space + 1);
}
}  // namespace

RawTlsClient::RawTlsClient(std::uint16_t port) {
  GSocketClient* connector = g_socket_client_new();
  GError* error = nullptr;
  tcp_ = g_socket_client_connect_to_host(connector, "127.0.0.1", port, nullptr, &error);
  g_object_unref(connector);
  if (!tcp_) {
    ADD_FAILURE() << "cannot connect: " << error->message;
    g_error_free(error);
    return;
  }
  // As g_tls_client_connection_new, without a certificate store.
  auto* tls = static_cast<GIOStream*>(g_initable_new(
      g_tls_backend_get_client_connection_type(g_tls_backend_get_default()), nullptr, &error,
      "base-io-stream", tcp_, "database", static_cast<GTlsDatabase*>(nullptr), nullptr));
  if (!tls) {
    ADD_FAILURE() << "no TLS: " << error->message;
    g_error_free(error);
    return;
  }
  g_signal_connect(tls, "accept-certificate",
                   G_CALLBACK(+[](GTlsConnection*, GTlsCertificate*, GTlsCertificateFlags,
                                  gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  GAsyncResult* result = await([&](GAsyncReadyCallback done, gpointer data) {
    g_tls_connection_handshake_async(G_TLS_CONNECTION(tls), G_PRIORITY_DEFAULT, nullptr, done,
                                     data);
  });
  const bool shaken =
      result && g_tls_connection_handshake_finish(G_TLS_CONNECTION(tls), result, &error);
  if (result) g_object_unref(result);
  if (!shaken) {
    ADD_FAILURE() << "handshake failed: " << (error ? error->message : "no answer");
    g_clear_error(&error);
    g_object_unref(tls);
    return;
  }
  tls_ = tls;
}

RawTlsClient::~RawTlsClient() {
  if (tls_) {
    g_io_stream_close(tls_, nullptr, nullptr);
    g_object_unref(tls_);
  }
  if (tcp_) g_object_unref(tcp_);
}

void RawTlsClient::send(const std::string& bytes) {
  if (!tls_) return;
  GAsyncResult* result = await([&](GAsyncReadyCallback done, gpointer data) {
    g_output_stream_write_all_async(g_io_stream_get_output_stream(tls_), bytes.data(), bytes.size(),
                                    G_PRIORITY_DEFAULT, nullptr, done, data);
  });
  if (result) {
    g_output_stream_write_all_finish(g_io_stream_get_output_stream(tls_), result, nullptr, nullptr);
    g_object_unref(result);
  }
}

bool RawTlsClient::readSome() {
  if (!tls_ || ended_) return false;
  char buffer[4096];
  GAsyncResult* result = await([&](GAsyncReadyCallback done, gpointer data) {
    g_input_stream_read_async(g_io_stream_get_input_stream(tls_), buffer, sizeof buffer,
                              G_PRIORITY_DEFAULT, nullptr, done, data);
  });
  const gssize n =
      result ? g_input_stream_read_finish(g_io_stream_get_input_stream(tls_), result, nullptr) : -1;
  if (result) g_object_unref(result);
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  received_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

int RawTlsClient::answer() {
  for (;;) {
    const std::size_t headEnd = received_.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      const std::string head = received_.substr(0, headEnd);
      std::size_t length = 0;
      const std::size_t at = head.find("Content-Length: ");
      if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
      if (received_.size() >= headEnd + 4 + length) {
        received_.erase(0, headEnd + 4 + length);
        return statusOf(head);
      }
    }
    if (!readSome()) return 0;
  }
}

bool RawTlsClient::closedByAgent() {
  while (readSome()) {
  }
  return ended_;
}

void HttpsTest::serve(std::size_t maxBodyBytes, std::chrono::milliseconds handshakeTimeout,
                      std::chrono::milliseconds idleTimeout, ConnectionLimits limits) {
  client.reset();
  server.reset();
  ServerOptions o;
  o.handshakeTimeout = handshakeTimeout;
  o.idleTimeout = idleTimeout;
  o.limits = limits;
  o.port = 0;
  o.certificate = loadOrCreateServerCertificate(agent->files(), false, {"IP:127.0.0.1"});
  certificate = o.certificate;
  o.log = [this](const std::string& line) { requestLog.push_back(line); };
  o.maxBodyBytes = maxBodyBytes;
  server = std::make_unique<Server>(*agent, o);
  client =
      std::make_unique<PinnedClient>(server->port(), certificateFingerprint(o.certificate.cert));
}

PinnedClient HttpsTest::freshClient() const {
  return PinnedClient(server->port(), certificateFingerprint(certificate.cert));
}

}  // namespace velmora::agent::test
