// The review dialog on its own: what it shows for no changes and how rows read.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/core/i18n/localization.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/frame/pending_changes_dialog.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"

namespace velmora {
namespace {

using namespace velmora::testing;

struct ReviewDialogTest : ::testing::Test {
  ReviewDialogTest() { currentLanguage = AppLanguage::en; }
  ~ReviewDialogTest() override { currentLanguage = AppLanguage::sv; }
};

bool contains(const std::vector<Glib::ustring>& texts, const Glib::ustring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ReviewDialogTest, NoChangesSaysSoAndShowsNoCount) {
  PendingChangesDialog dialog(nullptr, {});
  dialog.show();
  const auto texts = shownTexts(dialog);
  EXPECT_TRUE(contains(texts, "Changes that will be applied"));
  EXPECT_TRUE(contains(texts, "No changes compared to the running configuration."));
  for (const Glib::ustring& text : texts) {
    EXPECT_FALSE(text.size() > 8 && text.substr(text.size() - 8) == " changes") << text;
  }
  EXPECT_NE(findByName<Gtk::Button>("OK", &dialog), nullptr);
}

TEST_F(ReviewDialogTest, SectionsAreHeadedInTheOrderOfTheirChangesAndRowsReadByKind) {
  const std::vector<ConfigChange> changes{
      {"policies", "Web", "dest_zone", ChangeKind::modified, "DMZ", "LAN"},
      {"zones", "GUEST", "", ChangeKind::added, std::nullopt, ""},
      {"objects", "Printer", "", ChangeKind::removed, "type=host, values=10.0.0.9", std::nullopt},
      {"ntp", "", "", ChangeKind::modified, std::nullopt, "enabled=true"},
  };
  PendingChangesDialog dialog(nullptr, changes);
  dialog.show();
  const auto texts = shownTexts(dialog);
  EXPECT_TRUE(contains(texts, "4 changes"));
  std::vector<Glib::ustring> headings;
  for (const Glib::ustring& text : texts) {
    if (text == "POLICYER" || text == "ZONER" || text == "OBJEKT" || text == "NTP") {
      headings.push_back(text);
    }
  }
  EXPECT_EQ(headings, (std::vector<Glib::ustring>{"POLICYER", "ZONER", "OBJEKT", "NTP"}));
  for (const char* text : {"Changed", "Added", "Removed", "Web · till", "DMZ  →  LAN", "GUEST",
                           "Printer", "type=host, values=10.0.0.9", "—  →  enabled=true"}) {
    EXPECT_TRUE(contains(texts, text)) << text;
  }
}

TEST_F(ReviewDialogTest, RowHasAFixedWidthBadgeAndNoSecondLineWithoutValues) {
  Gtk::Window window;
  Gtk::Widget* row =
      PendingChangesDialog::changeRow({"zones", "DMZ", "", ChangeKind::added, std::nullopt, ""});
  window.add(*row);
  window.show_all();
  const auto texts = shownTexts(*row);
  EXPECT_EQ(texts, (std::vector<Glib::ustring>{"Added", "DMZ"}));
  auto* badge = findByName<Gtk::Label>("Added", row);
  ASSERT_NE(badge, nullptr);
  int width = 0;
  int height = 0;
  badge->get_size_request(width, height);
  EXPECT_EQ(width, 78);
}

TEST(Notices, GoAfterTheirTimeAndANewOneReplacesTheShownOne) {
  ManualTimerSource timers;
  {
    NoticeArea area(timers);
    Gtk::Label inside("content");
    area.add(inside);
    showNotice(inside, "Saved", NoticeColor::success);
    EXPECT_TRUE(area.showing());
    EXPECT_EQ(area.text(), "Saved");
    timers.advance(std::chrono::milliseconds(3999));
    EXPECT_TRUE(area.showing());
    showNotice(inside, "Failed", NoticeColor::error, std::chrono::milliseconds(8000));
    EXPECT_EQ(area.text(), "Failed");
    EXPECT_EQ(area.color(), NoticeColor::error);
    timers.advance(std::chrono::milliseconds(7999));
    EXPECT_TRUE(area.showing());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(area.showing());
    showNotice(inside, "Pending", NoticeColor::info);
    EXPECT_EQ(timers.pending(), 1u);
  }
  // The area went with its notice and timer.
  EXPECT_EQ(timers.pending(), 0u);
  // Outside any area nothing is shown (and nothing breaks).
  Gtk::Label alone("alone");
  showNotice(alone, "lost", NoticeColor::info);
}

}  // namespace
}  // namespace velmora
