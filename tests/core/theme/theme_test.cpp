// Theme modes, the palette, loading and switching the theme, and what the native
// window is sent.
#include "app/core/theme/theme.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/base/method_channel.h"
#include "app/core/services/preferences.h"
#include "app/core/theme/theme_css.h"

namespace velmora {
namespace {

// The native side of the window-theme channel, recording every call.
struct WindowThemeReceiver {
  InProcessMessenger messenger;
  MethodChannel channel{messenger, std::string(kWindowThemeChannel)};
  std::vector<MethodCall> calls;
  WindowThemeReceiver() {
    channel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
      calls.push_back(call);
      result.success();
    });
  }
  std::string colour(std::size_t call, const char* key) const {
    const EncodableValue* v = calls.at(call).arguments.find(key);
    return v && v->get<std::string>() ? *v->get<std::string>() : "<missing>";
  }
  bool isDark(std::size_t call) const {
    const EncodableValue* v = calls.at(call).arguments.find("isDark");
    return v && v->get<bool>() && *v->get<bool>();
  }
};

// A store whose reads fail.
class BrokenPreferences final : public Preferences {
 public:
  std::optional<std::string> getString(const std::string&) const override {
    throw std::runtime_error("store unavailable");
  }
  std::optional<bool> getBool(const std::string&) const override {
    throw std::runtime_error("store unavailable");
  }
  std::optional<std::vector<std::string>> getStringList(const std::string&) const override {
    throw std::runtime_error("store unavailable");
  }
  bool setString(const std::string&, const std::string&) override { return false; }
  bool setBool(const std::string&, bool) override { return false; }
  bool setStringList(const std::string&, const std::vector<std::string>&) override { return false; }
  bool remove(const std::string&) override { return false; }
};

struct ThemeFixture : ::testing::Test {
  MemoryPreferences prefs;
  WindowThemeReceiver receiver;
  AppTheme theme{&prefs, &receiver.messenger};
  int notified = 0;
  Subscription subscription = theme.subscribe([this] { ++notified; });
};

TEST(ThemeModes, NamesRoundTripAndDarkness) {
  const std::vector<std::pair<AppThemeMode, const char*>> names{
      {AppThemeMode::dark, "dark"},
      {AppThemeMode::light, "light"},
      {AppThemeMode::crimsonLight, "crimsonLight"},
      {AppThemeMode::modernLight, "modernLight"},
      {AppThemeMode::tokyoNight, "tokyoNight"},
      {AppThemeMode::oledBlack, "oledBlack"}};
  for (const auto& [mode, name] : names) {
    EXPECT_EQ(themeModeName(mode), name);
    EXPECT_EQ(themeModeFromName(name), mode);
    EXPECT_EQ(Palette::of(mode).isDark, isDarkMode(mode));
  }
  EXPECT_TRUE(isDarkMode(AppThemeMode::tokyoNight));
  EXPECT_TRUE(isDarkMode(AppThemeMode::oledBlack));
  EXPECT_FALSE(isDarkMode(AppThemeMode::modernLight));
  EXPECT_EQ(themeModeFromName("Light"), std::nullopt);
}

TEST(Palette, RolesPerTheme) {
  struct Case {
    AppThemeMode mode;
    std::uint32_t bg, surface, hint, accentBg, onAccentBg, danger, divider;
  };
  const Case cases[] = {
      {AppThemeMode::dark, 0xff0f172a, 0xff1e293b, 0x61ffffff, 0xff18ffff, 0xff000000, 0xffff5252,
       0x1affffff},
      {AppThemeMode::light, 0xfff2f0e9, 0xfffbfaf6, 0xff8a8a80, 0xff3ddc97, 0xff000000, 0xffb3261e,
       0xffe2e8f0},
      {AppThemeMode::crimsonLight, 0xffffffff, 0xffffffff, 0xff64748b, 0xffdc2626, 0xffffffff,
       0xffb3261e, 0xffe2e8f0},
      {AppThemeMode::modernLight, 0xffffffff, 0xfff8fafc, 0xff64748b, 0xff2563eb, 0xffffffff,
       0xffb3261e, 0xffe2e8f0},
      {AppThemeMode::tokyoNight, 0xff1a1b26, 0xff24283b, 0xff7a84aa, 0xff7aa2f7, 0xff000000,
       0xffff5252, 0x1affffff},
      {AppThemeMode::oledBlack, 0xff000000, 0xff0c0d0e, 0xff777777, 0xff00e676, 0xff000000,
       0xffff5252, 0x1affffff},
  };
  for (const auto& c : cases) {
    const Palette& p = Palette::of(c.mode);
    SCOPED_TRACE(std::string(themeModeName(c.mode)));
    EXPECT_EQ(p.bg.argb, c.bg);
    EXPECT_EQ(p.surface.argb, c.surface);
    EXPECT_EQ(p.hint.argb, c.hint);
    EXPECT_EQ(p.accentBg.argb, c.accentBg);
    EXPECT_EQ(p.onAccentBg.argb, c.onAccentBg);
    EXPECT_EQ(p.danger.argb, c.danger);
    EXPECT_EQ(p.divider.argb, c.divider);
  }
  EXPECT_EQ(Palette::of(AppThemeMode::dark).textMuted.argb, 0xb3ffffffu);
  EXPECT_EQ(Palette::of(AppThemeMode::light).caution.argb, 0xffb4530au);
  EXPECT_EQ(Palette::of(AppThemeMode::tokyoNight).warnSurface.argb, 0xff78350fu);
}

TEST(ThemeColours, HexDropsAlphaAndCssKeepsIt) {
  EXPECT_EQ(AppTheme::toHex(Color{0xff24283b}), "#24283b");
  EXPECT_EQ(AppTheme::toHex(Color{0xb3ffffff}), "#ffffff");
  EXPECT_EQ(AppTheme::toHex(Color{0x00000102}), "#000102");
  EXPECT_EQ(Color{0xff0f172a}.css(), "#0f172a");
  EXPECT_EQ(Color{0x1affffff}.css(), "rgba(255,255,255,0.102)");
}

TEST_F(ThemeFixture, LoadReadsTheStoredName) {
  const std::vector<std::pair<std::string, AppThemeMode>> cases{
      {"tokyoNight", AppThemeMode::tokyoNight}, {"modernLight", AppThemeMode::modernLight},
      {"light", AppThemeMode::light},           {"Light", AppThemeMode::dark},
      {"purple", AppThemeMode::dark},           {"", AppThemeMode::dark},
  };
  for (const auto& [stored, expected] : cases) {
    AppTheme fresh(&prefs, &receiver.messenger);
    fresh.setMode(AppThemeMode::oledBlack);
    prefs.values["app_theme_mode"] = stored;
    int count = 0;
    auto sub = fresh.subscribe([&] { ++count; });
    fresh.load();
    EXPECT_EQ(fresh.mode(), expected) << stored;
    EXPECT_EQ(count, 1) << stored;
  }
}

TEST_F(ThemeFixture, LoadOfTokyoNightSendsItsFrameColours) {
  prefs.values["app_theme_mode"] = std::string("tokyoNight");
  theme.load();
  EXPECT_TRUE(theme.isDark());
  ASSERT_EQ(receiver.calls.size(), 1u);
  EXPECT_EQ(receiver.calls[0].method, "setTheme");
  EXPECT_EQ(receiver.colour(0, "bg"), "#24283b");
  EXPECT_EQ(receiver.colour(0, "text"), "#c0caf5");
  EXPECT_EQ(receiver.colour(0, "border"), "#3b4261");
  EXPECT_EQ(receiver.colour(0, "hover"), "#16161e");
  EXPECT_TRUE(receiver.isDark(0));
}

TEST_F(ThemeFixture, LoadWithNothingStoredKeepsDarkAndStillSendsColours) {
  theme.load();
  EXPECT_EQ(theme.mode(), AppThemeMode::dark);
  EXPECT_EQ(notified, 0);
  ASSERT_EQ(receiver.calls.size(), 1u);
  EXPECT_EQ(receiver.colour(0, "bg"), "#1e293b");
  EXPECT_EQ(receiver.colour(0, "hover"), "#0f172a");
  EXPECT_EQ(receiver.colour(0, "text"), "#ffffff");
}

TEST_F(ThemeFixture, LoadFromAFailingStoreChangesAndSendsNothing) {
  BrokenPreferences broken;
  AppTheme failing(&broken, &receiver.messenger);
  failing.load();
  EXPECT_EQ(failing.mode(), AppThemeMode::dark);
  EXPECT_TRUE(receiver.calls.empty());
}

TEST_F(ThemeFixture, SetModeNotifiesSendsAndSaves) {
  theme.setMode(AppThemeMode::light);
  EXPECT_EQ(theme.mode(), AppThemeMode::light);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(prefs.getString("app_theme_mode"), "light");
  ASSERT_EQ(receiver.calls.size(), 1u);
  // Light themes hover with the border colour, not the deep surface.
  EXPECT_EQ(receiver.colour(0, "hover"), "#d6d3c8");
  EXPECT_EQ(receiver.colour(0, "bg"), "#fbfaf6");
  EXPECT_FALSE(receiver.isDark(0));
}

TEST_F(ThemeFixture, SetModeToTheCurrentModeDoesNothing) {
  theme.setMode(AppThemeMode::dark);
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(receiver.calls.empty());
  EXPECT_FALSE(prefs.getString("app_theme_mode"));
}

TEST_F(ThemeFixture, SetModeWithAFailingWriteStillSwitches) {
  prefs.failWrites = true;
  theme.setMode(AppThemeMode::crimsonLight);
  EXPECT_EQ(theme.mode(), AppThemeMode::crimsonLight);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(receiver.calls.size(), 1u);
  EXPECT_FALSE(prefs.getString("app_theme_mode"));
}

TEST_F(ThemeFixture, MissingReceiverIsIgnored) {
  InProcessMessenger nobody;
  AppTheme theme2(&prefs, &nobody);
  theme2.setMode(AppThemeMode::oledBlack);
  EXPECT_EQ(theme2.mode(), AppThemeMode::oledBlack);
  EXPECT_EQ(prefs.getString("app_theme_mode"), "oledBlack");
}

TEST_F(ThemeFixture, ListenerGoneWithItsSubscription) {
  subscription.reset();
  theme.setMode(AppThemeMode::light);
  EXPECT_EQ(notified, 0);
}

TEST(AppColors, ReadTheProcessWideMode) {
  AppTheme& shared = AppTheme::instance();
  shared.setMessenger(nullptr);
  shared.setMode(AppThemeMode::modernLight);
  EXPECT_EQ(AppColors::surface().argb, 0xfff8fafcu);
  EXPECT_EQ(AppColors::accent().argb, 0xff0369a1u);
  EXPECT_FALSE(AppColors::isDark());
  shared.setMode(AppThemeMode::dark);
  EXPECT_EQ(AppColors::accent().argb, 0xff18ffffu);
  shared.setMessenger(&defaultMessenger());
}

TEST(ApplicationCss, DefinesEveryThemeColourAndTheTransition) {
  for (AppThemeMode mode : kAppThemeModes) {
    const Palette& p = Palette::of(mode);
    const std::string css = buildApplicationCss(p);
    SCOPED_TRACE(std::string(themeModeName(mode)));
    EXPECT_NE(css.find("@define-color vm_bg " + p.bg.css() + ";"), std::string::npos);
    EXPECT_NE(css.find("@define-color vm_accent_bg " + p.accentBg.css() + ";"), std::string::npos);
    EXPECT_NE(css.find("@define-color vm_danger " + p.danger.css() + ";"), std::string::npos);
    EXPECT_NE(css.find("transition: background-color 200ms"), std::string::npos);
    // Text colour fades in labels only: a container whose inherited text colour fades
    // leaves the labels it holds in the old colour (light text on a light page).
    const std::size_t all = css.find("* { transition:");
    ASSERT_NE(all, std::string::npos);
    const std::string allRule = css.substr(all, css.find('}', all) - all);
    EXPECT_EQ(allRule.find(" color "), std::string::npos) << allRule;
    EXPECT_NE(css.find("label { transition: background-color 200ms ease-out, color 200ms"),
              std::string::npos);
    EXPECT_NE(css.find("font-family: Roboto"), std::string::npos);
    // Braces balance, so no rule swallows the next.
    EXPECT_EQ(std::count(css.begin(), css.end(), '{'), std::count(css.begin(), css.end(), '}'));
  }
}

}  // namespace
}  // namespace velmora
