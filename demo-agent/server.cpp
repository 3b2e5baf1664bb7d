#include "server.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <libsoup/soup.h>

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

// The announced length of a body from the values of its Content-Length headers: none
// without one; -1 when the announcement is not a length (not digits, two that differ, or
// together with a chunked body).
std::optional<long long> judgeLengths(const std::vector<std::string>& values, bool chunked) {
  if (values.empty()) return std::nullopt;
  if (chunked) return -1;
  long long length = -1;
  for (const std::string& raw : values) {
    std::string value = raw;
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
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

std::optional<long long> announcedLength(SoupMessageHeaders* headers) {
  return judgeLengths(contentLengths(headers),
                      soup_message_headers_get_one(headers, "Transfer-Encoding") != nullptr);
}

// A request's head as the client sent it, when its first bytes hold the whole head.
struct RawHead {
  std::string method;
  std::string path;
  std::vector<std::string> lengths;
  bool chunked = false;
};

std::optional<RawHead> readRawHead(const std::string& bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  RawHead head;
  std::size_t line = bytes.find("\r\n");
  const std::string requestLine = bytes.substr(0, line);
  const std::size_t space = requestLine.find(' ');
  if (space == std::string::npos) return std::nullopt;
  head.method = requestLine.substr(0, space);
  const std::size_t pathEnd = requestLine.find_first_of(" ?", space + 1);
  head.path = requestLine.substr(space + 1, pathEnd == std::string::npos ? std::string::npos
                                                                          : pathEnd - space - 1);
  while (line < end) {
    const std::size_t start = line + 2;
    line = bytes.find("\r\n", start);
    const std::string header = bytes.substr(start, line - start);
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = lower(header.substr(0, colon));
    if (name == "content-length") head.lengths.push_back(header.substr(colon + 1));
    if (name == "transfer-encoding") head.chunked = true;
  }
  return head;
}

std::string refusal(int status, const std::string& text) {
  return "HTTP/1.1 " + std::to_string(status) + " " +
         soup_status_get_phrase(static_cast<guint>(status)) +
         "\r\nConnection: close\r\nCache-Control: "
         "no-store\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(text.size()) + "\r\n\r\n" + text;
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
  // A head whose body length is not a length is refused before libsoup reads it: libsoup
  // would answer it but keep the connection open until the idle time-out.
  gate_->screenRequests([this](const std::string& firstBytes) -> std::string {
    const std::optional<RawHead> head = readRawHead(firstBytes);
    if (!head) return "";
    const std::optional<long long> length = judgeLengths(head->lengths, head->chunked);
    int status = 0;
    std::string text;
    if (length && *length < 0) {
      status = 400;
      text = "The length of the request body is not valid.";
    } else if (length && static_cast<unsigned long long>(*length) > options_.maxBodyBytes) {
      status = 413;
      text = "The request is too large.";
    } else {
      return "";
    }
    options_.log(escapeForLog(head->method) + " " + escapeForLog(head->path) + " " +
                 std::to_string(status));
    return refusal(status, text);
  });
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
                     static_cast<Server*>(self)->gate_->requestEnded(msg);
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

ConnectionGate::Counts Server::connectionCounts() const {
  return gate_->counts();
}

Server::~Server() {
  soup_server_disconnect(server_);
  gate_.reset();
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
  const std::string answer = refusal(status, text);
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
  ConnectionGate* gate = server->gate_.get();
  server->agent_.dispatch(std::move(request), [exchange, line, log, gate](Response r) {
    exchange->replied = true;
    if (r.drop) {
      // Close the connection and take the request from the server: the client sees it drop.
      log(line + " dropped");
      gate->drop(exchange->message);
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
