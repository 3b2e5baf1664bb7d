#pragma once
// The agent's connections below HTTP: accepting TCP connections, the TLS handshake, the
// time a connection may stay silent, and keeping it open between requests, while libsoup's
// server reads each request and answers it.
//
// libsoup's own listener starts the handshake of every connection at once, and GLib runs
// a handshake on one of its shared worker threads, which waits for the client's messages:
// a hundred connections that send nothing, or one byte, would hold a hundred threads, and
// a new client would wait behind them. Here a connection gets its handshake only once the
// client has sent something; a few handshakes run at a time (the newest waiting first, the
// one running longest making room after a short while); a connection is closed when its
// handshake has not ended within the handshake time-out (and soon after its first bytes),
// or when no request has been in progress on it for the idle time-out. Connections are
// counted per client address and in total: past a limit the oldest connection still in
// its handshake, or else the one idle longest, makes room, and a new one is refused only
// when neither exists. A server connection carries no certificate store: the agent asks
// no client for a certificate, and loading the system's store cost megabytes each.
//
// Between requests the gate waits for the next one itself, and lends libsoup the
// connection for each request (lent_stream.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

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

struct ConnectionLimits {
  std::size_t total = 768;       // connections open at once
  std::size_t perAddress = 256;  // from one client address
  std::size_t halfOpen = 256;    // accepted, handshake not ended
  std::size_t halfOpenPerAddress = 128;
  std::size_t handshakes = 8;  // running at once, each on a worker thread
  // A handshake running this long makes room for a new one when as many run as allowed.
  std::chrono::milliseconds evictAfter{250};
  int backlog = 512;  // connections the system queues before they are accepted
  // A handshake ends this soon after the client's first bytes (and within the handshake
  // time-out from the opening).
  std::chrono::milliseconds afterFirstBytes{3000};
};

class ConnectionGate {
 public:
  // Lends every connection whose handshake succeeded to `server`, one request at a time.
  // Keeps references to `server` and `certificate`.
  ConnectionGate(SoupServer* server, GTlsCertificate* certificate,
                 std::chrono::milliseconds handshakeTimeout, std::chrono::milliseconds idleTimeout,
                 ConnectionLimits limits = {});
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
  // Looks at the first bytes of each request before libsoup is lent the connection: a
  // whole HTTP answer to send instead (the connection is then closed), or "" to go on.
  // libsoup keeps a connection whose head it cannot read open until the idle time-out.
  void screenRequests(std::function<std::string(const std::string& firstBytes)> screen) {
    screen_ = std::move(screen);
  }
  // Closes the connection of `msg` without an answer.
  void drop(SoupServerMessage* msg);
  // Connections accepted and not yet closed.
  std::size_t openConnections() const;
  struct Counts {
    std::size_t open = 0;         // accepted and not yet closed
    std::size_t waiting = 0;      // for the client's first bytes
    std::size_t handshaking = 0;  // handshake running
    std::size_t queued = 0;       // waiting for a place among the handshakes
    std::size_t held = 0;         // records not yet freed, those closing included
  };
  Counts counts() const;

 private:
  struct Connection;

  static int onIncoming(GSocketService* service, GSocketConnection* tcp, GObject* source,
                        void* self);
  static int onFirstBytes(GSocket* socket, unsigned condition, void* connection);
  static void onHandshake(GObject* tls, void* result, void* connection);
  static int onTimer(void* connection);
  // Between requests: waits for the next one's first bytes, and lends libsoup the
  // connection with them.
  void awaitRequest(Connection* c);
  static int onRequestBytes(GObject* input, void* connection);
  void lend(Connection* c, std::string prefix);
  static void onReturned(void* connection, GObject* stream);
  static int onReturnedOnLoop(void* connection);

  Connection* connectionOf(SoupServerMessage* msg) const;
  // Makes room for a new connection from `address`; false when it must be refused.
  bool makeRoom(const std::string& address);
  // The connection with the smallest tick of those `eligible`; null when none is.
  Connection* oldest(const std::function<bool(const Connection*)>& eligible) const;
  void runQueue();
  void startHandshake(Connection* c);
  static void handshakeEnded(GObject* tls, void* result, Connection* c);
  void startTimer(Connection* c, std::chrono::milliseconds after);
  static void stopTimer(Connection* c);
  // Closes the connection's socket; the record goes once nothing refers to it any more.
  void close(Connection* c);
  static void release(Connection* c);
  // Writes `answer` and closes the connection; what the client still sends is never read.
  void answerAndClose(Connection* c, const std::string& answer);

  SoupServer* server_;
  GTlsCertificate* certificate_;
  std::chrono::milliseconds handshakeTimeout_;
  std::chrono::milliseconds idleTimeout_;
  ConnectionLimits limits_;
  GSocketService* service_ = nullptr;
  std::set<Connection*> connections_;
  std::uint64_t ticks_ = 0;         // orders accepts, handshakes and ends of requests
  std::vector<Connection*> queue_;  // ready for their handshake, the newest last
  unsigned recheck_ = 0;            // a timer to look at the queue again
  std::function<std::string(const std::string&)> screen_;
};

}  // namespace velmora::agent
