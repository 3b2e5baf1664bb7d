// Reading the configuration document from its text: exactly what reading the parsed JSON
// value gives, also for the texts that the fast parser takes differently from nlohmann's
// (which are then read the established way), a reason for a text that is not JSON, and a
// bound on nesting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/models/config_model.h"
#include "tests/core/models/model_test_util.h"

namespace velmora {
namespace {

using testing::readConfig;

// readConfig reads both ways and expects the same document or the same reason.
TEST(ConfigReadText, AgreesWithTheParsedValueWhereTheParsersDiffer) {
  struct Case {
    const char* input;
    bool reads;
  };
  const std::vector<Case> cases = {
      // The last of two equal keys counts, also when it is null or of another type.
      {R"({"version":2,"version":3})", true},
      {R"({"version":2,"version":null})", true},
      {R"({"version":"x","version":4})", true},
      {R"({"version":4,"version":"x"})", false},
      {R"({"settings":{"hostname":"a"},"settings":null})", true},
      {R"({"ids":{"disabled_categories":["a"],"disabled_categories":5}})", true},
      {R"({"ids":{"disabled_signatures":[{}],"disabled_signatures":"x"}})", true},
      // Numbers simdjson refuses or keeps apart, nlohmann's reading holds.
      {R"({"revision":123456789012345678901234567890})", false},
      {R"({"unknown":123456789012345678901234567890,"version":5})", true},
      {R"({"revision":-0})", true},
      {R"({"revision":-0.0})", false},
      {R"({"ids":{"disabled_categories":[2.5,-0,1e3,18446744073709551615]}})", true},
      // A byte-order mark before the document.
      {"\xEF\xBB\xBF{\"version\":7}", true},
      // Escapes and characters in texts and keys.
      {R"({"updated_at":"a\u0000b\"\\\/\u00e5\ud83d\ude00","zones":[{"na\u006de":"LAN"}]})", true},
      {" \t\r\n{}\n ", true},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(readConfig(c.input, &why).has_value(), c.reads) << c.input << ": " << why;
  }
}

TEST(ConfigReadText, RefusesWhatIsNotJson) {
  for (const char* input : {"", " ", "{", R"({"version":1}x)", R"({"a":01})", "[\"\\ud800\"]",
                            "{\"updated_at\":\"\xC3\x28\"}", R"({'version':1})", "{\"a\":1,}"}) {
    std::string why;
    EXPECT_FALSE(ConfigModel::fromJsonText(input, &why)) << input;
    EXPECT_EQ(why, "not a JSON text") << input;
  }
}

// Up to kMaxTextDepth levels of arrays and objects read (unknown keys are dropped); one
// more is refused without reading, whichever parser sees it.
TEST(ConfigReadText, RefusesNestingDeeperThanTheLimit) {
  auto nested = [](int levels, const char* inner) {
    std::string text = R"({"unknown":)";
    for (int i = 1; i < levels; ++i)
      text += '[';
    text += inner;
    for (int i = 1; i < levels; ++i)
      text += ']';
    return text + "}";
  };
  for (const char* inner : {"1", "123456789012345678901234567890"}) {
    std::string why;
    EXPECT_TRUE(ConfigModel::fromJsonText(nested(ConfigModel::kMaxTextDepth, inner), &why))
        << inner << ": " << why;
    EXPECT_FALSE(ConfigModel::fromJsonText(nested(ConfigModel::kMaxTextDepth + 1, inner), &why))
        << inner;
    EXPECT_EQ(why, "the document nests arrays and objects deeper than 64 levels") << inner;
  }
  const std::string deep(100000, '[');
  EXPECT_FALSE(ConfigModel::fromJsonText(deep + std::string(100000, ']')));
}

// A text too deep that is not JSON either is refused as not JSON, as a shallow one is,
// also where the deep part comes before the fault.
TEST(ConfigReadText, DeepTextThatIsNotJsonIsRefusedAsNotJson) {
  const std::string deep(ConfigModel::kMaxTextDepth + 10, '[');
  for (const std::string& input : {R"({"gateway":)" + deep + R"("","mtu":1})", deep + "1,}",
                                   deep + std::string(ConfigModel::kMaxTextDepth + 10, ']') + "x"}) {
    std::string why;
    EXPECT_FALSE(ConfigModel::fromJsonText(input, &why)) << input;
    EXPECT_EQ(why, "not a JSON text") << input;
  }
}

TEST(ConfigReadText, FullDocumentReadsAlike) {
  const std::string text = testing::fullDocumentCompact();
  auto cfg = ConfigModel::fromJsonText(text);
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->toJsonText(), text);
}

}  // namespace
}  // namespace velmora
