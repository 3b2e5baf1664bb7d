#pragma once
// The agent's connections below HTTP: accepting TCP connections, the TLS handshake and the
// time a connection may stay silent, before libsoup's server gets the encrypted stream.
//
// libsoup's own listener starts the handshake of every connection at once, and GLib runs
// a handshake on a worker thread that waits for the client's first message: a hundred
// connections that send nothing hold a hundred threads, and a new client waits behind
// them. Here a connection gets its handshake only once the client has sent something,
// and is closed when the handshake has not ended within the handshake time-out, or when
// no request has been in progress on it for the idle time-out.

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GSocket GSocket;
typedef struct _GSocketAddress GSocketAddress;
typedef struct _GSocketConnection GSocketConnection;
typedef struct _GSocketService GSocketService;
typedef struct _GSource GSource;
typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _GIOStream GIOStream;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace velmora::agent {

class ConnectionGate {
 public:
  // Hands every connection whose handshake succeeded to `server`. Keeps references to
  // `server` and `certificate`.
  ConnectionGate(SoupServer* server, GTlsCertificate* certificate,
                 std::chrono::milliseconds handshakeTimeout, std::chrono::milliseconds idleTimeout);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Listens on `address` on the thread-default main context; the port listened on.
  // Throws std::runtime_error when it cannot.
  std::uint16_t listen(GSocketAddress* address);

  // A request began or ended on the connection of `msg`: no idle time-out while one runs.
  void requestStarted(SoupServerMessage* msg);
  void requestEnded(SoupServerMessage* msg);
  // Writes `answer` (a whole HTTP answer) on the connection of `msg` and closes it, so
  // that nothing more of the request is read.
  void refuse(SoupServerMessage* msg, const std::string& answer);
  // The TCP socket under the connection of `msg`; null when there is none.
  GSocket* socketOf(SoupServerMessage* msg) const;
  // Connections accepted and not yet closed.
  std::size_t openConnections() const { return connections_.size(); }

 private:
  struct Connection;

  static int onIncoming(GSocketService* service, GSocketConnection* tcp, GObject* source,
                        void* self);
  static int onFirstBytes(GSocket* socket, unsigned condition, void* connection);
  static void onHandshake(GObject* tls, void* result, void* connection);
  static int onTimer(void* connection);
  static void onStreamGone(void* connection, GObject* stream);
  static int onStreamGoneOnLoop(void* connection);

  Connection* connectionOf(SoupServerMessage* msg) const;
  void startTimer(Connection* c, std::chrono::milliseconds after);
  static void stopTimer(Connection* c);
  // Closes the connection's socket; the record goes once nothing refers to it any more.
  void close(Connection* c);
  static void release(Connection* c);

  SoupServer* server_;
  GTlsCertificate* certificate_;
  std::chrono::milliseconds handshakeTimeout_;
  std::chrono::milliseconds idleTimeout_;
  GSocketService* service_ = nullptr;
  std::set<Connection*> connections_;
};

}  // namespace velmora::agent
