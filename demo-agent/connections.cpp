#include "connections.h"

#include <stdexcept>

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace velmora::agent {

namespace {
// Set on the remote address handed to libsoup with the connection, so that a request's
// remote address leads back to its connection.
constexpr const char* kConnectionKey = "velmora-connection";

guint milliseconds(std::chrono::milliseconds d) {
  return static_cast<guint>(d.count() < 0 ? 0 : d.count());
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
  int requests = 0;         // in progress
  // The loop the gate runs on: everything about the connection happens there.
  GMainContext* context = g_main_context_ref_thread_default();
};

ConnectionGate::ConnectionGate(SoupServer* server, GTlsCertificate* certificate,
                               std::chrono::milliseconds handshakeTimeout,
                               std::chrono::milliseconds idleTimeout)
    : server_(SOUP_SERVER(g_object_ref(server))),
      certificate_(G_TLS_CERTIFICATE(g_object_ref(certificate))),
      handshakeTimeout_(handshakeTimeout),
      idleTimeout_(idleTimeout) {}

ConnectionGate::~ConnectionGate() {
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
    g_socket_close(c->socket, nullptr);
    // A handshake still running ends with its callback, a stream libsoup holds with its
    // last reference: each frees the record then.
    if (!c->handshaking && !c->handedOver) release(c);
  }
  connections_.clear();
  g_object_unref(certificate_);
  g_object_unref(server_);
}

std::uint16_t ConnectionGate::listen(GSocketAddress* address) {
  service_ = g_socket_service_new();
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
  auto* c = new Connection{gate, G_SOCKET_CONNECTION(g_object_ref(tcp)),
                           g_socket_connection_get_socket(tcp), g_cancellable_new()};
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
  GError* error = nullptr;
  GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(c->tcp), c->gate->certificate_, &error);
  if (!tls) {
    g_clear_error(&error);
    c->gate->close(c);
    return G_SOURCE_REMOVE;
  }
  c->handshaking = true;
  g_tls_connection_handshake_async(G_TLS_CONNECTION(tls), G_PRIORITY_DEFAULT, c->cancellable,
                                   reinterpret_cast<GAsyncReadyCallback>(
                                       reinterpret_cast<void (*)()>(&ConnectionGate::onHandshake)),
                                   c);
  return G_SOURCE_REMOVE;
}

void ConnectionGate::onHandshake(GObject* tls, void* result, void* connection) {
  auto* c = static_cast<Connection*>(connection);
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
  c->handedOver = true;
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
  stopTimer(c);
  if (c->firstBytes) {
    g_source_destroy(c->firstBytes);
    g_source_unref(c->firstBytes);
    c->firstBytes = nullptr;
  }
  g_cancellable_cancel(c->cancellable);
  // libsoup sees the closed socket at its next read and lets the stream go.
  g_socket_close(c->socket, nullptr);
  if (c->handshaking || c->handedOver) return;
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
  if (--c->requests == 0) startTimer(c, idleTimeout_);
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
