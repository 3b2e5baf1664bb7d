#include "server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <libsoup/soup.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "connections.h"

namespace velmora::agent {

namespace {
struct Exchange {
  SoupServerMessage* message;
  bool replied = false;
  bool paused = false;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// libsoup 3.2 reads the end of a connection that the client closed after a finished
// exchange, but never closes its own side: the socket stays in CLOSE-WAIT, a descriptor
// for every connection a client opens and closes, until the agent runs out of them. After
// each exchange a watch waits on the connection; when the client has gone (a read would
// give end of file) the gate closes it. Data waiting to be read is libsoup's (the next
// request, or the close notice of TLS just before the end): the watch looks again once
// libsoup has had its turn, a few times, then once a second, so it never spins on data
// that libsoup leaves waiting.
constexpr const char* kIdleWatchKey = "velmora-idle-watch";
constexpr const char* kIdleStepsKey = "velmora-idle-steps";
constexpr int kQuickLooks = 3;

void watchIdleConnection(GSocket* socket);

void watchIdleConnectionLater(GSocket* socket, guint delayMs) {
  GSource* source = delayMs == 0 ? g_idle_source_new() : g_timeout_source_new(delayMs);
  g_source_set_callback(
      source,
      [](gpointer data) {
        watchIdleConnection(static_cast<GSocket*>(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(socket), g_object_unref);
  g_source_attach(source, g_main_context_get_thread_default());
  g_source_unref(source);
}

gboolean onIdleConnection(GSocket* socket, GIOCondition, gpointer) {
  GObject* object = G_OBJECT(socket);
  if (g_socket_is_closed(socket)) {
    g_object_set_data(object, kIdleWatchKey, nullptr);
    return G_SOURCE_REMOVE;
  }
  char byte = 0;
  const ssize_t peeked = ::recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    g_object_set_data(object, kIdleStepsKey, nullptr);
    return G_SOURCE_CONTINUE;  // nothing there after all
  }
  g_object_set_data(object, kIdleWatchKey, nullptr);
  if (peeked <= 0) {
    ConnectionGate::peerGone(socket);  // the client has gone, or the connection failed
    return G_SOURCE_REMOVE;
  }
  const int steps = GPOINTER_TO_INT(g_object_get_data(object, kIdleStepsKey)) + 1;
  g_object_set_data(object, kIdleStepsKey, GINT_TO_POINTER(steps));
  watchIdleConnectionLater(socket, steps <= kQuickLooks ? 0 : 1000);
  return G_SOURCE_REMOVE;
}

void watchIdleConnection(GSocket* socket) {
  if (g_socket_is_closed(socket) || g_object_get_data(G_OBJECT(socket), kIdleWatchKey)) return;
  g_object_set_data(G_OBJECT(socket), kIdleWatchKey, GINT_TO_POINTER(1));
  GSource* source = g_socket_create_source(socket, G_IO_IN, nullptr);
  g_source_set_callback(source, G_SOURCE_FUNC(onIdleConnection), nullptr, nullptr);
  g_source_attach(source, g_main_context_get_thread_default());
  g_source_unref(source);
}

// libsoup reads a further request on a connection only while its server has a listener of
// its own; the gate accepts every connection here, so the server is given one that no
// client can reach: a local socket whose name is removed as soon as it listens.
GSocket* unreachableListener() {
  char dir[] = "/tmp/velmora-agent-XXXXXX";
  if (!g_mkdtemp_full(dir, 0700)) throw std::runtime_error("cannot make a temporary directory");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = std::string(dir) + "/listener";
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool listening = fd >= 0 &&
                         ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         ::listen(fd, 1) == 0;
  const int bindError = errno;
  ::unlink(path.c_str());
  ::rmdir(dir);
  GSocket* socket = listening ? g_socket_new_from_fd(fd, nullptr) : nullptr;
  if (!socket) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(std::string("cannot make the keep-alive listener: ") +
                             std::strerror(bindError));
  }
  return socket;
}

// The values of every Content-Length header of a request.
std::vector<std::string> contentLengths(SoupMessageHeaders* headers) {
  std::vector<std::string> values;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        if (g_ascii_strcasecmp(name, "Content-Length") == 0) {
          static_cast<std::vector<std::string>*>(data)->push_back(value);
        }
      },
      &values);
  return values;
}

// The announced length of a body: none without one; -1 when the announcement is not a
// length (not digits, two that differ, or together with a chunked body).
std::optional<long long> announcedLength(SoupMessageHeaders* headers) {
  const std::vector<std::string> values = contentLengths(headers);
  if (values.empty()) return std::nullopt;
  if (soup_message_headers_get_one(headers, "Transfer-Encoding")) return -1;
  long long length = -1;
  for (const std::string& raw : values) {
    std::string value = raw;
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    value.erase(0, value.find_first_not_of(" \t"));
    if (value.empty() || value.size() > 18 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
      return -1;
    }
    const long long parsed = std::stoll(value);
    if (length >= 0 && parsed != length) return -1;
    length = parsed;
  }
  return length;
}

void sendResponse(SoupServerMessage* msg, const Response& r) {
  soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  for (const auto& [name, value] : r.headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  soup_server_message_set_response(msg, r.contentType.c_str(), SOUP_MEMORY_COPY, r.body.data(),
                                   r.body.size());
}
}  // namespace

Server::Server(Agent& agent, ServerOptions options) : agent_(agent), options_(std::move(options)) {
  if (!g_tls_backend_supports_tls(g_tls_backend_get_default())) {
    throw std::runtime_error("GLib has no TLS support (is glib-networking installed?)");
  }
  std::string pem = options_.certificate.cert + options_.certificate.key;
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
  if (!cert) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot load the certificate: " + text);
  }
  // TLS is the gate's: libsoup gets each connection once its handshake is done.
  server_ = soup_server_new("server-header", "velmora-demo-agent", nullptr);
  gate_ = std::make_unique<ConnectionGate>(server_, cert, options_.handshakeTimeout,
                                           options_.idleTimeout, options_.limits);
  g_object_unref(cert);
  keepAlive_ = unreachableListener();
  GError* listenError = nullptr;
  if (!soup_server_listen_socket(server_, keepAlive_, static_cast<SoupServerListenOptions>(0),
                                 &listenError)) {
    std::string text = listenError->message;
    g_error_free(listenError);
    gate_.reset();
    g_object_unref(keepAlive_);
    g_object_unref(server_);
    throw std::runtime_error("cannot keep connections alive: " + text);
  }
  // Refuse a body that is too large: an announced one before it is read, one without a
  // length once it passes the limit.
  g_signal_connect(server_, "request-started",
                   G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer self) {
                     g_signal_connect(msg, "got-headers", G_CALLBACK(&Server::onGotHeaders), self);
                     g_signal_connect(msg, "got-chunk", G_CALLBACK(&Server::onGotChunk), self);
                   }),
                   this);
  g_signal_connect(server_, "request-finished",
                   G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer self) {
                     ConnectionGate& gate = *static_cast<Server*>(self)->gate_;
                     if (GSocket* socket = gate.socketOf(msg)) {
                       g_object_set_data(G_OBJECT(socket), kIdleStepsKey, nullptr);
                       watchIdleConnection(socket);
                     }
                     gate.requestEnded(msg);
                   }),
                   this);
  g_signal_connect(server_, "request-aborted",
                   G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer self) {
                     static_cast<Server*>(self)->gate_->requestEnded(msg);
                   }),
                   this);
  soup_server_add_handler(server_, nullptr,
                          reinterpret_cast<SoupServerCallback>(&Server::onRequest), this, nullptr);

  std::string host = options_.host == "localhost" ? "127.0.0.1" : options_.host;
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (!address) {
    soup_server_disconnect(server_);
    gate_.reset();
    g_object_unref(keepAlive_);
    g_object_unref(server_);
    throw std::runtime_error("not an IP address: " + options_.host);
  }
  GSocketAddress* socketAddress = g_inet_socket_address_new(address, options_.port);
  g_object_unref(address);
  try {
    port_ = gate_->listen(socketAddress);
  } catch (const std::runtime_error& e) {
    g_object_unref(socketAddress);
    soup_server_disconnect(server_);
    gate_.reset();
    g_object_unref(keepAlive_);
    g_object_unref(server_);
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port) + ": " + e.what());
  }
  g_object_unref(socketAddress);
}

std::size_t Server::openConnections() const {
  return gate_->openConnections();
}

ConnectionGate::Counts Server::connectionCounts() const {
  return gate_->counts();
}

Server::~Server() {
  soup_server_disconnect(server_);
  gate_.reset();
  g_object_unref(keepAlive_);
  g_object_unref(server_);
}

// The announced length is judged as soon as the headers are read: one that is not a
// length answers 400, one over the limit 413, and the body is never read.
void Server::onGotHeaders(void* message, void* self) {
  auto* server = static_cast<Server*>(self);
  auto* msg = static_cast<SoupServerMessage*>(message);
  const std::optional<long long> length =
      announcedLength(soup_server_message_get_request_headers(msg));
  if (length && *length < 0) {
    server->refuse(message, 400, "The length of the request body is not valid.");
  } else if (length && static_cast<unsigned long long>(*length) > server->options_.maxBodyBytes) {
    server->refuse(message, 413, "The request is too large.");
  }
}

// A body without an announced length is counted as it arrives; past the limit the
// request is answered 413 and its connection closed, so the rest is never read.
void Server::onGotChunk(void* message, void* chunk, void* self) {
  auto* server = static_cast<Server*>(self);
  GObject* msg = G_OBJECT(message);
  constexpr const char* kReadKey = "velmora-body-read";
  auto* read = static_cast<std::size_t*>(g_object_get_data(msg, kReadKey));
  if (!read) {
    read = new std::size_t(0);
    g_object_set_data_full(msg, kReadKey, read,
                           [](gpointer p) { delete static_cast<std::size_t*>(p); });
  }
  if (*read > server->options_.maxBodyBytes) return;  // refused already
  *read += g_bytes_get_size(static_cast<GBytes*>(chunk));
  if (*read > server->options_.maxBodyBytes) {
    server->refuse(message, 413, "The request is too large.");
  }
}

void Server::refuse(void* message, int status, const std::string& text) {
  auto* msg = static_cast<SoupServerMessage*>(message);
  const std::string answer =
      "HTTP/1.1 " + std::to_string(status) + " " +
      soup_status_get_phrase(static_cast<guint>(status)) +
      "\r\nConnection: close\r\nCache-Control: "
      "no-store\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
      std::to_string(text.size()) + "\r\n\r\n" + text;
  const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
  options_.log(escapeForLog(soup_server_message_get_method(msg)) + " " +
               escapeForLog(path ? path : "/") + " " + std::to_string(status));
  gate_->refuse(msg, answer);
}

void Server::onRequest(SoupServer*, void* message, const char* path, void* query, void* self) {
  auto* server = static_cast<Server*>(self);
  auto* msg = static_cast<SoupServerMessage*>(message);

  Request request;
  request.method = soup_server_message_get_method(msg);
  request.path = path ? path : "/";
  const char* remote = soup_server_message_get_remote_host(msg);
  request.remoteAddress = remote ? remote : "unknown";
  if (query) {
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, static_cast<GHashTable*>(query));
    while (g_hash_table_iter_next(&it, &key, &value)) {
      request.query[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
    }
  }
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(msg),
      [](const char* name, const char* value, gpointer data) {
        static_cast<Request*>(data)->headers[lower(name)] = value;
      },
      &request);
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  if (body && body->length > 0) {
    if (static_cast<std::size_t>(body->length) > server->options_.maxBodyBytes) {
      sendResponse(msg, Response::text(413, "The request is too large."));
      server->options_.log(escapeForLog(request.method) + " " + escapeForLog(request.path) +
                           " 413");
      return;
    }
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    request.body.assign(data, size);
    g_bytes_unref(bytes);
  }

  // From here the request is in progress: no idle time-out until it has been answered.
  server->gate_->requestStarted(msg);
  auto exchange = std::make_shared<Exchange>(Exchange{msg});
  g_object_ref(msg);
  std::string line = escapeForLog(request.method) + " " + escapeForLog(request.path);
  LogSink log = server->options_.log;
  server->agent_.dispatch(std::move(request), [exchange, line, log](Response r) {
    exchange->replied = true;
    if (r.drop) {
      // Take the connection from the server and close it: the client sees it drop.
      log(line + " dropped");
      GIOStream* stream = soup_server_message_steal_connection(exchange->message);
      if (stream) {
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
      }
      g_object_unref(exchange->message);
      return;
    }
    sendResponse(exchange->message, r);
    log(line + " " + std::to_string(r.status));
    if (exchange->paused) soup_server_message_unpause(exchange->message);
    g_object_unref(exchange->message);
  });
  // An asynchronous route answers later: hold the message until then.
  if (!exchange->replied) {
    soup_server_message_pause(msg);
    exchange->paused = true;
  }
}

}  // namespace velmora::agent
