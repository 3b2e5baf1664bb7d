#include "app/services/soup_library.h"

#include <dlfcn.h>
#include <memory>

namespace velmora {
namespace {

struct Loaded {
  std::unique_ptr<SoupLibrary> library;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  // Kept for the rest of the run: sessions and their types live as long as the program.
  void* handle = dlopen(kSoupLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    loaded.error = reason != nullptr ? reason : kSoupLibraryName;
    return loaded;
  }
  auto library = std::make_unique<SoupLibrary>();
#define VELMORA_SOUP_BIND(name)                                                    \
  library->name = reinterpret_cast<decltype(library->name)>(dlsym(handle, #name)); \
  if (library->name == nullptr) {                                                  \
    loaded.error = std::string(kSoupLibraryName) + " lacks " #name;                \
    return loaded;                                                                 \
  }
  VELMORA_SOUP_FUNCTIONS(VELMORA_SOUP_BIND)
#undef VELMORA_SOUP_BIND
  loaded.library = std::move(library);
  return loaded;
}

}  // namespace

const SoupLibrary* soupLibrary(std::string* error) {
  static const Loaded loaded = load();
  if (loaded.library == nullptr && error != nullptr) *error = loaded.error;
  return loaded.library.get();
}

}  // namespace velmora
