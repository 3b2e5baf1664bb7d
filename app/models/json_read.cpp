#include "app/models/json_read.h"

namespace velmora::json_read {
namespace {

const char* describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a floating-point number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

}  // namespace

bool ReadError::expected(const char* what, const Json& got) {
  reason = std::string("expected ") + what + ", got " + describe(got);
  return false;
}

bool ReadError::inKey(const std::string& key) {
  path.push_back(key);
  return false;
}

bool ReadError::atIndex(std::size_t i) {
  // Appended piece by piece: `"[" + std::to_string(i) + "]"` draws a false -Wrestrict
  // warning from GCC 12 at -O2.
  std::string index = "[";
  index += std::to_string(i);
  index += ']';
  path.push_back(std::move(index));
  return false;
}

std::string ReadError::text() const {
  std::string where;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!where.empty() && (*it)[0] != '[') where += '.';
    where += *it;
  }
  return where.empty() ? reason : where + ": " + reason;
}

}  // namespace velmora::json_read
