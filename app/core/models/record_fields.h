#pragma once
// How the records that views read from the agent (log entries, leases, alerts, device
// statistics...) are declared, read and written.
//
// A record is a plain struct declared from one field list, as the document models are
// (model_fields.h), but without copies: the agent's answers are only read and shown.
//
//   X(member type, member name, "json_key", default, Rule)
//
// The default is what a missing or null key reads as. Rule is one of:
//   Strict  the JSON type must be the member's type; another type makes the whole
//           record unreadable (and with it the whole answer that holds it).
//   AsText  any JSON value is taken as its plain text (a number as its digits, a flag as
//           "true" or "false", null as ""); for a TextMap, each value of the object.
//
// Member types: std::string (text), std::int64_t (integer: a JSON number without a
// fraction part that fits in 64 bits), bool (flag), std::vector<T> (JSON array),
// std::map<std::string, T> (JSON object; its keys in sorted order), or another record.
// Name a map or list type with an alias (a comma in a macro argument splits it).
//
// A declared record has:
//   static std::optional<Model> fromJson(const nlohmann::json&, std::string* whyNot);
//   nlohmann::ordered_json toJson() const;    // every field, in the order of the list
//   bool operator==(const Model&) const;
// The reading and writing code is made in the record's .cpp file with
// VELMORA_RECORD_CODEC and VELMORA_RECORD_DEFINITIONS (record_codec.h).

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velmora {

// A JSON object whose values are all taken as text.
using TextMap = std::map<std::string, std::string>;

}  // namespace velmora

#define VELMORA_RECORD_MEMBER_(Type, member, key, def, rule) Type member = def;

#define VELMORA_RECORD_BODY(Model, FIELDS)                                                      \
  FIELDS(VELMORA_RECORD_MEMBER_)                                                                \
  static std::optional<Model> fromJson(const nlohmann::json& j, std::string* whyNot = nullptr); \
  nlohmann::ordered_json toJson() const;                                                        \
  bool operator==(const Model&) const = default;
