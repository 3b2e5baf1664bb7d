// Reading the configuration document from any input: a document or a failure, never a
// crash or a hang. A document that reads must write itself exactly as the JSON library
// writes its tree, and read back to the very same text. Reading the text directly
// (fromJsonText) must give what reading nlohmann's tree of it gives: the same document, or
// the same failure and reason; a text nlohmann refuses, or one nested deeper than the
// limit, is refused.
#include "app/core/models/config_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
  std::abort();
}

int depthOf(const nlohmann::json& root) {
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 1}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth > deepest) deepest = depth;
    for (const nlohmann::json& child : *value)
      pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string whyText;
  const auto fromText = velmora::ConfigModel::fromJsonText(input, &whyText);
  if (!fromText && whyText.empty()) fail("a failed text read gave no reason", input);

  const auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    if (fromText || whyText != "not a JSON text") fail("a text that is not JSON read", input);
    return 0;
  }
  if (depthOf(json) > velmora::ConfigModel::kMaxTextDepth) {
    if (fromText) fail("a text nested deeper than the limit read", input);
    return 0;
  }

  std::string why;
  const auto cfg = velmora::ConfigModel::fromJson(json, &why);
  if (!cfg) {
    if (why.empty()) fail("a failed read gave no reason", json.dump());
    if (fromText || whyText != why) fail("the text read differs from the tree read", input);
    return 0;
  }
  if (!fromText || fromText->toJsonText() != cfg->toJsonText()) {
    fail("the text read differs from the tree read", input);
  }
  const std::string text = cfg->toJsonText();
  if (text != cfg->toJson().dump()) fail("toJsonText differs from toJson().dump()", text);

  const auto again =
      velmora::ConfigModel::fromJson(nlohmann::json::parse(text, nullptr, false), &why);
  if (!again) fail(("a written document does not read back: " + why).c_str(), text);
  if (again->toJsonText() != text) fail("a written document reads back differently", text);
  return 0;
}
