#pragma once
// Certificates and keys the agent makes for itself: its HTTPS certificate, the OpenVPN
// certificate authority with its client certificates, and WireGuard key pairs.

#include <string>
#include <vector>

namespace velmora::agent {

class StateFiles;

struct CertificatePem {
  std::string cert;
  std::string key;  // PKCS#8 private key
};

// A self-signed P-256 certificate. `altNames` are subjectAltName entries such as
// "DNS:localhost" or "IP:127.0.0.1". `authority` makes a CA certificate.
CertificatePem makeSelfSigned(const std::string& commonName,
                              const std::vector<std::string>& altNames, bool authority, int days);
// A client certificate signed by `authority`; its serial number (hex) goes to `serialHex`.
CertificatePem issueClientCertificate(const CertificatePem& authority,
                                      const std::string& commonName, int days,
                                      std::string& serialHex);

// SHA-256 over the DER encoding, 64 lowercase hexadecimal digits.
std::string certificateFingerprint(const std::string& certPem);

struct X25519KeyPair {
  std::string privateKey;  // Base64 of the 32 raw bytes
  std::string publicKey;
};
X25519KeyPair makeX25519KeyPair();

// The agent's HTTPS certificate, kept as "tls-cert.pem" and "tls-key.pem" in the state
// directory so that clients' pins survive restarts; made at first start or when `rotate`.
CertificatePem loadOrCreateServerCertificate(const StateFiles& files, bool rotate,
                                             const std::vector<std::string>& altNames);

}  // namespace velmora::agent
