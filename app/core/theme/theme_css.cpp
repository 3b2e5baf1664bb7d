#include "app/core/theme/theme_css.h"

#include <string_view>
#include <utility>

namespace velmora {

namespace {

// The style sheet refers to the palette through these named colours only.
std::string colourDefinitions(const Palette& p) {
  const std::pair<std::string_view, Color> roles[] = {
      {"bg", p.bg},
      {"surface", p.surface},
      {"surface_deep", p.surfaceDeep},
      {"border", p.border},
      {"text", p.text},
      {"text_muted", p.textMuted},
      {"text_faint", p.textFaint},
      {"hint", p.hint},
      {"accent", p.accent},
      {"accent_bg", p.accentBg},
      {"on_accent_bg", p.onAccentBg},
      {"ok", p.ok},
      {"warn", p.warn},
      {"divider", p.divider},
      {"danger", p.danger},
      {"caution", p.caution},
      {"info", p.info},
      {"on_status", p.onStatus},
      {"danger_surface", p.dangerSurface},
      {"info_surface", p.infoSurface},
      // Tooltips are drawn inverted: the text colour as background.
      {"tooltip_bg", p.isDark ? Color{0xffe2e8f0} : Color{0xff1e293b}},
      {"tooltip_fg", p.isDark ? Color{0xff0f172a} : Color{0xffffffff}},
  };
  std::string out;
  for (const auto& [name, colour] : roles) {
    out.append("@define-color vm_").append(name).append(" ").append(colour.css()).append(";\n");
  }
  return out;
}

// The rules; colours only through the vm_* names above.
constexpr std::string_view kRules = R"css(
* { font-family: Roboto; }

window, window.background, .dialog-surface {
  background-color: @vm_bg;
  color: @vm_text;
}
dialog, dialog.background, messagedialog, messagedialog.background,
window.dialog-surface, .dialog-surface {
  background-color: @vm_surface;
}
dialog .dialog-action-area button { min-width: 72px; }

label.muted, .muted { color: @vm_text_muted; }
label.faint, .faint { color: @vm_text_faint; }
.accent-text { color: @vm_accent; }
.ok-text { color: @vm_ok; }
.warn-text { color: @vm_warn; }
.danger-text { color: @vm_danger; }
.caution-text { color: @vm_caution; }
.info-text { color: @vm_info; }
.heading { color: @vm_accent; font-size: 15pt; font-weight: bold; }

.icon {
  font-family: "Material Icons";
  font-weight: normal;
  font-style: normal;
  letter-spacing: 0;
}

separator { background-color: @vm_divider; min-width: 1px; min-height: 1px; }

/* Cards and surfaces */
.card {
  background-color: @vm_surface;
  border: 1px solid @vm_border;
  border-radius: 8px;
  padding: 16px;
}
.surface-deep { background-color: @vm_surface_deep; }

/* Outlined text fields with their label above */
.field-label { color: @vm_text_muted; font-size: 12pt; }
.field.focused .field-label { color: @vm_accent; }
entry, spinbutton, .field entry {
  background-color: transparent;
  background-image: none;
  color: @vm_text;
  caret-color: @vm_accent;
  border: 1px solid @vm_border;
  border-radius: 4px;
  box-shadow: none;
  padding: 14px 10px;
  font-size: 12pt;
}
.field.dense entry { padding: 5px 10px; min-height: 22px; }
.field.invalid entry { border-color: @vm_danger; }
.field.invalid .field-label { color: @vm_danger; }
.field-error { font-size: 10pt; }
entry:focus, spinbutton:focus { border-color: @vm_accent; box-shadow: inset 0 0 0 1px @vm_accent; }
entry:disabled, spinbutton:disabled { color: @vm_text_faint; border-color: @vm_divider; }
entry image { color: @vm_text_muted; }
entry selection, label selection, textview text selection {
  background-color: alpha(@vm_accent, 0.35);
  color: @vm_text;
}
textview, textview text { background-color: @vm_surface_deep; color: @vm_text; }

/* Buttons: outlined by default, filled accent, text and icon buttons */
button {
  background-color: transparent;
  background-image: none;
  color: @vm_accent;
  border: 1px solid @vm_border;
  border-radius: 20px;
  box-shadow: none;
  text-shadow: none;
  -gtk-icon-shadow: none;
  padding: 6px 16px;
  font-weight: 500;
}
button label { color: inherit; }
button:hover { background-color: alpha(@vm_accent, 0.08); }
button:active, button:checked { background-color: alpha(@vm_accent, 0.16); }
button:disabled { color: @vm_text_faint; border-color: @vm_divider; }
button.accent, button.suggested-action {
  background-color: @vm_accent_bg;
  border-color: @vm_accent_bg;
  color: @vm_on_accent_bg;
}
button.accent:hover, button.suggested-action:hover { background-color: shade(@vm_accent_bg, 1.08); }
button.accent:disabled, button.suggested-action:disabled {
  background-color: alpha(@vm_text, 0.12);
  border-color: transparent;
  color: @vm_text_faint;
}
button.danger, button.destructive-action {
  background-color: @vm_danger;
  border-color: @vm_danger;
  color: @vm_on_status;
}
button.text-button, button.flat { border-color: transparent; }
button.icon-button {
  border-color: transparent;
  border-radius: 50%;
  padding: 4px;
  min-width: 0;
  min-height: 0;
  color: @vm_text_muted;
}
button.icon-button:hover { background-color: alpha(@vm_text, 0.08); }
/* A status colour on an icon button (a red delete) wins over the buttons' muted grey. */
button.icon-button.danger-text { color: @vm_danger; }
button.icon-button.accent-text { color: @vm_accent; }
button.icon-button.ok-text { color: @vm_ok; }
button.icon-button.warn-text { color: @vm_warn; }

/* Chips */
button.chip {
  border-radius: 8px;
  padding: 4px 12px;
  border: 1px solid @vm_border;
  color: @vm_text;
  font-size: 10pt;
  font-weight: normal;
}
button.chip.selected, button.chip:checked {
  background-color: alpha(@vm_accent, 0.16);
  border-color: @vm_accent;
  color: @vm_accent;
}

/* Switches, check boxes, radio buttons */
switch {
  background-color: @vm_surface_deep;
  background-image: none;
  border: 2px solid @vm_border;
  border-radius: 16px;
  box-shadow: none;
  color: transparent;
}
switch:checked { background-color: @vm_accent_bg; border-color: @vm_accent_bg; }
switch slider {
  min-width: 20px;
  min-height: 20px;
  margin: 2px;
  border: none;
  border-radius: 50%;
  background-image: none;
  background-color: @vm_text_muted;
  box-shadow: none;
}
switch:checked slider { background-color: @vm_on_accent_bg; }
switch:disabled { opacity: 0.5; }
switch image { color: transparent; }
check, radio {
  background-image: none;
  background-color: transparent;
  border: 2px solid @vm_text_muted;
  box-shadow: none;
  color: @vm_on_accent_bg;
}
check { border-radius: 3px; }
check:checked, radio:checked { background-color: @vm_accent; border-color: @vm_accent; }

/* Drop-downs, menus and popovers */
combobox button, combobox button.combo {
  border-radius: 4px;
  color: @vm_text;
  font-weight: normal;
  padding: 8px 10px;
}
menu, .menu, popover, popover.background, .context-menu {
  background-color: @vm_surface;
  color: @vm_text;
  border: 1px solid @vm_border;
}
menuitem { padding: 6px 12px; }
menuitem:hover, modelbutton:hover { background-color: alpha(@vm_accent, 0.12); color: @vm_text; }

/* Tooltips */
tooltip, tooltip.background {
  background-color: @vm_tooltip_bg;
  color: @vm_tooltip_fg;
  border-radius: 4px;
  border: none;
  box-shadow: none;
  text-shadow: none;
  padding: 4px;
}
tooltip label { color: @vm_tooltip_fg; font-size: 10pt; }

/* Notices at the bottom of the window */
.notice {
  border-radius: 4px;
  padding: 12px 16px;
  color: #ffffff;
  background-color: #323232;
  box-shadow: 0 2px 6px alpha(black, 0.35);
}
.notice label { color: #ffffff; }
.notice.success { background-color: #4caf50; }
.notice.info { background-color: #009688; }
.notice.error { background-color: #f44336; }
.notice.rollback { background-color: #ff9800; }
.notice.progress { background-color: #607d8b; }
.notice.warning { background-color: @vm_warn; }
.notice.warning label { color: @vm_on_status; }

/* Status banners inside views */
.banner-info { background-color: @vm_info_surface; }
.banner-danger { background-color: @vm_danger_surface; }

/* Dialog building blocks */
.dialog-title { color: @vm_text; font-size: 14pt; font-weight: bold; }
.dialog-section {
  background-color: @vm_bg;
  border: 1px solid @vm_border;
  border-radius: 4px;
}
.dialog-section-header {
  background-color: @vm_surface;
  border-bottom: 1px solid @vm_border;
  border-radius: 4px 4px 0 0;
  padding: 6px 10px;
}
.dialog-section-title { color: @vm_ok; font-size: 11pt; font-weight: bold; }
.dialog-section-body { padding: 12px; }

/* Lists, tables, scrolling */
list, listbox, treeview.view { background-color: @vm_surface; color: @vm_text; }
row:hover { background-color: alpha(@vm_accent, 0.06); }
row:selected, treeview.view:selected { background-color: alpha(@vm_accent, 0.20); color: @vm_text; }
treeview.view header button { color: @vm_text_muted; border-radius: 0; border-width: 0 0 1px 0; }
scrollbar { background-color: transparent; border: none; }
scrollbar slider { background-color: alpha(@vm_text, 0.30); border: none; min-width: 6px; min-height: 6px; }
notebook header { background-color: transparent; border-color: @vm_divider; }
notebook tab { color: @vm_text_muted; }
notebook tab:checked { color: @vm_accent; box-shadow: inset 0 -2px @vm_accent; }
/* The busy ring: a bundled picture in the icon theme, painted in the accent colour, so that
   no vector icon (and with it no SVG reader) is loaded for it. */
spinner { color: @vm_accent; -gtk-icon-source: -gtk-icontheme("velmora-busy-symbolic"); }
progressbar progress { background-color: @vm_accent; background-image: none; border-color: @vm_accent; }
progressbar trough { background-color: @vm_surface_deep; border-color: @vm_border; }
)css";

}  // namespace

std::string buildApplicationCss(const Palette& palette) {
  std::string css = "/* Velmora application style (generated from the palette) */\n";
  css += colourDefinitions(palette);
  // Every colour change, a theme switch included, fades over the transition time. The
  // text colour fades only in labels: it is inherited, and a container whose text colour
  // fades leaves what it holds in the old colour once the fade ends (the toolkit does not
  // pass the faded colour down again), so light text stayed on a light page.
  const std::string ms = std::to_string(kThemeTransitionMs) + "ms ease-out";
  css += "* { transition: background-color " + ms + ", border-color " + ms + "; }\n";
  css += "label { transition: background-color " + ms + ", color " + ms + ", border-color " + ms +
         "; }\n";
  css += kRules;
  return css;
}

}  // namespace velmora
