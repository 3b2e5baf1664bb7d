#include "app/core/services/soup_library.h"

#include "app/core/services/late_library.h"

namespace velmora {

const SoupLibrary* soupLibrary(std::string* error) {
  static const LateLibrary<SoupLibrary> loaded =
      VELMORA_LOAD_LATE_LIBRARY(SoupLibrary, kSoupLibraryName, VELMORA_SOUP_FUNCTIONS);
  if (loaded.functions == nullptr && error != nullptr) *error = loaded.error;
  return loaded.functions.get();
}

}  // namespace velmora
