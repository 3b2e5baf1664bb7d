#pragma once
// The IDS rules view's rules, without a display: the change requests it sends to the
// agent and the texts of its lines.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velmora {

// {"enable_category": name} to turn a category on, {"disable_category": name} to turn it
// off.
nlohmann::ordered_json categoryChange(const std::string& name, bool on);
// {"silence_sid": sid}: the engine stops raising the signature's alerts.
nlohmann::ordered_json silenceChange(std::int64_t sid);
// {"unsilence_sid": sid}: a silenced signature alerts again.
nlohmann::ordered_json unsilenceChange(std::int64_t sid);

// A card's title with its count: "Silenced signatures (3)".
std::string countedTitle(const std::string& title, std::size_t count);
// A category's rule count: "120 active / 300 rules".
std::string ruleCountText(std::int64_t enabled, std::int64_t total, const std::string& active,
                          const std::string& rules);
// A silenced signature's text, "—" when it is empty.
std::string signatureText(const std::string& signature);

}  // namespace velmora
