// The application style in the toolkit, the icon helper and the dialog blocks.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/core/i18n/localization.h"
#include "app/core/base/method_channel.h"
#include "app/core/theme/theme.h"
#include "app/core/theme/theme_css.h"
#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"

namespace velmora {
namespace {

template <class T>
std::vector<T*> descendants(Gtk::Widget& root) {
  std::vector<T*> found;
  if (auto* hit = dynamic_cast<T*>(&root)) found.push_back(hit);
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) {
      auto more = descendants<T>(*child);
      found.insert(found.end(), more.begin(), more.end());
    }
  }
  return found;
}

bool hasClass(Gtk::Widget& widget, const char* name) {
  return widget.get_style_context()->has_class(name);
}

// The dialog blocks as the application shows them: with its style installed.
struct DialogBlocks : ::testing::Test {
  void SetUp() override { installApplicationStyle(); }
};

TEST(ApplicationStyle, LoadsWithoutParseErrorsInEveryTheme) {
  for (AppThemeMode mode : kAppThemeModes) {
    auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
          errors.push_back("line " + std::to_string(section->get_start_line() + 1) + ": " +
                           error.what());
        });
    bool loaded = false;
    try {
      loaded = provider->load_from_data(buildApplicationCss(Palette::of(mode)));
    } catch (const Glib::Error& e) {
      errors.push_back(e.what());
    }
    EXPECT_TRUE(loaded) << themeModeName(mode);
    EXPECT_TRUE(errors.empty()) << themeModeName(mode) << ": " << errors.front();
  }
}

TEST(ApplicationStyle, RestylesEveryViewWhenTheThemeChanges) {
  AppTheme& theme = AppTheme::instance();
  theme.setMessenger(nullptr);
  theme.setMode(AppThemeMode::dark);
  installApplicationStyle();
  Gtk::Window window;
  Gtk::Label label("text");
  window.add(label);
  auto colourOf = [&] {
    const Gdk::RGBA c = label.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    return std::to_string(c.get_red_u() >> 8) + "," + std::to_string(c.get_green_u() >> 8) + "," +
           std::to_string(c.get_blue_u() >> 8);
  };
  EXPECT_EQ(colourOf(), "255,255,255");
  theme.setMode(AppThemeMode::light);
  EXPECT_EQ(colourOf(), "26,26,26");
  theme.setMode(AppThemeMode::tokyoNight);
  EXPECT_EQ(colourOf(), "192,202,245");
  theme.setMode(AppThemeMode::dark);
  theme.setMessenger(&defaultMessenger());
}

TEST(Icons, IconButtonsAlwaysCarryANameAndTooltip) {
  Gtk::Button* button = iconButton(Icon::refresh, "Uppdatera");
  Gtk::Window holder;
  holder.add(*button);
  EXPECT_EQ(button->get_tooltip_text(), "Uppdatera");
  EXPECT_EQ(button->get_accessible()->get_name(), "Uppdatera");
  auto glyphs = descendants<Gtk::Label>(*button);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0]->get_text(), Glib::ustring(1, gunichar{0xe5d5}));
  EXPECT_TRUE(hasClass(*glyphs[0], "icon"));
  EXPECT_THROW(iconButton(Icon::close, ""), std::invalid_argument);
}

TEST(FontHinting, MediumOrFullBecomeSlightOtherChoicesAreKept) {
  auto settings = Gtk::Settings::get_default();
  const Glib::ustring before = settings->property_gtk_xft_hintstyle();
  const std::pair<const char*, const char*> cases[] = {{"hintmedium", "hintslight"},
                                                       {"hintfull", "hintslight"},
                                                       {"hintslight", "hintslight"},
                                                       {"hintnone", "hintnone"}};
  for (const auto& [desktop, used] : cases) {
    settings->property_gtk_xft_hintstyle() = desktop;
    useFontHinting();
    EXPECT_EQ(settings->property_gtk_xft_hintstyle().get_value(), used) << desktop;
  }
  settings->property_gtk_xft_hintstyle() = before;
}

// A lone icon is decoration: a screen reader does not read its private-use glyph.
TEST(Icons, LoneIconHasNoAccessibleName) {
  Gtk::Label* icon = iconLabel(Icon::refresh);
  Gtk::Window holder;
  holder.add(*icon);
  EXPECT_EQ(icon->get_accessible()->get_name(), "");
  EXPECT_EQ(icon->get_accessible()->get_role(), Atk::ROLE_ICON);
}

TEST_F(DialogBlocks, SectionHoldsTitleAndChildrenInOrder) {
  auto* first = Gtk::make_managed<Gtk::Label>("first");
  auto* second = Gtk::make_managed<Gtk::Entry>();
  Gtk::Box* section = dialogSection({first, second}, "NÄTVERK");
  Gtk::Window holder;
  holder.add(*section);
  EXPECT_TRUE(hasClass(*section, "dialog-section"));
  auto labels = descendants<Gtk::Label>(*section);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[0]->get_text(), "NÄTVERK");
  EXPECT_TRUE(hasClass(*labels[0], "dialog-section-title"));
  EXPECT_EQ(labels[1], first);
  EXPECT_EQ(first->get_xalign(), 0.0f);  // left-aligned
  auto bodies = descendants<Gtk::Box>(*section);
  Gtk::Box* body = nullptr;
  for (auto* box : bodies) {
    if (hasClass(*box, "dialog-section-body")) body = box;
  }
  ASSERT_NE(body, nullptr);
  auto children = body->get_children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], first);
  EXPECT_EQ(children[1], second);
}

TEST_F(DialogBlocks, FieldIsBoundToItsControllerAnd56High) {
  auto buffer = Gtk::EntryBuffer::create("10.0.0.1/24");
  OutlinedField* field = dialogField(buffer, "IPv4 / CIDR", Glib::ustring("t.ex. 10.0.0.1/24"));
  Gtk::Window holder;
  holder.add(*field);
  EXPECT_EQ(field->label().get_text(), "IPv4 / CIDR");
  EXPECT_EQ(field->entry().get_text(), "10.0.0.1/24");
  EXPECT_EQ(field->entry().get_placeholder_text(), "t.ex. 10.0.0.1/24");
  field->entry().set_text("192.168.1.1/24");
  EXPECT_EQ(buffer->get_text(), "192.168.1.1/24");
  int minimum = 0, natural = 0;
  field->get_preferred_height(minimum, natural);
  EXPECT_EQ(minimum, kDialogFieldHeight);
  auto plain = Gtk::make_managed<OutlinedField>(Gtk::EntryBuffer::create(), "Namn");
  EXPECT_EQ(plain->entry().get_placeholder_text(), "");
}

TEST_F(DialogBlocks, TitleRowClosesThroughANamedButton) {
  currentLanguage = AppLanguage::en;
  int closed = 0;
  Gtk::Box* row = dialogTitleRow("Edit route", [&] { ++closed; });
  Gtk::Window holder;
  holder.add(*row);
  auto labels = descendants<Gtk::Label>(*row);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0]->get_text(), "Edit route");
  EXPECT_TRUE(hasClass(*labels[0], "dialog-title"));
  auto buttons = descendants<Gtk::Button>(*row);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->get_tooltip_text(), "Close");
  EXPECT_EQ(buttons[0]->get_accessible()->get_name(), "Close");
  buttons[0]->clicked();
  EXPECT_EQ(closed, 1);
  currentLanguage = AppLanguage::sv;
}

}  // namespace
}  // namespace velmora
