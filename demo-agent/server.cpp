#include "server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include <libsoup/soup.h>
#include <sys/socket.h>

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
// give end of file) it closes the socket. Data waiting to be read is libsoup's (the next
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
    g_socket_close(socket, nullptr);  // the client has gone, or the connection failed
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

std::string escapeForLog(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A well-formed UTF-8 sequence stays, unless it is a control character (U+0080 to
      // U+009F) or a line or paragraph separator.
      const char* end = nullptr;
      const std::size_t rest = std::min<std::size_t>(4, text.size() - i);
      std::size_t length = 0;
      for (std::size_t n = 2; n <= rest && length == 0; ++n) {
        if (g_utf8_validate(text.data() + i, static_cast<gssize>(n), &end)) length = n;
      }
      const gunichar ch = length ? g_utf8_get_char(text.data() + i) : 0;
      if (length == 0 || (ch >= 0x80 && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029) {
        escape(c);
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
    }
  }
  return out;
}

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
                                           options_.idleTimeout);
  g_object_unref(cert);
  // Refuse a body that is too large: an announced one before it is read, one without a
  // length once it passes the limit.
  g_signal_connect(server_, "request-started",
                   G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer self) {
                     static_cast<Server*>(self)->gate_->requestStarted(msg);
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
    gate_.reset();
    g_object_unref(server_);
    throw std::runtime_error("not an IP address: " + options_.host);
  }
  GSocketAddress* socketAddress = g_inet_socket_address_new(address, options_.port);
  g_object_unref(address);
  try {
    port_ = gate_->listen(socketAddress);
  } catch (const std::runtime_error& e) {
    g_object_unref(socketAddress);
    gate_.reset();
    g_object_unref(server_);
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port) + ": " + e.what());
  }
  g_object_unref(socketAddress);
}

std::size_t Server::openConnections() const {
  return gate_->openConnections();
}

Server::~Server() {
  soup_server_disconnect(server_);
  gate_.reset();
  g_object_unref(server_);
}

void Server::onGotHeaders(void* message, void* self) {
  auto* server = static_cast<Server*>(self);
  auto* msg = static_cast<SoupServerMessage*>(message);
  goffset length =
      soup_message_headers_get_content_length(soup_server_message_get_request_headers(msg));
  if (length > static_cast<goffset>(server->options_.maxBodyBytes)) {
    sendResponse(msg, Response::text(413, "The request is too large."));
    const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
    server->options_.log(escapeForLog(soup_server_message_get_method(msg)) + " " +
                         escapeForLog(path ? path : "/") + " 413");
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
  if (*read > server->options_.maxBodyBytes) server->refuseTooLarge(message);
}

void Server::refuseTooLarge(void* message) {
  auto* msg = static_cast<SoupServerMessage*>(message);
  const std::string text = "The request is too large.";
  const std::string answer =
      "HTTP/1.1 413 Request Entity Too Large\r\nConnection: close\r\nCache-Control: "
      "no-store\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
      std::to_string(text.size()) + "\r\n\r\n" + text;
  const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
  options_.log(escapeForLog(soup_server_message_get_method(msg)) + " " +
               escapeForLog(path ? path : "/") + " 413");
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
