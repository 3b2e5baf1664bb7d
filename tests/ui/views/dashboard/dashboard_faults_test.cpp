// The dashboard in a narrow window and for a screen reader, against the demo agent's
// status: cards and charts wrap to fewer columns instead of squeezing their texts, no
// word is split, cards and charts have names and are read in their order.
#include <cctype>

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ui/views/dashboard/dashboard_screen.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using testing::accessibleName;

Task<std::vector<nlohmann::json>> answerWith(std::vector<nlohmann::json> answer) {
  co_return answer;
}

int topOf(Gtk::Widget& view, Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(view, 0, 0, x, y);
  return y;
}

int leftOf(Gtk::Widget& view, Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(view, 0, 0, x, y);
  return x;
}

// Whether a wrapped label breaks a line inside a word ("minut" / "es").
bool splitsAWord(Gtk::Label& label) {
  const std::string text = label.get_layout()->get_text();
  for (const auto& line : label.get_layout()->get_lines()) {
    const int end = line->get_start_index() + line->get_length();
    if (end <= 0 || end >= static_cast<int>(text.size())) continue;
    const auto before = static_cast<unsigned char>(text[end - 1]);
    const auto after = static_cast<unsigned char>(text[end]);
    if (std::isalnum(before) && std::isalnum(after)) return true;
  }
  return false;
}

class DashboardFaultsTest : public ViewTest {
 protected:
  void open(int width) {
    logIn();
    screen = std::make_unique<DashboardScreen>(*provider, timers, [] {
      return answerWith({{{"device", "eth0"}, {"rx_bytes", 1000}, {"tx_bytes", 1000}},
                         {{"device", "eth1"}, {"rx_bytes", 1000}, {"tx_bytes", 1000}}});
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, 900);
    window->add(*screen);
    window->show_all();
    testing::drainMainContext();
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  std::unique_ptr<DashboardScreen> screen;
};

TEST_F(DashboardFaultsTest, At600PixelsCardsAndChartsWrapAndNoWordIsSplit) {
  open(600);
  // Fewer than five cards on the first line, all of them the same width.
  EXPECT_LT(screen->systemCardFlow().get_max_children_per_line(), 5u);
  EXPECT_GT(topOf(*screen, screen->systemCard(4)), topOf(*screen, screen->systemCard(0)));
  // One chart per line.
  const auto& keys = screen->histories().keys();
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(leftOf(*screen, screen->interfaceCard(keys[0])),
            leftOf(*screen, screen->interfaceCard(keys[1])));
  EXPECT_GT(topOf(*screen, screen->interfaceCard(keys[1])),
            topOf(*screen, screen->interfaceCard(keys[0])));
  // No value, sub-line or title of a card breaks inside a word.
  for (int i = 0; i < 5; ++i) {
    for (Gtk::Widget* widget : testing::widgetsBelow(screen->systemCard(i))) {
      if (auto* label = dynamic_cast<Gtk::Label*>(widget)) {
        EXPECT_FALSE(splitsAWord(*label)) << label->get_text();
      }
    }
  }
}

TEST_F(DashboardFaultsTest, At1000PixelsFiveCardsShareALineAndChartsTwo) {
  open(1000);
  EXPECT_EQ(screen->systemCardFlow().get_max_children_per_line(), 5u);
  EXPECT_EQ(topOf(*screen, screen->systemCard(4)), topOf(*screen, screen->systemCard(0)));
  const auto& keys = screen->histories().keys();
  EXPECT_EQ(topOf(*screen, screen->interfaceCard(keys[0])),
            topOf(*screen, screen->interfaceCard(keys[1])));
}

// Cards take the focus in their flow: each is read by its title and value; each chart is
// named after its interface, and the charts are read in the order they are shown.
TEST_F(DashboardFaultsTest, CardsAndChartsHaveNamesAndAreReadInOrder) {
  open(1000);
  for (int i = 0; i < 5; ++i) {
    Gtk::Widget* child = screen->systemCard(i).get_parent();
    ASSERT_NE(child, nullptr);
    const auto [value, sub] = screen->systemCardTexts(i);
    EXPECT_NE(accessibleName(*child).find(value), std::string::npos) << i;
    EXPECT_EQ(child->get_accessible()->get_description(), sub) << i;
  }
  AtkObject* flow = screen->interfaceCardFlow().get_accessible()->gobj();
  const auto& keys = screen->histories().keys();
  ASSERT_EQ(atk_object_get_n_accessible_children(flow), static_cast<int>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& label = screen->histories().at(keys[i]).label;
    AtkObject* child = atk_object_ref_accessible_child(flow, static_cast<int>(i));
    EXPECT_STREQ(atk_object_get_name(child), label.c_str()) << i;
    g_object_unref(child);
    EXPECT_EQ(accessibleName(screen->interfaceGraph(keys[i])), "Bandwidth graph for " + label);
    EXPECT_NE(screen->interfaceGraph(keys[i]).get_accessible()->get_description().find("IN: "),
              std::string::npos);
  }
}

}  // namespace
}  // namespace velmora
