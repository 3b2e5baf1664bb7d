#pragma once
// The configuration document's shape, as one table per record: the agent's own check of
// a candidate before it stores it, and the canonical form used to tell whether two
// documents say the same thing.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::agent {

// None when `document` has the document's shape; else a short text naming the first
// offending member, e.g. `policies[3].enabled: expected true or false`.
std::optional<std::string> checkDocument(const nlohmann::json& document);

// The document as a client writes it back: defaults filled in for missing or null members,
// members written only when not empty dropped when empty, agent-maintained members and
// unknown keys dropped. Expects a document that passed checkDocument.
nlohmann::json canonicalDocument(const nlohmann::json& document);

// True when the two documents hold the same configuration ("version", "revision" and
// "updated_at" aside).
bool sameConfiguration(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace velmora::agent
