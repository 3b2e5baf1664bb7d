#pragma once
// A release key pair made at test time: signs test bundles, and its public half is handed
// to the update service. No private key is ever kept in the tree.
#include <memory>
#include <stdexcept>
#include <string>

#include <glib.h>
#include <openssl/evp.h>

namespace velmora::testing {

inline std::string base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text = encoded;
  g_free(encoded);
  return text;
}

class ReleaseSigner {
 public:
  ReleaseSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("no Ed25519 key");
  }

  std::string publicKeyBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &size) != 1 || size != 32) {
      throw std::runtime_error("no public key");
    }
    return base64(std::string(reinterpret_cast<char*>(raw), size));
  }

  // The 64-byte signature over `message`.
  std::string sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t size = sizeof signature;
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("signing failed");
    }
    return std::string(reinterpret_cast<char*>(signature), size);
  }
  std::string signBase64(const std::string& message) const { return base64(sign(message)); }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace velmora::testing
