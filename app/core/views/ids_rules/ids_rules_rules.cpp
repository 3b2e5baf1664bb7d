#include "app/core/views/ids_rules/ids_rules_rules.h"

#include <nlohmann/json.hpp>

namespace velmora {

nlohmann::ordered_json categoryChange(const std::string& name, bool on) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body[on ? "enable_category" : "disable_category"] = name;
  return body;
}

nlohmann::ordered_json silenceChange(std::int64_t sid) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["silence_sid"] = sid;
  return body;
}

nlohmann::ordered_json unsilenceChange(std::int64_t sid) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["unsilence_sid"] = sid;
  return body;
}

std::string countedTitle(const std::string& title, std::size_t count) {
  return title + " (" + std::to_string(count) + ")";
}

std::string ruleCountText(std::int64_t enabled, std::int64_t total, const std::string& active,
                          const std::string& rules) {
  return std::to_string(enabled) + " " + active + " / " + std::to_string(total) + " " + rules;
}

std::string signatureText(const std::string& signature) {
  return signature.empty() ? "—" : signature;
}

}  // namespace velmora
