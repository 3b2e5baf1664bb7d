#include "tls.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "crypto.h"
#include "state_files.h"

namespace velmora::agent {

namespace {
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string certToPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM encoding");
  return bioText(bio.get());
}

std::string keyToPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key encoding");
  return bioText(bio.get());
}

CertPtr certFromPem(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  check(cert != nullptr, "unreadable certificate");
  return cert;
}

KeyPtr keyFromPem(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  check(key != nullptr, "unreadable private key");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A new certificate with a random serial, subject CN and validity; not yet signed.
CertPtr newCertificate(const std::string& commonName, EVP_PKEY* key, int days,
                       std::string* serialHex) {
  CertPtr cert(X509_new());
  check(cert != nullptr, "allocation");
  X509_set_version(cert.get(), 2);
  Bytes serial = randomBytes(16);
  serial[0] &= 0x7F;  // a positive number
  BIGNUM* bn = BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  if (serialHex) *serialHex = toHex(serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 86400);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Velmora"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_pubkey(cert.get(), key);
  return cert;
}
}  // namespace

CertificatePem makeSelfSigned(const std::string& commonName,
                              const std::vector<std::string>& altNames, bool authority, int days) {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  CertPtr cert = newCertificate(commonName, key.get(), days, nullptr);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  if (authority) {
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), cert.get(), NID_ext_key_usage, "serverAuth");
  }
  addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  if (!altNames.empty()) {
    std::string value;
    for (const auto& n : altNames)
      value += (value.empty() ? "" : ",") + n;
    addExtension(cert.get(), cert.get(), NID_subject_alt_name, value);
  }
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");
  return {certToPem(cert.get()), keyToPem(key.get())};
}

CertificatePem issueClientCertificate(const CertificatePem& authority,
                                      const std::string& commonName, int days,
                                      std::string& serialHex) {
  CertPtr caCert = certFromPem(authority.cert);
  KeyPtr caKey = keyFromPem(authority.key);
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  CertPtr cert = newCertificate(commonName, key.get(), days, &serialHex);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get()));
  addExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "clientAuth");
  check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "signing");
  return {certToPem(cert.get()), keyToPem(key.get())};
}

std::string certificateFingerprint(const std::string& certPem) {
  CertPtr cert = certFromPem(certPem);
  unsigned char* der = nullptr;
  int size = i2d_X509(cert.get(), &der);
  check(size > 0, "DER encoding");
  std::string hex = sha256Hex(std::string_view(reinterpret_cast<char*>(der), size));
  OPENSSL_free(der);
  return hex;
}

X25519KeyPair makeX25519KeyPair() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  check(key != nullptr, "X25519 key generation");
  Bytes priv(32), pub(32);
  std::size_t privSize = priv.size(), pubSize = pub.size();
  check(EVP_PKEY_get_raw_private_key(key.get(), priv.data(), &privSize) == 1 &&
            EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &pubSize) == 1,
        "X25519 export");
  return {base64Encode(priv), base64Encode(pub)};
}

CertificatePem loadOrCreateServerCertificate(const StateFiles& files, bool rotate,
                                             const std::vector<std::string>& altNames) {
  if (!rotate) {
    auto cert = files.readText("tls-cert.pem");
    auto key = files.readText("tls-key.pem");
    if (cert && key) {
      certFromPem(*cert);  // refuse a damaged file instead of serving it
      keyFromPem(*key);
      return {*cert, *key};
    }
  }
  CertificatePem made = makeSelfSigned("velmora-demo-agent", altNames, false, 825);
  files.writeText("tls-key.pem", made.key);
  files.writeText("tls-cert.pem", made.cert);
  return made;
}

}  // namespace velmora::agent
