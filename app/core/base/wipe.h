#pragma once
// Wiping a secret (a private key, a client profile) from memory before it is freed.

#include <string.h>
#include <string>

namespace velmora {

// Overwrites every character of `secret` with zeros; the compiler may not leave it out as a
// store nobody reads. The length stays.
inline void wipe(std::string& secret) {
  explicit_bzero(secret.data(), secret.size());
}

}  // namespace velmora
