#pragma once
// How a document model is declared: one field list per model, from which its members,
// its Changes record, and (in config_model.cpp) its reader, writers and copy are made.
//
// A field list is a macro taking one argument X and calling X once per JSON key, in the
// order in which the members are held (which is also the written order, unless the
// model names another written order in config_model.cpp):
//
//   X(member type, member name, "json_key", default, Rule)
//
// The default is what a missing or null key reads as. Rule is one of:
//   Always    strict type; always written; replaceable through copyWith.
//   WhenSet   strict type; written only when not empty, not 0, or present; replaceable.
//   Kept      strict type; always written; carried over by every copy (not in Changes).
//   ReadOnly  strict type; never written; carried over by every copy (not in Changes).
//   Lenient   a value that is not a JSON array reads as an empty list; written only when
//             not empty; replaceable.
//
// Member types: std::string (text), std::int64_t (integer), bool (flag),
// ImmutableList<std::string> (list of texts), ImmutableList<XModel> (list of records),
// std::shared_ptr<const XModel> (optional record; null when absent).

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// One member per field, with its default.
#define VELMORA_FIELD_MEMBER_(Type, member, key, def, rule) Type member = def;

// One optional replacement per field that a copy may replace.
#define VELMORA_FIELD_CHANGE_(Type, member, key, def, rule) \
  VELMORA_FIELD_CHANGE_##rule(Type, member)
#define VELMORA_FIELD_CHANGE_Always(Type, member) std::optional<Type> member = {};
#define VELMORA_FIELD_CHANGE_WhenSet(Type, member) std::optional<Type> member = {};
#define VELMORA_FIELD_CHANGE_Lenient(Type, member) std::optional<Type> member = {};
#define VELMORA_FIELD_CHANGE_Kept(Type, member)
#define VELMORA_FIELD_CHANGE_ReadOnly(Type, member)

// The body of a model struct: its members, Changes, and the three operations.
//
// fromJson reads the record from a JSON value; on a wrong JSON type anywhere it yields
// nothing and, when whyNot is given, stores a short reason naming the JSON path of the
// offending value ("policies[3].enabled: expected a flag, got a string").
// copyWith keeps every member that the Changes do not give; a given null optional
// record also keeps the old one, so a copy never removes a section.
#define VELMORA_MODEL_BODY(Model, FIELDS)                                                       \
  FIELDS(VELMORA_FIELD_MEMBER_)                                                                 \
  struct Changes {                                                                              \
    FIELDS(VELMORA_FIELD_CHANGE_)                                                               \
  };                                                                                            \
  static std::optional<Model> fromJson(const nlohmann::json& j, std::string* whyNot = nullptr); \
  nlohmann::ordered_json toJson() const;                                                        \
  Model copyWith(const Changes& changes) const;
