#include "connections.h"

#include <algorithm>
#include <stdexcept>

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace velmora::agent {

namespace {
// Set on the remote address handed to libsoup with the connection, so that a request's
// remote address leads back to its connection, and on the connection's socket.
constexpr const char* kConnectionKey = "velmora-connection";

// Closes `socket` a moment from now, once whoever waited on it has seen it end.
void closeSoon(GSocket* socket) {
  GSource* source = g_timeout_source_new(1000);
  g_source_set_callback(
      source,
      [](gpointer data) {
        g_socket_close(static_cast<GSocket*>(data), nullptr);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(socket), g_object_unref);
  g_source_attach(source, g_main_context_get_thread_default());
  g_source_unref(source);
}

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
  GIOStream* tls = nullptr;       // while libsoup holds it
  GSource* firstBytes = nullptr;  // waits for the client's first message
  guint timer = 0;
  bool handshaking = false;
  bool handedOver = false;  // libsoup has the stream; it goes when libsoup lets it go
  bool closed = false;      // closing; no longer counted
  bool queued = false;      // waiting for a place among the handshakes
  gint64 handshakeStartedAt = 0;
  int requests = 0;         // in progress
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
    GSource* source = g_main_context_find_source_by_id(g_main_context_get_thread_default(), recheck_);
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
    g_cancellable_cancel(c->cancellable);
    // A handshake still running ends with its callback, a stream libsoup holds with its
    // last reference: each closes the socket and frees the record then.
    if (c->handshaking || c->handedOver) {
      g_socket_shutdown(c->socket, TRUE, TRUE, nullptr);
    } else {
      g_socket_close(c->socket, nullptr);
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
  gate->startTimer(c, std::min(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   gate->handshakeTimeout_ -
                                   std::chrono::ceil<std::chrono::milliseconds>(open)),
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
      const gint64 due = longest->handshakeStartedAt +
                         std::chrono::microseconds(limits_.evictAfter).count();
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
  auto* tls = static_cast<GIOStream*>(g_initable_new(
      g_tls_backend_get_server_connection_type(g_tls_backend_get_default()), nullptr, &error,
      "base-io-stream", c->tcp, "certificate", certificate_, "database",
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
  GSocketAddress* local = g_socket_connection_get_local_address(c->tcp, nullptr);
  if (!c->remote || !local) {
    if (local) g_object_unref(local);
    g_object_unref(tls);
    gate->close(c);
    return;
  }
  g_object_set_data(G_OBJECT(c->remote), kConnectionKey, c);
  g_object_set_data(G_OBJECT(c->socket), kConnectionKey, c);
  c->handedOver = true;
  c->tick = ++gate->ticks_;
  c->tls = G_IO_STREAM(tls);
  g_object_weak_ref(
      tls,
      reinterpret_cast<GWeakNotify>(reinterpret_cast<void (*)()>(&ConnectionGate::onStreamGone)),
      c);
  const bool accepted =
      soup_server_accept_iostream(gate->server_, G_IO_STREAM(tls), local, c->remote, nullptr);
  g_object_unref(local);
  g_object_unref(tls);  // libsoup holds it now; onStreamGone follows its last reference
  if (accepted) gate->startTimer(c, gate->idleTimeout_);
}

void ConnectionGate::onStreamGone(void* connection, GObject*) {
  // The stream's last reference may go on another thread (a TLS worker); the record, its
  // timer and the gate's set belong to the gate's loop, so the rest happens there.
  auto* c = static_cast<Connection*>(connection);
  g_main_context_invoke(c->context, &ConnectionGate::onStreamGoneOnLoop, c);
}

int ConnectionGate::onStreamGoneOnLoop(void* connection) {
  auto* c = static_cast<Connection*>(connection);
  c->handedOver = false;
  c->tls = nullptr;
  if (c->gate) {
    c->gate->connections_.erase(c);
    stopTimer(c);
  }
  g_socket_close(c->socket, nullptr);
  release(c);
  return G_SOURCE_REMOVE;
}

void ConnectionGate::release(Connection* c) {
  stopTimer(c);
  g_object_set_data(G_OBJECT(c->socket), kConnectionKey, nullptr);
  if (c->remote) {
    g_object_set_data(G_OBJECT(c->remote), kConnectionKey, nullptr);
    g_object_unref(c->remote);
  }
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
  if (c->firstBytes) {
    g_source_destroy(c->firstBytes);
    g_source_unref(c->firstBytes);
    c->firstBytes = nullptr;
  }
  g_cancellable_cancel(c->cancellable);
  if (c->handshaking) {
    // The handshake's thread waits on the socket: ended both ways, it wakes with the end
    // of the connection, and the handshake's end closes the socket.
    g_socket_shutdown(c->socket, TRUE, TRUE, nullptr);
    return;
  }
  if (c->handedOver) {
    // libsoup may wait on the socket for the next request: ended both ways, it wakes with
    // the end of the connection, and the socket is closed a moment later. (libsoup 3.2
    // keeps a connection that ends between requests without closing it or letting its
    // stream go: the record stays with the stream, no longer counted.)
    g_socket_shutdown(c->socket, TRUE, TRUE, nullptr);
    closeSoon(c->socket);
    return;
  }
  g_socket_close(c->socket, nullptr);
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

void ConnectionGate::peerGone(GSocket* socket) {
  auto* c = static_cast<Connection*>(g_object_get_data(G_OBJECT(socket), kConnectionKey));
  if (c && c->gate) {
    c->gate->close(c);
  } else {
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    closeSoon(socket);
  }
}

std::size_t ConnectionGate::openConnections() const {
  return counts().open;
}

GSocket* ConnectionGate::socketOf(SoupServerMessage* msg) const {
  Connection* c = connectionOf(msg);
  return c ? c->socket : nullptr;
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
  Connection* c = connectionOf(msg);
  if (!c) return;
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
