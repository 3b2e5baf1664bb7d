#include "app/core/theme/theme.h"

#include <cstdio>

#include "app/core/base/method_channel.h"
#include "app/core/services/preferences.h"

namespace velmora {

namespace {

constexpr Color c(std::uint32_t argb) {
  return Color{argb};
}
constexpr Color rgb(std::uint32_t rgb) {
  return Color{0xff000000 | rgb};
}

// Roles shared by all dark themes and by all light themes.
struct StatusRoles {
  Color divider, warnBg, danger, caution, info, onStatus, dangerSurface, dangerBanner,
      cautionSurface, infoSurface, warnSurface;
};
constexpr StatusRoles kDarkStatus{c(0x1affffff), rgb(0xffd740), rgb(0xff5252), rgb(0xffab40),
                                  rgb(0x40c4ff), rgb(0x000000), rgb(0x2a1518), rgb(0x7f1d1d),
                                  rgb(0x9a3412), rgb(0x0284c7), rgb(0x78350f)};
constexpr StatusRoles kLightStatus{rgb(0xe2e8f0), rgb(0xffe500), rgb(0xb3261e), rgb(0xb4530a),
                                   rgb(0x1d4ed8), rgb(0xffffff), rgb(0xfbe9e7), rgb(0xfee2e2),
                                   rgb(0xffedd5), rgb(0xdbeafe), rgb(0xfef3c7)};

struct ModeRoles {
  Color bg, surface, surfaceDeep, border, text, textMuted, textFaint;
  std::optional<Color> hint;  // none: as textFaint
  Color accent, accentBg, onAccentBg, ok, warn;
};

constexpr Palette build(bool dark, const ModeRoles& m) {
  const StatusRoles& s = dark ? kDarkStatus : kLightStatus;
  return Palette{dark,
                 m.bg,
                 m.surface,
                 m.surfaceDeep,
                 m.border,
                 m.text,
                 m.textMuted,
                 m.textFaint,
                 m.hint.value_or(m.textFaint),
                 m.accent,
                 m.accentBg,
                 m.onAccentBg,
                 m.ok,
                 m.warn,
                 s.divider,
                 s.warnBg,
                 s.danger,
                 s.caution,
                 s.info,
                 s.onStatus,
                 s.dangerSurface,
                 s.dangerBanner,
                 s.cautionSurface,
                 s.infoSurface,
                 s.warnSurface};
}

// In the order of AppThemeMode.
constexpr std::array<Palette, 6> kPalettes{
    // dark
    build(true, {rgb(0x0f172a), rgb(0x1e293b), rgb(0x0f172a), rgb(0x334155), rgb(0xffffff),
                 c(0xb3ffffff), c(0x61ffffff), std::nullopt, rgb(0x18ffff), rgb(0x18ffff),
                 rgb(0x000000), rgb(0x64ffda), rgb(0xffd740)}),
    // light
    build(false, {rgb(0xf2f0e9), rgb(0xfbfaf6), rgb(0xedebe2), rgb(0xd6d3c8), rgb(0x1a1a1a),
                  rgb(0x4a4a45), rgb(0x6b6b62), rgb(0x8a8a80), rgb(0x0b6e4f), rgb(0x3ddc97),
                  rgb(0x000000), rgb(0x15803d), rgb(0x8a6a00)}),
    // crimsonLight
    build(false, {rgb(0xffffff), rgb(0xffffff), rgb(0xf8fafc), rgb(0xcbd5e1), rgb(0x0f172a),
                  rgb(0x475569), rgb(0x64748b), std::nullopt, rgb(0xb91c1c), rgb(0xdc2626),
                  rgb(0xffffff), rgb(0x15803d), rgb(0x8a6a00)}),
    // modernLight
    build(false, {rgb(0xffffff), rgb(0xf8fafc), rgb(0xf1f5f9), rgb(0xcbd5e1), rgb(0x0f172a),
                  rgb(0x475569), rgb(0x64748b), std::nullopt, rgb(0x0369a1), rgb(0x2563eb),
                  rgb(0xffffff), rgb(0x15803d), rgb(0x8a6a00)}),
    // tokyoNight
    build(true, {rgb(0x1a1b26), rgb(0x24283b), rgb(0x16161e), rgb(0x3b4261), rgb(0xc0caf5),
                 rgb(0x9aa5ce), rgb(0x7a84aa), std::nullopt, rgb(0x7dcfff), rgb(0x7aa2f7),
                 rgb(0x000000), rgb(0x9ece6a), rgb(0xe0af68)}),
    // oledBlack
    build(true, {rgb(0x000000), rgb(0x0c0d0e), rgb(0x000000), rgb(0x22262b), rgb(0xffffff),
                 rgb(0xaaaaaa), rgb(0x777777), std::nullopt, rgb(0x00e5ff), rgb(0x00e676),
                 rgb(0x000000), rgb(0x00e676), rgb(0xffd600)}),
};

constexpr std::array<std::string_view, 6> kModeNames{"dark",        "light",      "crimsonLight",
                                                     "modernLight", "tokyoNight", "oledBlack"};

}  // namespace

std::string_view themeModeName(AppThemeMode mode) {
  return kModeNames[static_cast<std::size_t>(mode)];
}

std::optional<AppThemeMode> themeModeFromName(std::string_view name) {
  for (AppThemeMode mode : kAppThemeModes) {
    if (themeModeName(mode) == name) return mode;
  }
  return std::nullopt;
}

bool isDarkMode(AppThemeMode mode) {
  return mode == AppThemeMode::dark || mode == AppThemeMode::tokyoNight ||
         mode == AppThemeMode::oledBlack;
}

std::string Color::css() const {
  char buf[40];
  if (alpha() == 0xff) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", red(), green(), blue());
  } else {
    std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3g)", red(), green(), blue(), alpha() / 255.0);
  }
  return buf;
}

const Palette& Palette::of(AppThemeMode mode) {
  return kPalettes[static_cast<std::size_t>(mode)];
}

AppTheme::AppTheme(Preferences* preferences, BinaryMessenger* messenger)
    : preferences_(preferences), messenger_(messenger) {}

AppTheme& AppTheme::instance() {
  static AppTheme theme(nullptr, &defaultMessenger());
  return theme;
}

void AppTheme::load() {
  std::optional<std::string> saved;
  if (preferences_ != nullptr) {
    try {
      saved = preferences_->getString(std::string(kPreferenceKey));
    } catch (...) {
      return;  // the store failed: keep the mode, send nothing
    }
  }
  if (saved) {
    mode_ = themeModeFromName(*saved).value_or(AppThemeMode::dark);
    notifier_.notifyListeners();
  }
  syncNativeWindowTheme();
}

void AppTheme::setMode(AppThemeMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  notifier_.notifyListeners();
  syncNativeWindowTheme();
  if (preferences_ == nullptr) return;
  try {
    preferences_->setString(std::string(kPreferenceKey), std::string(themeModeName(mode)));
  } catch (...) {
    // The choice holds for this run; it is simply not remembered.
  }
}

void AppTheme::syncNativeWindowTheme() {
  if (messenger_ == nullptr) return;
  const Palette& p = palette();
  EncodableMap colours{
      {"bg", toHex(p.surface)},    {"text", toHex(p.text)},
      {"border", toHex(p.border)}, {"hover", toHex(p.isDark ? p.surfaceDeep : p.border)},
      {"isDark", p.isDark},
  };
  try {
    MethodChannel(*messenger_, std::string(kWindowThemeChannel))
        .invokeMethod(kSetThemeMethod, EncodableValue(std::move(colours)));
  } catch (...) {
    // A failing receiver leaves the title bar as it was.
  }
}

std::string AppTheme::toHex(Color color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%08x", color.argb);
  return std::string("#") + (buf + 3);  // drop "#" and the two alpha digits
}

}  // namespace velmora
