#pragma once
// Small helpers shared by the document model tests.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"

namespace velmora::testing {

// The realistic document with every section, keys in written order.
inline std::string fullDocumentText() {
  std::ifstream in(std::string(VELMORA_MODELS_TEST_DIR) + "/full_document.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The same document in its compact written form.
inline std::string fullDocumentCompact() {
  return nlohmann::ordered_json::parse(fullDocumentText()).dump();
}

// Reads the document both ways, from a parsed JSON value and from its text, and expects
// the same document or the same failure and reason.
inline std::optional<ConfigModel> readConfig(std::string_view text, std::string* whyNot = nullptr) {
  std::string whyTree, whyText;
  auto fromTree = ConfigModel::fromJson(nlohmann::json::parse(text), &whyTree);
  auto fromText = ConfigModel::fromJsonText(text, &whyText);
  EXPECT_EQ(fromTree.has_value(), fromText.has_value()) << text;
  if (fromTree && fromText) {
    EXPECT_EQ(fromTree->toJsonText(), fromText->toJsonText()) << text;
  } else {
    EXPECT_EQ(whyTree, whyText) << text;
  }
  if (whyNot) *whyNot = whyTree;
  return fromTree;
}

// Reads one model from text and writes it back compactly ("unreadable" when it fails).
template <class M>
std::string readWrite(std::string_view text) {
  auto model = M::fromJson(nlohmann::json::parse(text));
  return model ? model->toJson().dump() : "unreadable";
}

}  // namespace velmora::testing
