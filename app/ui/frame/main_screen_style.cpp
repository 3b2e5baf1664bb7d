#include "app/ui/frame/main_screen_style.h"

#include <string_view>
#include <utility>

#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

// The rules; palette colours through the @ms_* names defined before them.
constexpr std::string_view kRules = R"css(
.main-screen { background-color: @ms_bg; }

/* Header */
.main-header {
  background-color: @ms_surface;
  border-bottom: 1px solid @ms_border;
  padding: 4px 12px;
  min-height: 42px;
}
.brand-title { font-weight: bold; letter-spacing: 3px; font-size: 13pt; color: @ms_text; }
.brand-title.accent-text { color: @ms_accent; }
.header-chip {
  border: 1px solid @ms_border;
  border-radius: 10px;
  padding: 1px 8px;
  font-size: 8.5pt;
  color: @ms_text_muted;
}
.host-chip { color: @ms_caution; border-color: @ms_caution; font-weight: bold; }
.wan-chip { color: @ms_text; }
.connection-pill {
  border-radius: 12px;
  padding: 2px 10px;
  font-size: 9pt;
  font-weight: bold;
}
.connection-pill.online { color: @ms_ok; background-color: alpha(@ms_ok, 0.12); }
.connection-pill.offline { color: @ms_warn; background-color: alpha(@ms_warn, 0.12); }
.connection-pill label { color: inherit; }

/* Theme menu */
.theme-menu { padding: 4px; }
button.theme-option { border-radius: 6px; padding: 6px 12px; color: @ms_text; font-weight: normal; }
button.theme-option.current .theme-name { font-weight: bold; }
button.theme-option.swatch-dark .swatch, button.theme-option.current.swatch-dark .theme-name { color: #18FFFF; }
button.theme-option.swatch-light .swatch, button.theme-option.current.swatch-light .theme-name { color: #0B6E4F; }
button.theme-option.swatch-crimsonLight .swatch, button.theme-option.current.swatch-crimsonLight .theme-name { color: #DC2626; }
button.theme-option.swatch-modernLight .swatch, button.theme-option.current.swatch-modernLight .theme-name { color: #2563EB; }
button.theme-option.swatch-tokyoNight .swatch, button.theme-option.current.swatch-tokyoNight .theme-name { color: #7AA2F7; }
button.theme-option.swatch-oledBlack .swatch, button.theme-option.current.swatch-oledBlack .theme-name { color: #00E5FF; }

/* Banners */
.main-banner { padding: 8px 16px; color: @ms_text; }
.main-banner label { color: inherit; }
.degraded-banner { background-color: @ms_warn_surface; }
.degraded-banner .icon { color: @ms_warn; }
.failed-banner { background-color: @ms_danger_banner; }
.failed-banner .icon { color: @ms_danger; }
.progress-banner { background-color: @ms_info_surface; }
.progress-banner spinner { color: @ms_text; }

/* Change bar */
.change-bar { padding: 8px 16px; }
.countdown-bar { background-color: @ms_caution_surface; }
.countdown-bar .bar-text { font-weight: bold; }
.unapplied-bar { background-color: @ms_surface; border-bottom: 2px solid @ms_accent; }
.unapplied-bar .bar-icon { color: @ms_accent; }
.bar-text, .bar-icon { color: @ms_text; }
button.ok-filled { background-color: @ms_ok; border-color: @ms_ok; color: @ms_on_status; }
button.ok-filled:hover { background-color: shade(@ms_ok, 1.08); }
button.accent-outline { border-color: @ms_accent; color: @ms_accent; }

/* Navigation rail */
.nav-rail { background-color: @ms_surface; }
button.rail-logo { padding: 2px; border-radius: 10px; border-color: transparent; }
button.rail-item {
  border-color: transparent;
  border-radius: 12px;
  padding: 4px 4px;
  min-width: 76px;
  color: @ms_text_muted;
}
button.rail-item .item-label { font-size: 8.5pt; font-weight: normal; }
button.rail-item .indicator { border-radius: 14px; padding: 2px 16px; }
button.rail-item.selected { color: @ms_accent; }
button.rail-item.selected .indicator { background-color: alpha(@ms_accent, 0.18); }
button.rail-item.selected .item-label { font-weight: bold; }

/* Drawer */
.nav-drawer {
  background-color: @ms_surface;
  border-right: 1px solid @ms_border;
  box-shadow: 2px 0 8px alpha(black, 0.35);
}
button.drawer-top { border-radius: 0; border-color: transparent; padding: 14px 16px; }
button.drawer-item {
  border-color: transparent;
  border-radius: 24px;
  margin: 0 8px;
  padding: 8px 16px;
  color: @ms_text_muted;
  font-weight: normal;
}
button.drawer-item.selected {
  color: @ms_accent;
  font-weight: bold;
  background-color: alpha(@ms_accent, 0.10);
}
.drawer-scrim { background-color: alpha(black, 0.40); }

/* Destination pages not built yet */
.unavailable-view { padding: 32px; }

/* Pending-changes review */
.review-dialog { border: 1px solid @ms_border; }
.review-title { font-weight: bold; font-size: 13pt; color: @ms_text; }
.review-section { font-size: 8.5pt; font-weight: bold; letter-spacing: 1px; color: @ms_text_muted; }
.change-row { padding: 4px 0; }
.change-badge { border-radius: 4px; padding: 2px 4px; font-size: 8.5pt; font-weight: bold; }
.change-badge.added { color: @ms_ok; background-color: alpha(@ms_ok, 0.15); }
.change-badge.removed { color: @ms_danger; background-color: alpha(@ms_danger, 0.15); }
.change-badge.modified { color: @ms_warn; background-color: alpha(@ms_warn, 0.15); }
.change-heading { color: @ms_text; }
.change-values { font-family: monospace; font-size: 9.5pt; }
.review-hint, .review-hint label { color: @ms_warn; }
)css";

}  // namespace

std::string mainScreenStyle(const Palette& p) {
  const std::pair<std::string_view, Color> roles[] = {
      {"bg", p.bg},
      {"surface", p.surface},
      {"border", p.border},
      {"text", p.text},
      {"text_muted", p.textMuted},
      {"accent", p.accent},
      {"ok", p.ok},
      {"warn", p.warn},
      {"danger", p.danger},
      {"caution", p.caution},
      {"on_status", p.onStatus},
      {"warn_surface", p.warnSurface},
      {"danger_banner", p.dangerBanner},
      {"caution_surface", p.cautionSurface},
      {"info_surface", p.infoSurface},
  };
  std::string css;
  for (const auto& [name, colour] : roles) {
    css.append("@define-color ms_").append(name).append(" ").append(colour.css()).append(";\n");
  }
  css += kRules;
  return css;
}

void installMainScreenStyle() {
  installViewStyle(mainScreenStyle);
}

}  // namespace velmora
