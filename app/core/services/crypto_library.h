#pragma once
// libcrypto, loaded when an update bundle's signature is checked rather than with the
// program (late_library.h): it is the only thing the client needs it for, and linked in,
// its own symbol lookups made up a twelfth of the program's loading.
//
// Only the functions listed here are used; the build of the application library refuses
// any other call into libcrypto (the library is not linked, and undefined symbols fail the
// link).

#include <string>

#include <openssl/evp.h>

// Every libcrypto function the client calls.
#define VELMORA_CRYPTO_FUNCTIONS(X) \
  X(EVP_DigestVerify)               \
  X(EVP_DigestVerifyInit)           \
  X(EVP_MD_CTX_free)                \
  X(EVP_MD_CTX_new)                 \
  X(EVP_PKEY_free)                  \
  X(EVP_PKEY_new_raw_public_key)

namespace velmora {

// The functions, under their own names: `crypto.EVP_MD_CTX_new()`.
struct CryptoLibrary {
#define VELMORA_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
  VELMORA_CRYPTO_FUNCTIONS(VELMORA_CRYPTO_MEMBER)
#undef VELMORA_CRYPTO_MEMBER
};

// The file the library is loaded from, by its versioned name.
inline constexpr const char* kCryptoLibraryName = "libcrypto.so.3";

// The library, loaded on the first call and kept; null when it cannot be loaded or lacks a
// function, with the reason in `error` (when given).
const CryptoLibrary* cryptoLibrary(std::string* error = nullptr);

}  // namespace velmora
