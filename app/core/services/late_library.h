#pragma once
// Libraries the client loads when it first needs them instead of with the program: each
// one linked in makes every symbol lookup of the program's start longer, before the login
// page can show. A library of this kind is a struct of function pointers under the
// functions' own names (soup_library.h, crypto_library.h), filled once by
// `VELMORA_LOAD_LATE_LIBRARY` from an X-macro list of its functions.

#include <memory>
#include <string>

namespace velmora {

// Opens the library `name` by its versioned file name, found the way the system's loader
// finds a linked library (never through a path the program is given), and keeps it for the
// rest of the run. Null, with the reason in `error`, when it cannot be opened.
void* openLateLibrary(const char* name, std::string& error);

// The address of `symbol` in the library `handle` opened as `name`; null, with the reason
// in `error`, when the library lacks it.
void* lateSymbol(void* handle, const char* name, const char* symbol, std::string& error);

// A late library's functions, or the reason it could not be loaded.
template <class Library>
struct LateLibrary {
  std::unique_ptr<Library> functions;
  std::string error;
};

}  // namespace velmora

// Loads the library `NAME` into a LateLibrary<TYPE> with the functions of the X-macro
// list `FUNCTIONS`; used once, in the library's accessor.
#define VELMORA_LOAD_LATE_LIBRARY(TYPE, NAME, FUNCTIONS)               \
  [] {                                                                 \
    ::velmora::LateLibrary<TYPE> loaded;                               \
    const char* const lateName = NAME;                                 \
    void* handle = ::velmora::openLateLibrary(lateName, loaded.error); \
    if (handle == nullptr) return loaded;                              \
    auto functions = std::make_unique<TYPE>();                         \
    bool complete = true;                                              \
    FUNCTIONS(VELMORA_LATE_BIND_ONE)                                   \
    if (complete) loaded.functions = std::move(functions);             \
    return loaded;                                                     \
  }()
#define VELMORA_LATE_BIND_ONE(function)                                    \
  if (complete) {                                                          \
    functions->function = reinterpret_cast<decltype(functions->function)>( \
        ::velmora::lateSymbol(handle, lateName, #function, loaded.error)); \
    complete = functions->function != nullptr;                             \
  }
