#pragma once
// The strict readers of JSON values shared by the configuration document and the agent's
// records: the JSON type must match, and a failed read says why and where.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::json_read {

using Json = nlohmann::json;

// The deepest nesting of arrays and objects a value read from outside may have. The
// agent's records and documents stay below ten levels; copying, comparing or writing a
// value recurses once per level, so a value nested thousands deep would exhaust the stack.
inline constexpr int kMaxDepth = 64;

// `text` as JSON, or none when it is not JSON or nests deeper than `maxDepth`. The depth
// is refused while parsing, before a tree that deep exists.
std::optional<Json> parseLimited(std::string_view text, int maxDepth = kMaxDepth);
std::optional<nlohmann::ordered_json> parseOrderedLimited(std::string_view text,
                                                          int maxDepth = kMaxDepth);

// Why a read failed, with the JSON path of the offending value, collected from the inside
// out while the failure travels up, so a successful read pays nothing for it
// ("devices[2].rx_bps: expected an integer, got a string").
struct ReadError {
  std::string reason;
  std::vector<std::string> path;  // innermost first; list positions as "[3]"

  // Each returns false, so a reader can end with `return e.expected(...)`.
  bool expected(const char* what, const Json& got);
  bool inKey(const std::string& key);
  bool atIndex(std::size_t i);
  std::string text() const;
};

inline bool readValue(std::string& out, const Json& v, ReadError& e) {
  if (!v.is_string()) return e.expected("a text", v);
  out = v.get_ref<const std::string&>();
  return true;
}

// An integer is a JSON number written without a fraction part or exponent that fits in
// 64 signed bits. A number written as 3.0 or 3e0 is rejected like 3.5, and so is one
// beyond 64 bits (which the JSON reader can only hold as a floating-point number).
inline bool readValue(std::int64_t& out, const Json& v, ReadError& e) {
  if (v.is_number_unsigned()) {
    const auto u = v.get_ref<const Json::number_unsigned_t&>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      e.reason = "expected an integer, got an integer beyond 64 bits";
      return false;
    }
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!v.is_number_integer()) return e.expected("an integer", v);
  out = v.get_ref<const Json::number_integer_t&>();
  return true;
}

inline bool readValue(bool& out, const Json& v, ReadError& e) {
  if (!v.is_boolean()) return e.expected("a flag", v);
  out = v.get_ref<const Json::boolean_t&>();
  return true;
}

}  // namespace velmora::json_read
