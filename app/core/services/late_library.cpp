#include "app/core/services/late_library.h"

#include <dlfcn.h>

namespace velmora {

void* openLateLibrary(const char* name, std::string& error) {
  // Kept for the rest of the run: what the library made lives as long as the program.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : name;
  }
  return handle;
}

void* lateSymbol(void* handle, const char* name, const char* symbol, std::string& error) {
  void* address = dlsym(handle, symbol);
  if (address == nullptr) error = std::string(name) + " lacks " + symbol;
  return address;
}

}  // namespace velmora
