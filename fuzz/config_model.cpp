// Reading the configuration document from any input: a document or a failure, never a
// crash or a hang. A document that reads must write itself exactly as the JSON library
// writes its tree, and read back to the very same text.
#include "app/models/config_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/models/json_read.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Parsed as the client parses an agent's answer: too deep a value is refused.
  const auto parsed =
      velmora::json_read::parseLimited(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const nlohmann::json& json = *parsed;

  std::string why;
  const auto cfg = velmora::ConfigModel::fromJson(json, &why);
  if (!cfg) {
    if (why.empty()) fail("a failed read gave no reason", json.dump());
    return 0;
  }
  const std::string text = cfg->toJsonText();
  if (text != cfg->toJson().dump()) fail("toJsonText differs from toJson().dump()", text);

  const auto again =
      velmora::ConfigModel::fromJson(nlohmann::json::parse(text, nullptr, false), &why);
  if (!again) fail(("a written document does not read back: " + why).c_str(), text);
  if (again->toJsonText() != text) fail("a written document reads back differently", text);
  return 0;
}
