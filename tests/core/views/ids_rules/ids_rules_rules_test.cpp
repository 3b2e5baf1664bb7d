// The IDS rules view's requests and line texts.
#include "app/core/views/ids_rules/ids_rules_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/models/editor_models.h"

namespace velmora {
namespace {

TEST(IdsRulesChanges, EachActionSendsOneKey) {
  EXPECT_EQ(categoryChange("scan", true).dump(), R"({"enable_category":"scan"})");
  EXPECT_EQ(categoryChange("scan", false).dump(), R"({"disable_category":"scan"})");
  EXPECT_EQ(silenceChange(2001219).dump(), R"({"silence_sid":2001219})");
  EXPECT_EQ(unsilenceChange(2001219).dump(), R"({"unsilence_sid":2001219})");
}

TEST(IdsRulesTexts, CountsAndEmptySignatures) {
  EXPECT_EQ(countedTitle("Silenced signatures", 0), "Silenced signatures (0)");
  EXPECT_EQ(ruleCountText(120, 300, "active", "rules"), "120 active / 300 rules");
  EXPECT_EQ(signatureText(""), "—");
  EXPECT_EQ(signatureText("ET SCAN"), "ET SCAN");
}

TEST(IdsRulesModelRead, UpdatingStatesAndRefusedShapes) {
  for (const auto& [status, updating] : std::vector<std::pair<nlohmann::json, bool>>{
           {"active", true}, {"activating", true}, {"inactive", false}, {nullptr, false}}) {
    auto model = IdsRulesModel::fromJson({{"update_status", status}});
    ASSERT_TRUE(model) << status;
    EXPECT_EQ(model->isUpdating(), updating) << status;
  }
  EXPECT_EQ(IdsRulesModel::fromJson(nlohmann::json::object())->updateStatus, "unknown");
  for (const nlohmann::json& bad :
       {nlohmann::json{{"categories", {{{"name", 5}}}}},
        nlohmann::json{{"disabled_signatures", {{{"sid", 1}, {"disabled_at", 7}}}}},
        nlohmann::json{{"update_status", 1}}}) {
    EXPECT_FALSE(IdsRulesModel::fromJson(bad)) << bad;
  }
}

}  // namespace
}  // namespace velmora
