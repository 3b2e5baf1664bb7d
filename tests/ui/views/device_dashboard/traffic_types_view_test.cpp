// The traffic types against the demo agent and with scripted answers: the legend in the
// answer's order, the warning while the IDS listens after NAT, a range change that
// reloads at once, the per-device bars, the help dialog and the failure card.
#include "app/ui/views/device_dashboard/traffic_types_view.h"

#include <gtest/gtest.h>

#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

Task<std::optional<TrafficTypesModel>> answerWith(std::optional<TrafficTypesModel> answer) {
  co_return answer;
}

class TrafficTypesTest : public ViewTest {};

TEST_F(TrafficTypesTest, ShowsTheAgentsBreakdown) {
  logIn();
  TrafficTypesView view(*provider, timers);
  show(view);
  ASSERT_TRUE(testing::runUntil([&] { return !view.loading(); }));
  ASSERT_TRUE(view.hasData());
  EXPECT_FALSE(view.legendTexts().empty());
  EXPECT_GT(view.domainCount(), 0);
  EXPECT_FALSE(view.bars().empty());
  const int before = agent.requestsTo("GET", "/api/v1/dashboard/traffic-types");
  timers.advance(TrafficTypesView::kPeriod);
  ASSERT_TRUE(testing::runUntil(
      [&] { return agent.requestsTo("GET", "/api/v1/dashboard/traffic-types") > before; }));
}

TEST_F(TrafficTypesTest, LegendWarningRangeHelpAndFailure) {
  TrafficTypesModel data;
  data.categories = {{.category = "web", .rx = 0, .tx = 0},
                     {.category = "streaming", .rx = 2048, .tx = 1024}};
  data.perDevice = {{"10.0.0.2", {{.category = "gaming", .rx = 0, .tx = 0}}},
                    {"10.0.0.3", {{.category = "web", .rx = 10, .tx = 0}}}};
  data.idsOnInside = false;
  std::optional<TrafficTypesModel> next = data;
  std::vector<std::string> asked;
  TrafficTypesView view(*provider, timers, [&](std::string range) {
    asked.push_back(range);
    return answerWith(next);
  });
  show(view);
  EXPECT_EQ(view.legendTexts(),
            (std::vector<std::string>{"Web ↓ 0 B ↑ 0 B", "Streaming ↓ 2.0 kB ↑ 1.0 kB"}));
  EXPECT_EQ(view.donut().readOutText(0), "Streaming: 3.0 kB");  // the empty one is no slice
  EXPECT_TRUE(view.warningShown());
  ASSERT_EQ(view.bars().size(), 1u);  // 10.0.0.2 has no traffic
  EXPECT_EQ(view.bars()[0].name, "10.0.0.3");

  next->idsOnInside = true;
  view.chooseRange("1d");
  EXPECT_EQ(asked, (std::vector<std::string>{"1h", "1d"}));
  EXPECT_FALSE(view.warningShown());

  view.showCategoryHelp();
  ASSERT_TRUE(view.helpDialog());
  EXPECT_TRUE(view.helpDialog()->get_visible());
  view.helpDialog()->response(Gtk::RESPONSE_CLOSE);
  EXPECT_FALSE(view.helpDialog()->get_visible());

  next.reset();
  timers.advance(TrafficTypesView::kPeriod);
  EXPECT_FALSE(view.hasData());
  EXPECT_TRUE(view.noDataCard().get_visible());
}

}  // namespace
}  // namespace velmora
