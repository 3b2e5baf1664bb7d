#include "app/core/models/json_read.h"

#include <nlohmann/json.hpp>

namespace velmora::json_read {
namespace {

// The library's tree builder, refusing (and so ending the parse at) the first array or
// object nested deeper than the limit.
template <class J>
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<J> {
  using Base = nlohmann::detail::json_sax_dom_parser<J>;

 public:
  DepthLimitedBuilder(J& result, int maxDepth) : Base(result, false), maxDepth_(maxDepth) {}

  bool start_object(std::size_t elements) { return enter() && Base::start_object(elements); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t elements) { return enter() && Base::start_array(elements); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  bool enter() { return ++depth_ <= maxDepth_; }

  int maxDepth_;
  int depth_ = 0;
};

template <class J>
std::optional<J> parseWithLimit(std::string_view text, int maxDepth) {
  J result;
  DepthLimitedBuilder<J> builder(result, maxDepth);
  const bool parsed = J::sax_parse(text, &builder, nlohmann::detail::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed || builder.is_errored()) return std::nullopt;
  return std::optional<J>(std::move(result));
}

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

std::optional<Json> parseLimited(std::string_view text, int maxDepth) {
  return parseWithLimit<Json>(text, maxDepth);
}

std::optional<nlohmann::ordered_json> parseOrderedLimited(std::string_view text, int maxDepth) {
  return parseWithLimit<nlohmann::ordered_json>(text, maxDepth);
}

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
