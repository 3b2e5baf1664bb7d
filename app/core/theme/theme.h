#pragma once
// Colour themes. One process-wide AppTheme holds the current mode, remembers the
// choice in the preferences store and hands the window-frame colours to the native
// program. Views never use colour literals for themed elements: they ask AppColors for
// a role (and custom-drawn widgets do so each time they draw), so a theme change
// restyles everything at once.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/base/change_notifier.h"

namespace velmora {

class BinaryMessenger;
class Preferences;

enum class AppThemeMode { dark, light, crimsonLight, modernLight, tokyoNight, oledBlack };
inline constexpr std::array<AppThemeMode, 6> kAppThemeModes{
    AppThemeMode::dark,        AppThemeMode::light,      AppThemeMode::crimsonLight,
    AppThemeMode::modernLight, AppThemeMode::tokyoNight, AppThemeMode::oledBlack};

// The name kept in the preferences store ("dark", "crimsonLight", ...).
std::string_view themeModeName(AppThemeMode mode);
// The mode whose name is exactly `name` (case matters); none otherwise.
std::optional<AppThemeMode> themeModeFromName(std::string_view name);
bool isDarkMode(AppThemeMode mode);

// A colour as 0xAARRGGBB.
struct Color {
  std::uint32_t argb = 0xff000000;

  constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(argb >> 24); }
  constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(argb >> 16); }
  constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(argb >> 8); }
  constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(argb); }
  constexpr Color withAlpha(double opacity) const {
    const double clamped = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    return Color{(static_cast<std::uint32_t>(clamped * 255 + 0.5) << 24) | (argb & 0xffffff)};
  }
  // For CSS: "#rrggbb" when opaque, else "rgba(r,g,b,a)".
  std::string css() const;
  constexpr bool operator==(const Color&) const = default;
};

// Every colour role of one theme.
struct Palette {
  bool isDark;
  // Roles that differ per theme.
  Color bg;           // window background
  Color surface;      // cards, bars, dialogs
  Color surfaceDeep;  // wells inside surfaces
  Color border;
  Color text;
  Color textMuted;
  Color textFaint;
  Color hint;
  Color accent;
  Color accentBg;    // filled primary buttons
  Color onAccentBg;  // text on accentBg
  Color ok;
  Color warn;
  // Roles that depend only on dark or light.
  Color divider;
  Color warnBg;
  Color danger;  // also the error red of error texts and icons
  Color caution;
  Color info;
  Color onStatus;  // text on the status colours
  Color dangerSurface;
  Color dangerBanner;
  Color cautionSurface;
  Color infoSurface;
  Color warnSurface;

  static const Palette& of(AppThemeMode mode);
};

// The theme state: the current mode, its persistence and the frame colours.
//
// The preferences store answers synchronously, so load() and setMode() have finished
// (listeners notified, colours sent, choice written) when they return.
class AppTheme {
 public:
  static constexpr std::string_view kPreferenceKey = "app_theme_mode";

  // Without a store nothing is read or written; without a messenger nothing is sent.
  explicit AppTheme(Preferences* preferences = nullptr, BinaryMessenger* messenger = nullptr);

  // The process-wide theme, whose mode every AppColors look-up reads. It sends over
  // defaultMessenger(); the start-up code hands it the preferences store.
  static AppTheme& instance();
  void setPreferences(Preferences* preferences) { preferences_ = preferences; }
  void setMessenger(BinaryMessenger* messenger) { messenger_ = messenger; }

  AppThemeMode mode() const { return mode_; }
  bool isDark() const { return isDarkMode(mode_); }
  const Palette& palette() const { return Palette::of(mode_); }

  // Reads the saved mode (an unknown name gives dark, and listeners are told), then
  // sends the frame colours. A failing store ends it quietly with the mode unchanged
  // and nothing sent.
  void load();
  // Switches to `mode`: listeners, frame colours, then the saved choice (a failed
  // write is ignored). The current mode changes nothing.
  void setMode(AppThemeMode mode);
  // Sends "setTheme" with the frame colours over the window-theme channel; the answer
  // (and a missing receiver) is ignored.
  void syncNativeWindowTheme();

  // "#" and six lower-case hex digits; the alpha is dropped.
  static std::string toHex(Color color);

  [[nodiscard]] Subscription subscribe(std::function<void()> listener) {
    return notifier_.subscribe(std::move(listener));
  }

 private:
  Preferences* preferences_;
  BinaryMessenger* messenger_;
  AppThemeMode mode_ = AppThemeMode::dark;
  ChangeNotifier notifier_;
};

// The colour roles of the current theme (AppTheme::instance()).
struct AppColors {
  static const Palette& current() { return AppTheme::instance().palette(); }
  static bool isDark() { return current().isDark; }
  static Color bg() { return current().bg; }
  static Color surface() { return current().surface; }
  static Color surfaceDeep() { return current().surfaceDeep; }
  static Color border() { return current().border; }
  static Color text() { return current().text; }
  static Color textMuted() { return current().textMuted; }
  static Color textFaint() { return current().textFaint; }
  static Color hint() { return current().hint; }
  static Color accent() { return current().accent; }
  static Color accentBg() { return current().accentBg; }
  static Color onAccentBg() { return current().onAccentBg; }
  static Color ok() { return current().ok; }
  static Color warn() { return current().warn; }
  static Color divider() { return current().divider; }
  static Color warnBg() { return current().warnBg; }
  static Color danger() { return current().danger; }
  static Color caution() { return current().caution; }
  static Color info() { return current().info; }
  static Color onStatus() { return current().onStatus; }
  static Color dangerSurface() { return current().dangerSurface; }
  static Color dangerBanner() { return current().dangerBanner; }
  static Color cautionSurface() { return current().cautionSurface; }
  static Color infoSurface() { return current().infoSurface; }
  static Color warnSurface() { return current().warnSurface; }
};

}  // namespace velmora
