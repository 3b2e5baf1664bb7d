#include "app/core/services/crypto_library.h"

#include "app/core/services/late_library.h"

namespace velmora {

const CryptoLibrary* cryptoLibrary(std::string* error) {
  static const LateLibrary<CryptoLibrary> loaded =
      VELMORA_LOAD_LATE_LIBRARY(CryptoLibrary, kCryptoLibraryName, VELMORA_CRYPTO_FUNCTIONS);
  if (loaded.functions == nullptr && error != nullptr) *error = loaded.error;
  return loaded.functions.get();
}

}  // namespace velmora
