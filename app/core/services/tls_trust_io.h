#pragma once
// Trust on first use for the agent's certificate.
//
// The agent usually presents a certificate of its own making that the desktop's trust
// store does not know. Before every login the client reads the certificate the agent
// presents (the probe), compares its fingerprint with the pin stored for the address and
// reports the outcome; the login view asks the user what to do with a new or changed
// certificate. Pins are kept in the preferences under "tls_trust_" + address key, where
// the address key is the host as written in the base address, ":" and the port (443 when
// the address names none), e.g. "192.168.1.1:8443".
//
// A certificate that the system itself trusts needs no pin: the probe's handshake then
// completes, the probe answers the certificate's fingerprint with `systemTrusted` set, and
// the check answers `trustedMatch` whatever pin is stored, without storing one. The login
// goes on without a dialog, and the agent client's own handshakes accept that certificate
// without consulting the pins either, so the two always agree.

#include <optional>
#include <string>

#include "app/core/base/async.h"
#include "app/core/services/http_client_factory_io.h"

namespace velmora {

class Preferences;

enum class TlsTrustStatus {
  skipped,       // the base address does not begin with "https://"; nothing was probed
  probeFailed,   // the certificate could not be read; `error` says why
  newUnknown,    // no pin stored for the address; `fingerprint` is the one presented
  trustedMatch,  // the stored pin equals the presented certificate (or the system trusts it)
  mismatch,      // a different pin is stored: `expected` is the pin, `fingerprint` presented
};

struct TlsCheckResult {
  TlsTrustStatus status = TlsTrustStatus::skipped;
  std::optional<std::string> fingerprint;
  std::optional<std::string> expected;
  std::optional<std::string> error;
};

// What the probe read: exactly one of fingerprint and error is present.
struct CertificateProbe {
  std::optional<std::string> fingerprint;
  std::optional<std::string> error;
  bool systemTrusted = false;  // the handshake completed: the system trusts the certificate
};

// The address key of a base address ("https://10.0.0.1:8443" → "10.0.0.1:8443"); none
// when the address cannot be parsed or names no host.
std::optional<std::string> addressKeyForUrl(const std::string& baseUrl);

// The preference key of the pin of an address: "tls_trust_" + address key.
std::string trustPreferenceKey(const std::string& addressKey);
std::optional<std::string> getTrustedFingerprint(const Preferences& preferences,
                                                 const std::string& addressKey);
bool setTrustedFingerprint(Preferences& preferences, const std::string& addressKey,
                           const std::string& fingerprint);

// Opens a TLS connection to host:port and reads the certificate presented; the
// connection is closed in every case. A certificate that the system rejects is recorded
// and refused, so the handshake fails on purpose. Errors before the handshake (name
// resolution, refused connection) give their text. `trustDatabase` replaces the system's
// trust store (tests).
Task<CertificateProbe> probeCertificateSha256(std::string host, int port,
                                              GTlsDatabase* trustDatabase = nullptr);

// The check before a login, for the agent at `baseUrl`: probes, compares with the stored
// pin, and on a match puts the pin into `pins`.
Task<TlsCheckResult> checkCertificate(std::string baseUrl, PinMap& pins,
                                      const Preferences& preferences,
                                      GTlsDatabase* trustDatabase = nullptr);

}  // namespace velmora
