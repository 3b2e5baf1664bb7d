#pragma once
// The reading and writing of agent records (record_fields.h); included only by the .cpp
// files that define records, and by the agent client for the replies it reads without a
// record (maps of counters, lists of texts).
//
// In a record's .cpp file, inside namespace velmora::records, nested records first:
//   VELMORA_RECORD_CODEC(TrafficPointModel, VELMORA_TRAFFIC_POINT_FIELDS)
// and then, inside namespace velmora:
//   VELMORA_RECORD_DEFINITIONS(TrafficPointModel)

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/models/json_read.h"
#include "app/core/models/record_fields.h"

namespace velmora::records {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

using json_read::ReadError;
using json_read::readValue;

// The plain text of a JSON value: a text as it is, a number as its digits, a flag as
// "true" or "false", null as `nullText`, an array or object as its JSON text.
std::string plainText(const Json& value, const char* nullText);

// The reader and writer of one record; specialised by VELMORA_RECORD_CODEC.
template <class M>
struct Codec;

// --- Strict reading: the JSON type must match ------------------------------------------

template <class T>
bool readValue(std::vector<T>& out, const Json& v, ReadError& e);
template <class T>
bool readValue(std::map<std::string, T>& out, const Json& v, ReadError& e);
template <class M>
bool readValue(M& out, const Json& v, ReadError& e);

template <class T>
bool readValue(std::vector<T>& out, const Json& v, ReadError& e) {
  if (!v.is_array()) return e.expected("a list", v);
  std::vector<T> items;
  items.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    T item{};
    if (!readValue(item, v[i], e)) return e.atIndex(i);
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

template <class T>
bool readValue(std::map<std::string, T>& out, const Json& v, ReadError& e) {
  if (!v.is_object()) return e.expected("an object", v);
  std::map<std::string, T> items;
  for (const auto& [key, value] : v.items()) {
    T item{};
    if (!readValue(item, value, e)) return e.inKey(key);
    items.emplace(key, std::move(item));
  }
  out = std::move(items);
  return true;
}

template <class M>
bool readValue(M& out, const Json& v, ReadError& e) {
  return Codec<M>::read(out, v, e);
}

// Reads a whole value strictly; none (and the reason in `whyNot`) when it cannot be read.
template <class T>
std::optional<T> readStrict(const Json& j, std::string* whyNot = nullptr) {
  ReadError e;
  T out{};
  if (readValue(out, j, e)) return out;
  if (whyNot) *whyNot = e.text();
  return std::nullopt;
}

// --- Reading any value as text -----------------------------------------------------------

bool readAsText(std::string& out, const Json& v, ReadError& e);
bool readAsText(TextMap& out, const Json& v, ReadError& e);

// --- Writing -----------------------------------------------------------------------------

inline OJson writeValue(const std::string& v) {
  return v;
}
inline OJson writeValue(std::int64_t v) {
  return v;
}
inline OJson writeValue(bool v) {
  return v;
}
template <class T>
OJson writeValue(const std::vector<T>& v);
template <class T>
OJson writeValue(const std::map<std::string, T>& v);
template <class M>
OJson writeValue(const M& v);

template <class T>
OJson writeValue(const std::vector<T>& v) {
  OJson array(OJson::value_t::array);
  for (const T& item : v)
    array.push_back(writeValue(item));
  return array;
}

template <class T>
OJson writeValue(const std::map<std::string, T>& v) {
  OJson object(OJson::value_t::object);
  for (const auto& [key, item] : v)
    object[key] = writeValue(item);
  return object;
}

template <class M>
OJson writeValue(const M& v) {
  return Codec<M>::toJson(v);
}

}  // namespace velmora::records

#define VELMORA_RECORD_READ_FIELD_(Type, member, key, def, rule)                            \
  if (k.size() == sizeof(key) - 1 && std::memcmp(k.data(), key, sizeof(key) - 1) == 0) {    \
    if (!v.is_null() && !VELMORA_RECORD_READ_##rule(out.member, v, e)) return e.inKey(key); \
    continue;                                                                               \
  }
#define VELMORA_RECORD_READ_Strict(member, v, e) readValue(member, v, e)
#define VELMORA_RECORD_READ_AsText(member, v, e) readAsText(member, v, e)

#define VELMORA_RECORD_WRITE_FIELD_(Type, member, key, def, rule) o[key] = writeValue(m.member);

#define VELMORA_RECORD_CODEC(Model, FIELDS)                           \
  template <>                                                         \
  struct Codec<Model> {                                               \
    static bool read(Model& out, const Json& j, ReadError& e) {       \
      if (!j.is_object()) return e.expected("an object", j);          \
      for (const auto& [k, v] : j.get_ref<const Json::object_t&>()) { \
        FIELDS(VELMORA_RECORD_READ_FIELD_)                            \
      }                                                               \
      return true;                                                    \
    }                                                                 \
    static OJson toJson(const Model& m) {                             \
      OJson o(OJson::value_t::object);                                \
      FIELDS(VELMORA_RECORD_WRITE_FIELD_)                             \
      return o;                                                       \
    }                                                                 \
  };

#define VELMORA_RECORD_DEFINITIONS(Model)                                              \
  std::optional<Model> Model::fromJson(const nlohmann::json& j, std::string* whyNot) { \
    return records::readStrict<Model>(j, whyNot);                                      \
  }                                                                                    \
  nlohmann::ordered_json Model::toJson() const {                                       \
    return records::Codec<Model>::toJson(*this);                                       \
  }
