#pragma once
// Writing JSON text by hand, byte for byte as nlohmann::json's compact dump() writes it,
// for the paths where building a JSON tree first would cost too much.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Appends s as a quoted JSON string: '"', '\\' and the control characters escaped, every
// other byte as is. Returns false when s is not valid UTF-8 (the appended text then holds
// the invalid bytes unchanged, so the caller must not use it as JSON).
bool appendJsonString(std::string& out, std::string_view s);

// Appends the decimal text of v.
void appendJsonInteger(std::string& out, std::int64_t v);

}  // namespace velmora
