#include "app/core/models/config_model.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/models/json_read.h"
#include "app/core/models/config_model_list.h"
#include "app/core/models/json_text.h"

// Every model's reader, writers and copy are made from its field list (config_model.h).
// Reading walks each JSON object once and dispatches on the key; keys that no list names
// are skipped, so they are dropped.

namespace velmora {
namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

enum class Rule { Always, WhenSet, Kept, ReadOnly, Lenient };

// ---- Reading ------------------------------------------------------------------------------

using json_read::ReadError;
using json_read::readValue;

// The reader and writers of one model; specialised for every model below.
template <class M>
struct Codec;

bool readValue(ImmutableList<std::string>& out, const Json& v, ReadError& e) {
  if (!v.is_array()) return e.expected("a list", v);
  const auto& array = v.get_ref<const Json::array_t&>();
  std::vector<std::shared_ptr<const std::string>> items;
  items.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) {
      e.expected("a text", array[i]);
      return e.atIndex(i);
    }
    items.push_back(std::make_shared<const std::string>(array[i].get_ref<const std::string&>()));
  }
  out = ImmutableList<std::string>::fromShared(std::move(items));
  return true;
}

template <class M>
bool readValue(ImmutableList<M>& out, const Json& v, ReadError& e) {
  if (!v.is_array()) return e.expected("a list", v);
  const auto& array = v.get_ref<const Json::array_t&>();
  std::vector<std::shared_ptr<const M>> items;
  items.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    auto item = std::make_shared<M>();
    if (!Codec<M>::read(*item, array[i], e)) return e.atIndex(i);
    items.push_back(std::move(item));
  }
  out = ImmutableList<M>::fromShared(std::move(items));
  return true;
}

template <class M>
bool readValue(std::shared_ptr<const M>& out, const Json& v, ReadError& e) {
  auto record = std::make_shared<M>();
  if (!Codec<M>::read(*record, v, e)) return false;
  out = std::move(record);
  return true;
}

// The lenient lists: a value that is not an array reads as an empty list.
bool readLenient(ImmutableList<DisabledSignatureModel>& out, const Json& v, ReadError& e) {
  return !v.is_array() || readValue(out, v, e);
}

// Strings as they are, numbers as their decimal text; other elements are left out
// (inventing a category from true or null would help nobody).
bool readLenient(ImmutableList<std::string>& out, const Json& v, ReadError&) {
  if (!v.is_array()) return true;
  std::vector<std::shared_ptr<const std::string>> items;
  for (const Json& element : v.get_ref<const Json::array_t&>()) {
    if (element.is_string()) {
      items.push_back(std::make_shared<const std::string>(element.get_ref<const std::string&>()));
    } else if (element.is_number()) {
      items.push_back(std::make_shared<const std::string>(element.dump()));
    }
  }
  out = ImmutableList<std::string>::fromShared(std::move(items));
  return true;
}

template <Rule R, class T>
bool readField(T& out, const Json& v, ReadError& e) {
  if constexpr (R == Rule::Lenient) {
    return readLenient(out, v, e);
  } else {
    return readValue(out, v, e);
  }
}

template <class M>
std::optional<M> readDocument(const Json& j, std::string* whyNot) {
  ReadError e;
  M out;
  if (Codec<M>::read(out, j, e)) return out;
  if (whyNot) *whyNot = e.text();
  return std::nullopt;
}

// ---- Writing ------------------------------------------------------------------------------

bool isSet(const std::string& v) {
  return !v.empty();
}
bool isSet(std::int64_t v) {
  return v != 0;
}
template <class T>
bool isSet(const ImmutableList<T>& v) {
  return !v.empty();
}
template <class M>
bool isSet(const std::shared_ptr<const M>& v) {
  return v != nullptr;
}

template <Rule R, class T>
bool isWritten(const T& value) {
  if constexpr (R == Rule::ReadOnly) {
    return false;
  } else if constexpr (R == Rule::WhenSet || R == Rule::Lenient) {
    return isSet(value);
  } else {
    return true;
  }
}

// A record that must always be written (the settings) is written with its defaults when
// code left it null.
template <class M>
const M& orDefault(const std::shared_ptr<const M>& p) {
  static const M empty;
  return p ? *p : empty;
}

OJson toJsonValue(const std::string& v) {
  return v;
}
OJson toJsonValue(std::int64_t v) {
  return v;
}
OJson toJsonValue(bool v) {
  return v;
}
OJson toJsonValue(const ImmutableList<std::string>& v) {
  OJson array(OJson::value_t::array);
  for (const std::string& s : v)
    array.push_back(s);
  return array;
}
template <class M>
OJson toJsonValue(const ImmutableList<M>& v) {
  OJson array(OJson::value_t::array);
  for (const M& m : v)
    array.push_back(Codec<M>::toJson(m));
  return array;
}
template <class M>
OJson toJsonValue(const std::shared_ptr<const M>& v) {
  return Codec<M>::toJson(orDefault(v));
}

// The compact JSON text, written directly.
struct TextOut {
  std::string text;
  bool validUtf8 = true;
};

void writeValueText(TextOut& out, const std::string& v) {
  if (!appendJsonString(out.text, v)) out.validUtf8 = false;
}
void writeValueText(TextOut& out, std::int64_t v) {
  appendJsonInteger(out.text, v);
}
void writeValueText(TextOut& out, bool v) {
  out.text += v ? "true" : "false";
}
template <class T>
void writeValueText(TextOut& out, const ImmutableList<T>& v) {
  out.text += '[';
  bool first = true;
  for (const T& item : v) {
    if (!first) out.text += ',';
    first = false;
    if constexpr (std::is_same_v<T, std::string>) {
      writeValueText(out, item);
    } else {
      Codec<T>::writeText(out, item);
    }
  }
  out.text += ']';
}
template <class M>
void writeValueText(TextOut& out, const std::shared_ptr<const M>& v) {
  Codec<M>::writeText(out, orDefault(v));
}

// ---- Copying ------------------------------------------------------------------------------

template <class T>
void applyChange(T& to, const std::optional<T>& change) {
  if (change) to = *change;
}
// A given null record keeps the old one: a copy never removes a section.
template <class M>
void applyChange(std::shared_ptr<const M>& to,
                 const std::optional<std::shared_ptr<const M>>& change) {
  if (change && *change) to = *change;
}

// ---- One codec per model, from its field list ---------------------------------------------

#define VELMORA_READ_FIELD_(Type, member, key, def, rule)                                \
  if (k.size() == sizeof(key) - 1 && std::memcmp(k.data(), key, sizeof(key) - 1) == 0) { \
    if (!v.is_null() && !readField<Rule::rule>(out.member, v, e)) return e.inKey(key);   \
    continue;                                                                            \
  }

#define VELMORA_WRITE_JSON_(Type, member, key, def, rule) \
  if (isWritten<Rule::rule>(m.member)) o[key] = toJsonValue(m.member);

#define VELMORA_WRITE_TEXT_(Type, member, key, def, rule) \
  if (isWritten<Rule::rule>(m.member)) {                  \
    if (!first) out.text += ',';                          \
    first = false;                                        \
    out.text.append("\"" key "\":", sizeof(key) + 2);     \
    writeValueText(out, m.member);                        \
  }

#define VELMORA_CODEC_(Model, FIELDS, WRITTEN)                        \
  template <>                                                         \
  struct Codec<Model> {                                               \
    static bool read(Model& out, const Json& j, ReadError& e) {       \
      if (!j.is_object()) return e.expected("an object", j);          \
      for (const auto& [k, v] : j.get_ref<const Json::object_t&>()) { \
        FIELDS(VELMORA_READ_FIELD_)                                   \
      }                                                               \
      return true;                                                    \
    }                                                                 \
    static OJson toJson(const Model& m) {                             \
      OJson o(OJson::value_t::object);                                \
      WRITTEN(VELMORA_WRITE_JSON_)                                    \
      return o;                                                       \
    }                                                                 \
    static void writeText(TextOut& out, const Model& m) {             \
      out.text += '{';                                                \
      [[maybe_unused]] bool first = true;                             \
      WRITTEN(VELMORA_WRITE_TEXT_)                                    \
      out.text += '}';                                                \
    }                                                                 \
  };

#define VELMORA_COPY_FIELD_(Type, member, key, def, rule) VELMORA_COPY_FIELD_##rule(member)
#define VELMORA_COPY_FIELD_Always(member) applyChange(out.member, changes.member);
#define VELMORA_COPY_FIELD_WhenSet(member) applyChange(out.member, changes.member);
#define VELMORA_COPY_FIELD_Lenient(member) applyChange(out.member, changes.member);
#define VELMORA_COPY_FIELD_Kept(member)
#define VELMORA_COPY_FIELD_ReadOnly(member)

#define VELMORA_MODEL_DEFINITIONS_(Model, FIELDS, WRITTEN)                             \
  std::optional<Model> Model::fromJson(const nlohmann::json& j, std::string* whyNot) { \
    return readDocument<Model>(j, whyNot);                                             \
  }                                                                                    \
  nlohmann::ordered_json Model::toJson() const {                                       \
    return Codec<Model>::toJson(*this);                                                \
  }                                                                                    \
  Model Model::copyWith(const Changes& changes) const {                                \
    Model out = *this;                                                                 \
    FIELDS(VELMORA_COPY_FIELD_)                                                        \
    return out;                                                                        \
  }

VELMORA_ALL_MODELS(VELMORA_CODEC_)

}  // namespace

VELMORA_ALL_MODELS(VELMORA_MODEL_DEFINITIONS_)

const std::shared_ptr<const SettingsModel>& defaultSettings() {
  static const auto settings = std::make_shared<const SettingsModel>();
  return settings;
}

std::string ConfigModel::toJsonText() const {
  TextOut out;
  Codec<ConfigModel>::writeText(out, *this);
  if (out.validUtf8) return std::move(out.text);
  return toJson().dump(-1, ' ', false, OJson::error_handler_t::replace);
}

}  // namespace velmora
