#include "app/core/models/record_codec.h"

#include <nlohmann/json.hpp>

namespace velmora::records {

std::string plainText(const Json& value, const char* nullText) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  if (value.is_null()) return nullText;
  // A number as its digits, a flag as true or false, anything else as its JSON text.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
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
