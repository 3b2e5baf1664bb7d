#include "app/models/record_codec.h"

#include <limits>

namespace velmora::records {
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
  path.push_back("[" + std::to_string(i) + "]");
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

std::string plainText(const Json& value, const char* nullText) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  if (value.is_null()) return nullText;
  // A number as its digits, a flag as true or false, anything else as its JSON text.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool readValue(std::string& out, const Json& v, ReadError& e) {
  if (!v.is_string()) return e.expected("a text", v);
  out = v.get_ref<const std::string&>();
  return true;
}

// An integer is a JSON number written without a fraction part or exponent that fits in
// 64 signed bits; 3.0 is rejected like 3.5.
bool readValue(std::int64_t& out, const Json& v, ReadError& e) {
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

bool readValue(bool& out, const Json& v, ReadError& e) {
  if (!v.is_boolean()) return e.expected("a flag", v);
  out = v.get_ref<const Json::boolean_t&>();
  return true;
}

bool readAsText(std::string& out, const Json& v, ReadError&) {
  out = plainText(v, "");
  return true;
}

bool readAsText(TextMap& out, const Json& v, ReadError& e) {
  if (!v.is_object()) return e.expected("an object", v);
  TextMap items;
  for (const auto& [key, value] : v.items())
    items.emplace(key, plainText(value, ""));
  out = std::move(items);
  return true;
}

}  // namespace velmora::records
