// Reading the configuration document from its JSON text.
//
// simdjson parses the text into its tape, several times faster than nlohmann's parser
// builds a tree, and the tape is walked straight into the models. That walk only decides
// whether the text reads: a text that does not (a wrong JSON type, or something simdjson
// refuses while nlohmann accepts it, such as an integer beyond 64 bits or a leading
// byte-order mark) is read once more the established way, through nlohmann::json and
// fromJson, so the document, the failure and its reason are exactly those of fromJson.
// Failures are rare and small, so reading them twice costs nothing that matters.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"
#include "app/core/models/config_model_list.h"

namespace velmora {
namespace {

using Element = simdjson::dom::element;
using ElementType = simdjson::dom::element_type;

enum class Rule { Always, WhenSet, Kept, ReadOnly, Lenient };

constexpr const char* kTooDeep = "the document nests arrays and objects deeper than 64 levels";
static_assert(ConfigModel::kMaxTextDepth == 64, "kTooDeep names the limit");

// The reader of one model; specialised for every model below.
template <class M>
struct TextCodec;

bool readFast(std::string& out, Element v) {
  std::string_view text;
  if (v.get_string().get(text) != simdjson::SUCCESS) return false;
  out.assign(text.data(), text.size());
  return true;
}

// An integer that fits in 64 signed bits; simdjson keeps larger ones apart (UINT64) and
// a number with a fraction part or exponent as a double, both of which fromJson refuses.
bool readFast(std::int64_t& out, Element v) {
  if (v.type() != ElementType::INT64) return false;
  return v.get_int64().get(out) == simdjson::SUCCESS;
}

bool readFast(bool& out, Element v) {
  return v.get_bool().get(out) == simdjson::SUCCESS;
}

bool readFast(ImmutableList<std::string>& out, Element v) {
  simdjson::dom::array array;
  if (v.get_array().get(array) != simdjson::SUCCESS) return false;
  std::vector<std::shared_ptr<const std::string>> items;
  items.reserve(array.size());
  for (Element element : array) {
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS) return false;
    items.push_back(std::make_shared<const std::string>(text));
  }
  out = ImmutableList<std::string>::fromShared(std::move(items));
  return true;
}

template <class M>
bool readFast(ImmutableList<M>& out, Element v) {
  simdjson::dom::array array;
  if (v.get_array().get(array) != simdjson::SUCCESS) return false;
  std::vector<std::shared_ptr<const M>> items;
  items.reserve(array.size());
  for (Element element : array) {
    auto item = std::make_shared<M>();
    if (!TextCodec<M>::read(*item, element)) return false;
    items.push_back(std::move(item));
  }
  out = ImmutableList<M>::fromShared(std::move(items));
  return true;
}

template <class M>
bool readFast(std::shared_ptr<const M>& out, Element v) {
  auto record = std::make_shared<M>();
  if (!TextCodec<M>::read(*record, v)) return false;
  out = std::move(record);
  return true;
}

// The lenient lists: a value that is not an array reads as an empty list.
bool readLenient(ImmutableList<DisabledSignatureModel>& out, Element v) {
  if (!v.is_array()) {
    out = {};
    return true;
  }
  return readFast(out, v);
}

// Texts as they are, integers as their decimal text, other elements left out. A number
// with a fraction part goes the established way, which writes it as nlohmann does.
bool readLenient(ImmutableList<std::string>& out, Element v) {
  simdjson::dom::array array;
  if (v.get_array().get(array) != simdjson::SUCCESS) {
    out = {};
    return true;
  }
  std::vector<std::shared_ptr<const std::string>> items;
  for (Element element : array) {
    switch (element.type()) {
      case ElementType::STRING:
        items.push_back(std::make_shared<const std::string>(element.get_string().value_unsafe()));
        break;
      case ElementType::INT64:
        items.push_back(std::make_shared<const std::string>(
            std::to_string(element.get_int64().value_unsafe())));
        break;
      case ElementType::UINT64:
        items.push_back(std::make_shared<const std::string>(
            std::to_string(element.get_uint64().value_unsafe())));
        break;
      case ElementType::DOUBLE:
        return false;
      default:
        break;
    }
  }
  out = ImmutableList<std::string>::fromShared(std::move(items));
  return true;
}

template <Rule R, class T>
bool readField(T& out, Element v) {
  if constexpr (R == Rule::Lenient) {
    return readLenient(out, v);
  } else {
    return readFast(out, v);
  }
}

// A null member reads as the default, also when the key came before with another value
// (nlohmann keeps the last of two equal keys, and fromJson then skips the null).
#define VELMORA_TEXT_READ_FIELD_(Type, member, key, def, rule)                           \
  if (k.size() == sizeof(key) - 1 && std::memcmp(k.data(), key, sizeof(key) - 1) == 0) { \
    if (v.is_null()) {                                                                   \
      out.member = def;                                                                  \
    } else if (!readField<Rule::rule>(out.member, v)) {                                  \
      return false;                                                                      \
    }                                                                                    \
    continue;                                                                            \
  }

#define VELMORA_TEXT_CODEC_(Model, FIELDS, WRITTEN)                      \
  template <>                                                            \
  struct TextCodec<Model> {                                              \
    static bool read(Model& out, Element j) {                            \
      simdjson::dom::object object;                                      \
      if (j.get_object().get(object) != simdjson::SUCCESS) return false; \
      for (const auto [k, v] : object) {                                 \
        FIELDS(VELMORA_TEXT_READ_FIELD_)                                 \
      }                                                                  \
      return true;                                                       \
    }                                                                    \
  };

VELMORA_ALL_MODELS(VELMORA_TEXT_CODEC_)

// The fast way; false when the text does not read this way (tooDeep set when it nests
// deeper than the limit).
bool readThroughTape(ConfigModel& out, std::string_view text, bool& tooDeep) {
  simdjson::dom::parser parser;
  // simdjson's depth counts one more than the levels of arrays and objects.
  if (parser.allocate(text.size(), ConfigModel::kMaxTextDepth + 1) != simdjson::SUCCESS) {
    return false;
  }
  Element root;
  const auto error = parser.parse(text.data(), text.size()).get(root);
  if (error == simdjson::DEPTH_ERROR) {
    tooDeep = true;
    return false;
  }
  return error == simdjson::SUCCESS && TextCodec<ConfigModel>::read(out, root);
}

// Whether a value nests arrays and objects more than `limit` levels deep (a lone array
// or object is one level). Walks without recursion.
bool nestsDeeperThan(const nlohmann::json& root, int limit) {
  std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 1}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth > limit) return true;
    for (const nlohmann::json& child : *value)
      pending.emplace_back(&child, depth + 1);
  }
  return false;
}

// How deep the arrays and objects of a valid JSON text nest, empty ones included (the
// tape does not count an empty innermost container).
int nestingOf(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<ConfigModel> ConfigModel::fromJsonText(std::string_view text, std::string* whyNot) {
  bool tooDeep = false;
  {
    ConfigModel out;
    if (readThroughTape(out, text, tooDeep)) {
      if (nestingOf(text) <= kMaxTextDepth) return out;
      tooDeep = true;
    }
  }
  if (!tooDeep) {
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
      if (whyNot) *whyNot = "not a JSON text";
      return std::nullopt;
    }
    if (!nestsDeeperThan(json, kMaxTextDepth)) return fromJson(json, whyNot);
  }
  if (whyNot) {
    // A text that is both too deep and not JSON at all is refused as not JSON, whichever
    // of the two the fast reader met first (the check builds nothing and does not recurse).
    *whyNot = nlohmann::json::accept(text) ? kTooDeep : "not a JSON text";
  }
  return std::nullopt;
}

}  // namespace velmora
