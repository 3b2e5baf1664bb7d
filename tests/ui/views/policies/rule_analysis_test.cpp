// The rule table's analysis against the demo agent: lint badges with the covering rule in
// their tooltips, the summary that filters the table, and the trace panel.
#include <gtest/gtest.h>

#include "app/ui/views/policies/policies_screen.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class RuleAnalysisTest : public ViewTest {
 protected:
  void SetUp() override { logIn(); }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  void open() {
    screen = std::make_unique<PoliciesScreen>(*provider, timers);
    show(*screen);
    ASSERT_TRUE(testing::runUntil([this] {
      return screen->countsLoaded() && screen->lint() &&
             screen->lint()->findings.size() > 0;
    }));
  }
  // The working document with `rules` in front of its policies.
  void prepend(std::vector<PolicyModel> rules) {
    ConfigModel doc = *provider->workingConfig();
    auto policies = doc.policies;
    for (std::size_t i = 0; i < rules.size(); ++i)
      policies = policies.insert(i, rules[i]);
    ASSERT_TRUE(testing::blockOn(provider->updateCandidate(doc.copyWith({.policies = policies}))));
    waitForStore();
  }
  std::unique_ptr<PoliciesScreen> screen;
};

TEST_F(RuleAnalysisTest, AShadowedRuleCarriesABadgeNamingTheRuleThatCoversIt) {
  prepend({{.id = "pol_all_out", .name = "Everything out", .sourceZone = "LAN", .destZone = "WAN"},
           {.id = "pol_web_out",
            .name = "No web out",
            .sourceZone = "LAN",
            .destZone = "WAN",
            .service = "HTTPS",
            .action = "drop"}});
  open();
  ASSERT_TRUE(testing::runUntil([this] {
    const auto findings = screen->lint()->findingsFor(1);
    return !findings.empty() && findings.front().kind == analysis::LintKind::shadowed;
  }));
  EXPECT_EQ(screen->lint()->findingsFor(1).front().coveredBy, 0u);
  EXPECT_NE(screen->rowTexts(1)[2].find("[SHADOWED]"), std::string::npos) << screen->rowTexts(1)[2];
  EXPECT_EQ(screen->rowTexts(0)[2].find("[SHADOWED]"), std::string::npos);
  EXPECT_NE(screen->nameTooltip(1).find("Shadowed by rule 1 \u201CEverything out\u201D"),
            std::string::npos)
      << screen->nameTooltip(1);

  // The summary counts the findings and, pressed, shows only the rules with findings.
  Gtk::ToggleButton& summary = screen->lintSummary();
  ASSERT_TRUE(summary.get_visible());
  EXPECT_NE(summary.get_label().find("shadowed"), std::string::npos) << summary.get_label();
  EXPECT_EQ(summary.get_accessible()->get_name(), summary.get_label());
  summary.set_active(true);
  testing::drainMainContext();
  std::size_t flagged = 0;
  for (std::size_t i = 0; i < provider->workingConfig()->policies.size(); ++i)
    flagged += screen->lint()->findingsFor(i).empty() ? 0 : 1;
  int shown = 0;
  for (int row = 0; row < screen->rowCount(); ++row)
    shown += screen->rowKind(row) == RuleRowKind::policy ? 1 : 0;
  EXPECT_EQ(static_cast<std::size_t>(shown), flagged);
  EXPECT_LT(flagged, provider->workingConfig()->policies.size());
  summary.set_active(false);
  testing::drainMainContext();
  shown = 0;
  for (int row = 0; row < screen->rowCount(); ++row)
    shown += screen->rowKind(row) == RuleRowKind::policy ? 1 : 0;
  EXPECT_EQ(static_cast<std::size_t>(shown), provider->workingConfig()->policies.size());
}

TEST_F(RuleAnalysisTest, TheTraceAnswersAsTheUserTypesAndSelectsTheDecidingRule) {
  prepend({{.id = "pol_dns", .name = "Resolver out", .sourceZone = "LAN", .destZone = "WAN",
            .service = "DNS"}});
  open();
  ASSERT_TRUE(testing::click(screen->traceButton()));
  TracePanel& panel = screen->tracePanel();
  ASSERT_TRUE(panel.get_visible());
  EXPECT_TRUE(panel.sourceField().is_focus());
  const ConfigModel& doc = *provider->workingConfig();
  // A LAN address of the document.
  std::string lanAddress;
  for (const InterfaceModel& i : doc.interfaces) {
    if (i.zone == "LAN" && i.ipv4.find('/') != std::string::npos) {
      lanAddress = i.ipv4.substr(0, i.ipv4.rfind('.')) + ".77";
      break;
    }
  }
  ASSERT_FALSE(lanAddress.empty());
  panel.sourceField().set_text(lanAddress);
  panel.destinationField().set_text("9.9.9.9");
  panel.portField().set_text("53");
  ASSERT_TRUE(panel.result());
  EXPECT_NE(panel.result()->ruleName, "Resolver out");  // TCP: not the resolver's service
  analysis::Connection dns{lanAddress, "9.9.9.9", "udp", 53};
  panel.fill(dns);
  ASSERT_TRUE(panel.result());
  EXPECT_EQ(panel.result()->ruleName, "Resolver out");
  EXPECT_EQ(panel.verdictText().get_text(), "Accepted by \u201CResolver out\u201D");
  EXPECT_EQ(screen->table().get_selection()->count_selected_rows(), 1);
  EXPECT_EQ(screen->table().get_selection()->get_selected_rows().front().to_string(), "0");
  EXPECT_EQ(panel.whyNotLines().size(), 0u);  // the first rule decides
  // Typing another port traces again at once.
  panel.portField().set_text("443");
  ASSERT_TRUE(panel.result());
  EXPECT_NE(panel.result()->ruleName, "Resolver out");
  EXPECT_FALSE(panel.whyNotLines().empty());
  EXPECT_NE(panel.whyNotLines().front().find("Resolver out"), std::string::npos);
}

}  // namespace
}  // namespace velmora
