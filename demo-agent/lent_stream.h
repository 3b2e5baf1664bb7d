#pragma once
// A connection's TLS stream, lent to libsoup's server for one request at a time.
//
// libsoup 3.2 keeps a connection it was handed (soup_server_accept_iostream) for further
// requests only while its server has a listener of its own, and then keeps one that ends
// between requests for good, neither closing it nor letting its stream go. So the gate
// lends libsoup a stream over the connection for each request: libsoup reads the request,
// answers, closes and lets go of what it was lent, which leaves the connection itself
// open; the gate waits for the next request (or the end) and lends it again.

#include <string>

typedef struct _GIOStream GIOStream;

namespace velmora::agent {

// A stream over `inner` (referenced while it lives) whose input first gives `prefix` (bytes
// the gate has read already), and which libsoup may close without closing `inner`.
GIOStream* lendStream(GIOStream* inner, std::string prefix);

}  // namespace velmora::agent
