#pragma once
// The agent's HTTP client: one libsoup session, so one connection pool, for every agent
// request, with the certificate-pinning hook.
//
// The hook runs only for a certificate that the system's trust store rejects (libsoup's
// accept-certificate signal). It accepts that certificate exactly when the pin map holds,
// under the connection's address key (host, ":" and port), the certificate's fingerprint:
// the lowercase hexadecimal SHA-256 of its DER encoding. Otherwise the handshake fails and
// the request fails like any connection error. Certificates that the system trusts are
// accepted without consulting the pins.
//
// The client keeps a reference to the pin map, so pins added later apply to the next
// handshake; connections already open are not checked again.

#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct _GError GError;
typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _GTlsDatabase GTlsDatabase;
typedef struct _GUri GUri;
typedef struct _SoupSession SoupSession;

namespace velmora {

// Address key ("192.168.1.1:8443") → fingerprint (64 lowercase hexadecimal digits).
using PinMap = std::map<std::string, std::string>;

// The lowercase hexadecimal SHA-256 of the certificate's DER encoding ("" for none).
std::string certificateSha256(GTlsCertificate* certificate);

// Parses an address exactly as the transport does (new reference, or null with `error`).
GUri* parseHttpUri(const std::string& url, GError** error = nullptr);

// True when `url` parses as the transport parses it, with the scheme "https" (any case)
// and a host: the only addresses the client sends anything to.
bool isHttpsAddress(const std::string& url);

// The error text of an exchange that ran out of time (a fixed Swedish text in both
// languages, like the transport's other fallback errors).
inline constexpr const char* kTimedOutText = "Tidsgränsen överskreds";

// The address key of a parsed address: host, ":" and port (443 when none is given).
std::string addressKeyOf(GUri* uri);

// The hook's decision for a certificate the system rejected on a connection to host:port.
bool pinAccepts(const PinMap& pins, const std::string& addressKey, GTlsCertificate* certificate);

struct PinHook;

class HttpClient {
 public:
  // `pins` must outlive the client. `trustDatabase` replaces the system's trust store
  // (tests); none keeps the system's.
  explicit HttpClient(const PinMap& pins, GTlsDatabase* trustDatabase = nullptr);
  // Aborts whatever is still in flight; the hook then refuses every certificate.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  SoupSession* session() const { return session_; }

 private:
  SoupSession* session_ = nullptr;
  PinHook* hook_ = nullptr;  // owned by the session
};

std::unique_ptr<HttpClient> createHttpClient(const PinMap& pins,
                                             GTlsDatabase* trustDatabase = nullptr);

}  // namespace velmora
