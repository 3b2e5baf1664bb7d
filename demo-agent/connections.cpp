#include "connections.h"

#include <algorithm>
#include <stdexcept>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "lent_stream.h"

namespace velmora::agent {

namespace {
// Set on the remote address handed to libsoup with the connection, so that a request's
// remote address leads back to its connection.
constexpr const char* kConnectionKey = "velmora-connection";

guint milliseconds(std::chrono::milliseconds d) {
  return static_cast<guint>(d.count() < 0 ? 0 : d.count());
}

std::string addressOf(GSocketConnection* tcp) {
  GSocketAddress* remote = g_socket_connection_get_remote_address(tcp, nullptr);
  if (!remote) return "";
  std::string text;
  if (G_IS_INET_SOCKET_ADDRESS(remote)) {
    gchar* address =
        g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote)));
    text = address;
    g_free(address);
  }
  g_object_unref(remote);
  return text;
}
}  // namespace

struct ConnectionGate::Connection {
  ConnectionGate* gate;  // null once the gate is gone
  GSocketConnection* tcp;
  GSocket* socket;  // tcp's
  GCancellable* cancellable;
  GSocketAddress* remote = nullptr;
  GIOStream* tls = nullptr;  // once the handshake has ended
  GSocketAddress* local = nullptr;
  GSource* nextRequest = nullptr;  // waits for the next request's first bytes
  GSource* firstBytes = nullptr;   // waits for the client's first message
  guint timer = 0;
  bool handshaking = false;
  bool handedOver = false;  // libsoup has been lent the stream for a request
  bool closed = false;      // closing; no longer counted
  bool queued = false;      // waiting for a place among the handshakes
  gint64 handshakeStartedAt = 0;
  int requests = 0;          // in progress
  std::string address = {};  // the client's
  // When it was accepted, its handshake began or its last request ended, whichever came
  // last: the order in which connections make room.
  std::uint64_t tick = 0;
  gint64 openedAt = g_get_monotonic_time();
  // The loop the gate runs on: everything about the connection happens there.
  GMainContext* context = g_main_context_ref_thread_default();
};

ConnectionGate::ConnectionGate(SoupServer* server, GTlsCertificate* certificate,
                               std::chrono::milliseconds handshakeTimeout,
                               std::chrono::milliseconds idleTimeout, ConnectionLimits limits)
    : server_(SOUP_SERVER(g_object_ref(server))),
      certificate_(G_TLS_CERTIFICATE(g_object_ref(certificate))),
      handshakeTimeout_(handshakeTimeout),
      idleTimeout_(idleTimeout),
      limits_(limits) {}

ConnectionGate::~ConnectionGate() {
  if (recheck_) {
    GSource* source =
        g_main_context_find_source_by_id(g_main_context_get_thread_default(), recheck_);
    if (source) g_source_destroy(source);
  }
  queue_.clear();
  if (service_) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  for (Connection* c : std::set<Connection*>(connections_)) {
    c->gate = nullptr;
    stopTimer(c);
    if (c->firstBytes) {
      g_source_destroy(c->firstBytes);
      g_source_unref(c->firstBytes);
      c->firstBytes = nullptr;
    }
    if (c->nextRequest) {
      g_source_destroy(c->nextRequest);
      g_source_unref(c->nextRequest);
      c->nextRequest = nullptr;
    }
    g_cancellable_cancel(c->cancellable);
    // A handshake still running ends with its callback, a stream lent to libsoup with its
    // last reference: each frees the record then.
    if (c->handshaking || c->handedOver) {
      g_socket_shutdown(c->socket, TRUE, TRUE, nullptr);
    } else {
      release(c);
    }
  }
  connections_.clear();
  g_object_unref(certificate_);
  g_object_unref(server_);
}

std::uint16_t ConnectionGate::listen(GSocketAddress* address) {
  service_ = g_socket_service_new();
  // GLib's default of 10 resets connections that a burst of clients opens at once.
  g_socket_listener_set_backlog(G_SOCKET_LISTENER(service_), limits_.backlog);
  GSocketAddress* effective = nullptr;
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &error)) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error(text);
  }
  const auto port =
      static_cast<std::uint16_t>(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective)));
  g_object_unref(effective);
  g_signal_connect(service_, "incoming", G_CALLBACK(&ConnectionGate::onIncoming), this);
  g_socket_service_start(service_);
  return port;
}

int ConnectionGate::onIncoming(GSocketService*, GSocketConnection* tcp, GObject*, void* self) {
  auto* gate = static_cast<ConnectionGate*>(self);
  std::string address = addressOf(tcp);
  if (!gate->makeRoom(address)) {
    g_io_stream_close(G_IO_STREAM(tcp), nullptr, nullptr);
    return TRUE;
  }
  auto* c = new Connection{gate, G_SOCKET_CONNECTION(g_object_ref(tcp)),
                           g_socket_connection_get_socket(tcp), g_cancellable_new()};
  c->address = std::move(address);
  c->tick = ++gate->ticks_;
  gate->connections_.insert(c);
  gate->startTimer(c, gate->handshakeTimeout_);
  c->firstBytes = g_socket_create_source(
      c->socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
  g_source_set_callback(c->firstBytes, G_SOURCE_FUNC(&ConnectionGate::onFirstBytes), c, nullptr);
  g_source_attach(c->firstBytes, g_main_context_get_thread_default());
  return TRUE;
}

int ConnectionGate::onFirstBytes(GSocket*, unsigned, void* connection) {
  auto* c = static_cast<Connection*>(connection);
  g_source_unref(c->firstBytes);
  c->firstBytes = nullptr;
  ConnectionGate* gate = c->gate;
  const auto open = std::chrono::microseconds(g_get_monotonic_time() - c->openedAt);
  gate->startTimer(
      c, std::min(std::chrono::duration_cast<std::chrono::milliseconds>(
                      gate->handshakeTimeout_ - std::chrono::ceil<std::chrono::milliseconds>(open)),
                  gate->limits_.afterFirstBytes));
  c->queued = true;
  gate->queue_.push_back(c);
  gate->runQueue();
  return G_SOURCE_REMOVE;
}

// Starts the handshakes waiting, the newest first, while fewer than the limit run; when
// the limit is reached, the handshake running longest makes room once it has run for
// `evictAfter`, else the queue is looked at again then.
void ConnectionGate::runQueue() {
  while (!queue_.empty()) {
    std::size_t running = 0;
    Connection* longest = nullptr;
    for (Connection* c : connections_) {
      if (!c->handshaking || c->closed) continue;
      ++running;
      if (!longest || c->handshakeStartedAt < longest->handshakeStartedAt) longest = c;
    }
    if (running >= limits_.handshakes) {
      const gint64 due =
          longest->handshakeStartedAt + std::chrono::microseconds(limits_.evictAfter).count();
      if (g_get_monotonic_time() < due) {
        if (recheck_ == 0) {
          const auto wait = (due - g_get_monotonic_time()) / 1000 + 1;
          GSource* source = g_timeout_source_new(static_cast<guint>(std::max<gint64>(wait, 1)));
          g_source_set_callback(
              source,
              [](gpointer gate) {
                static_cast<ConnectionGate*>(gate)->recheck_ = 0;
                static_cast<ConnectionGate*>(gate)->runQueue();
                return G_SOURCE_REMOVE;
              },
              this, nullptr);
          recheck_ = g_source_attach(source, g_main_context_get_thread_default());
          g_source_unref(source);
        }
        return;
      }
      close(longest);
    }
    Connection* next = queue_.back();
    queue_.pop_back();
    next->queued = false;
    startHandshake(next);
  }
}

void ConnectionGate::startHandshake(Connection* c) {
  GError* error = nullptr;
  // As g_tls_server_connection_new, without a certificate store.
  auto* tls = static_cast<GIOStream*>(
      g_initable_new(g_tls_backend_get_server_connection_type(g_tls_backend_get_default()), nullptr,
                     &error, "base-io-stream", c->tcp, "certificate", certificate_, "database",
                     static_cast<GTlsDatabase*>(nullptr), nullptr));
  if (!tls) {
    g_clear_error(&error);
    close(c);
    return;
  }
  c->tick = ++ticks_;
  c->handshakeStartedAt = g_get_monotonic_time();
  c->handshaking = true;
  g_tls_connection_handshake_async(G_TLS_CONNECTION(tls), G_PRIORITY_DEFAULT, c->cancellable,
                                   reinterpret_cast<GAsyncReadyCallback>(
                                       reinterpret_cast<void (*)()>(&ConnectionGate::onHandshake)),
                                   c);
}

void ConnectionGate::onHandshake(GObject* tls, void* result, void* connection) {
  auto* c = static_cast<Connection*>(connection);
  ConnectionGate* gate = c->gate;
  handshakeEnded(tls, result, c);
  if (gate) gate->runQueue();  // a place is free
}

void ConnectionGate::handshakeEnded(GObject* tls, void* result, Connection* c) {
  c->handshaking = false;
  GError* error = nullptr;
  const bool done =
      g_tls_connection_handshake_finish(G_TLS_CONNECTION(tls), G_ASYNC_RESULT(result), &error);
  g_clear_error(&error);
  ConnectionGate* gate = c->gate;
  if (!gate) {
    g_object_unref(tls);
    release(c);
    return;
  }
  if (!done || g_cancellable_is_cancelled(c->cancellable)) {
    g_object_unref(tls);
    gate->close(c);
    return;
  }
  stopTimer(c);
  c->remote = g_socket_connection_get_remote_address(c->tcp, nullptr);
  c->local = g_socket_connection_get_local_address(c->tcp, nullptr);
  c->tls = G_IO_STREAM(tls);  // the gate's until the connection ends
  if (!c->remote || !c->local) {
    gate->close(c);
    return;
  }
  g_object_set_data(G_OBJECT(c->remote), kConnectionKey, c);
  c->tick = ++gate->ticks_;
  gate->startTimer(c, gate->idleTimeout_);
  gate->awaitRequest(c);
}

void ConnectionGate::awaitRequest(Connection* c) {
  c->nextRequest = g_pollable_input_stream_create_source(
      G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(c->tls)), nullptr);
  g_source_set_callback(c->nextRequest, G_SOURCE_FUNC(&ConnectionGate::onRequestBytes), c, nullptr);
  g_source_attach(c->nextRequest, g_main_context_get_thread_default());
}

// The first bytes of a request, read here so that libsoup is lent the connection only with
// a request on it (given the end of a connection before any request, libsoup 3.2 keeps it
// for good).
int ConnectionGate::onRequestBytes(GObject* input, void* connection) {
  auto* c = static_cast<Connection*>(connection);
  char buffer[16384];
  GError* error = nullptr;
  const gssize n = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(input), buffer,
                                                            sizeof buffer, nullptr, &error);
  if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
    g_error_free(error);
    return G_SOURCE_CONTINUE;  // a record not yet whole, or none with data
  }
  g_clear_error(&error);
  g_source_unref(c->nextRequest);
  c->nextRequest = nullptr;
  if (n <= 0) {
    c->gate->close(c);  // the client has gone, or the connection failed
  } else {
    c->gate->lend(c, std::string(buffer, static_cast<std::size_t>(n)));
  }
  return G_SOURCE_REMOVE;
}

void ConnectionGate::lend(Connection* c, std::string prefix) {
  if (screen_) {
    const std::string answer = screen_(prefix);
    if (!answer.empty()) {
      answerAndClose(c, answer);
      return;
    }
  }
  GIOStream* lent = lendStream(c->tls, std::move(prefix));
  c->handedOver = true;
  g_object_weak_ref(
      G_OBJECT(lent),
      reinterpret_cast<GWeakNotify>(reinterpret_cast<void (*)()>(&ConnectionGate::onReturned)), c);
  soup_server_accept_iostream(server_, lent, c->local, c->remote, nullptr);
  g_object_unref(lent);  // libsoup holds it now; onReturned follows its last reference
}

void ConnectionGate::onReturned(void* connection, GObject*) {
  // The last reference may go on another thread; the record, its timer and the gate's set
  // belong to the gate's loop, so the rest happens there (through a source: invoked
  // directly, it would run on that thread whenever the loop is between two iterations).
  auto* c = static_cast<Connection*>(connection);
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &ConnectionGate::onReturnedOnLoop, c, nullptr);
  g_source_attach(source, c->context);
  g_source_unref(source);
}

int ConnectionGate::onReturnedOnLoop(void* connection) {
  auto* c = static_cast<Connection*>(connection);
  c->handedOver = false;
  if (!c->gate) {
    release(c);
  } else if (c->closed) {
    c->gate->connections_.erase(c);
    release(c);
  } else {
    c->gate->awaitRequest(c);  // kept open for the next request
  }
  return G_SOURCE_REMOVE;
}

void ConnectionGate::release(Connection* c) {
  stopTimer(c);
  if (c->nextRequest) {
    g_source_destroy(c->nextRequest);
    g_source_unref(c->nextRequest);
  }
  if (c->remote) {
    g_object_set_data(G_OBJECT(c->remote), kConnectionKey, nullptr);
    g_object_unref(c->remote);
  }
  if (c->local) g_object_unref(c->local);
  // Ended first, the socket makes the close notice of TLS fail at once rather than wait.
  g_socket_shutdown(c->socket, TRUE, TRUE, nullptr);
  if (c->tls) {
    g_io_stream_close(c->tls, nullptr, nullptr);
    g_object_unref(c->tls);
  }
  g_socket_close(c->socket, nullptr);
  g_object_unref(c->cancellable);
  g_object_unref(c->tcp);
  g_main_context_unref(c->context);
  delete c;
}

void ConnectionGate::close(Connection* c) {
  if (!c) return;
  c->closed = true;
  if (c->queued) {
    c->queued = false;
    std::erase(queue_, c);
  }
  stopTimer(c);
  for (GSource** source : {&c->firstBytes, &c->nextRequest}) {
    if (*source) {
      g_source_destroy(*source);
      g_source_unref(*source);
      *source = nullptr;
    }
  }
  g_cancellable_cancel(c->cancellable);
  if (c->handshaking || c->handedOver) {
    // Another waits on the socket (a handshake's thread, libsoup reading the request):
    // ended both ways, it wakes with the end of the connection; the end of the handshake,
    // or libsoup letting go of what it was lent, frees the record then.
    g_socket_shutdown(c->socket, TRUE, TRUE, nullptr);
    return;
  }
  connections_.erase(c);
  release(c);
}

int ConnectionGate::onTimer(void* connection) {
  auto* c = static_cast<Connection*>(connection);
  c->timer = 0;
  if (c->gate) c->gate->close(c);
  return G_SOURCE_REMOVE;
}

void ConnectionGate::startTimer(Connection* c, std::chrono::milliseconds after) {
  stopTimer(c);
  GSource* source = g_timeout_source_new(milliseconds(after));
  g_source_set_callback(source, &ConnectionGate::onTimer, c, nullptr);
  c->timer = g_source_attach(source, g_main_context_get_thread_default());
  g_source_unref(source);
}

void ConnectionGate::stopTimer(Connection* c) {
  if (c->timer == 0) return;
  GSource* source = g_main_context_find_source_by_id(g_main_context_get_thread_default(), c->timer);
  if (source) g_source_destroy(source);
  c->timer = 0;
}

ConnectionGate::Connection* ConnectionGate::connectionOf(SoupServerMessage* msg) const {
  GSocketAddress* remote = soup_server_message_get_remote_address(msg);
  if (!remote) return nullptr;
  auto* c = static_cast<Connection*>(g_object_get_data(G_OBJECT(remote), kConnectionKey));
  return c && connections_.count(c) ? c : nullptr;
}

std::size_t ConnectionGate::openConnections() const {
  return counts().open;
}

void ConnectionGate::drop(SoupServerMessage* msg) {
  close(connectionOf(msg));
}

void ConnectionGate::requestStarted(SoupServerMessage* msg) {
  if (Connection* c = connectionOf(msg)) {
    ++c->requests;
    stopTimer(c);
  }
}

void ConnectionGate::requestEnded(SoupServerMessage* msg) {
  Connection* c = connectionOf(msg);
  if (!c || c->requests == 0) return;
  if (--c->requests == 0) {
    c->tick = ++ticks_;
    startTimer(c, idleTimeout_);
  }
}

ConnectionGate::Counts ConnectionGate::counts() const {
  Counts counts;
  counts.held = connections_.size();
  for (const Connection* c : connections_) {
    if (c->closed) continue;
    ++counts.open;
    counts.waiting += c->firstBytes != nullptr;
    counts.handshaking += c->handshaking;
    counts.queued += c->queued;
  }
  return counts;
}

ConnectionGate::Connection* ConnectionGate::oldest(
    const std::function<bool(const Connection*)>& eligible) const {
  Connection* found = nullptr;
  for (Connection* c : connections_) {
    if (!c->closed && eligible(c) && (!found || c->tick < found->tick)) found = c;
  }
  return found;
}

bool ConnectionGate::makeRoom(const std::string& address) {
  std::size_t all = 0, halfOpen = 0, here = 0, halfOpenHere = 0;
  for (const Connection* c : connections_) {
    if (c->closed) continue;
    ++all;
    halfOpen += !c->handedOver;
    if (c->address == address) {
      ++here;
      halfOpenHere += !c->handedOver;
    }
  }
  // Of those `mine`: the oldest still in its handshake, else the one idle longest.
  auto evict = [this](const std::function<bool(const Connection*)>& mine) {
    Connection* victim = oldest([&](const Connection* c) { return mine(c) && !c->handedOver; });
    if (!victim) {
      victim = oldest([&](const Connection* c) { return mine(c) && c->requests == 0; });
    }
    close(victim);
    return victim != nullptr;
  };
  if (here >= limits_.perAddress || halfOpenHere >= limits_.halfOpenPerAddress) {
    return evict([&address](const Connection* c) { return c->address == address; });
  }
  if (all >= limits_.total || halfOpen >= limits_.halfOpen) {
    return evict([](const Connection*) { return true; });
  }
  return true;
}

void ConnectionGate::refuse(SoupServerMessage* msg, const std::string& answer) {
  if (Connection* c = connectionOf(msg)) answerAndClose(c, answer);
}

void ConnectionGate::answerAndClose(Connection* c, const std::string& answer) {
  if (c->tls) {
    GOutputStream* out = g_io_stream_get_output_stream(c->tls);
    g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
    g_output_stream_flush(out, nullptr, nullptr);
  }
  // The answer goes out before the end of the connection; what the client still sends
  // is never read.
  g_socket_shutdown(c->socket, FALSE, TRUE, nullptr);
  close(c);
}

}  // namespace velmora::agent
