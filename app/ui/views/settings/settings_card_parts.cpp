#include "app/ui/views/settings/settings_card_parts.h"

#include <gtkmm/entry.h>

#include "app/core/i18n/localization.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

Glib::ustring eyeText(bool shown) {
  if (currentLanguage == AppLanguage::en) return shown ? "Hide password" : "Show password";
  return shown ? "Dölj lösenord" : "Visa lösenord";
}

// The caution colour of the settings page, with the text on it.
std::string cautionCss(const Palette& p) {
  return p.isDark ? "#FFAB40" : "#B4530A";
}

std::string settingsStyle(const Palette& p) {
  const std::string caution = cautionCss(p);
  const std::string onCaution = p.isDark ? "#000000" : "#FFFFFF";
  return ".settings-card-title { color: " + p.accent.css() +
         "; font-size: 15pt; font-weight: bold; }\n"
         ".settings-subtitle { color: " +
         p.accent.css() +
         "; font-size: 13pt; font-weight: bold; }\n"
         ".settings-small { font-size: 11pt; }\n"
         ".settings-row-name { font-size: 12pt; font-weight: 600; }\n"
         ".settings-version-text { font-size: 12pt; }\n"
         ".settings-caution-text { color: " +
         caution +
         "; }\n"
         ".settings-status { color: " +
         p.warn.css() +
         "; font-size: 11pt; }\n"
         ".settings-running { color: " +
         p.ok.css() +
         "; font-size: 11pt; font-weight: bold; }\n"
         "button.settings-download { background-color: #607D8B; border-color: #607D8B; "
         "color: #FFFFFF; }\n"
         "button.settings-download:disabled { background-color: alpha(#607D8B, 0.35); "
         "color: alpha(#FFFFFF, 0.6); }\n"
         "button.settings-upgrade, button.settings-continue { background-color: " +
         caution + "; border-color: " + caution + "; color: " + onCaution +
         "; }\n"
         "button.settings-upgrade:disabled { background-color: alpha(" +
         caution + ", 0.16); border-color: alpha(" + caution +
         ", 0.4); color: " + p.textFaint.css() +
         "; }\n"
         "button.settings-restore { border-color: " +
         caution + "; color: " + caution +
         "; }\n"
         "button.settings-restore:disabled { border-color: " +
         p.divider.css() + "; color: " + p.textFaint.css() +
         "; }\n"
         ".settings-question-title { font-size: 14pt; font-weight: bold; }\n"
         ".settings-question-body { color: " +
         p.textMuted.css() + "; font-size: 12pt; }\n";
}

// The NTP chips' colours: background, border, text.
struct ChipColours {
  const char* background;
  const char* border;
  const char* text;
};

ChipColours chipColours(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::dark:
      return {"#0F172A", "#334155", "alpha(#FFFFFF, 0.7)"};
    case AppThemeMode::light:
      return {"#EDEBE2", "#D6D3C8", "#4A4A45"};
    case AppThemeMode::crimsonLight:
      return {"#F8FAFC", "#CBD5E1", "#475569"};
    case AppThemeMode::modernLight:
      return {"#F1F5F9", "#CBD5E1", "#475569"};
    case AppThemeMode::tokyoNight:
      return {"#16161E", "#3B4261", "#9AA5CE"};
    case AppThemeMode::oledBlack:
      return {"#000000", "#22262B", "#AAAAAA"};
  }
  return {"#0F172A", "#334155", "#FFFFFF"};
}

std::string cardsStyle(const Palette& p) {
  const std::string red = p.isDark ? "#FF5252" : "#B3261E";
  const ChipColours chip = chipColours(AppTheme::instance().mode());
  std::string css = settingsStyle(p);
  css +=
      ".settings-text-12 { font-size: 12pt; }\n"
      ".settings-text-115 { font-size: 11.5pt; }\n"
      ".settings-text-105 { font-size: 10.5pt; }\n"
      ".settings-text-10 { font-size: 10pt; }\n"
      ".settings-bold { font-weight: bold; }\n"
      ".settings-semibold { font-weight: 600; }\n"
      ".settings-subheading { font-size: 12pt; font-weight: bold; }\n"
      ".settings-readout-label { font-size: 9.5pt; font-weight: bold; letter-spacing: 0.5px; "
      "color: " +
      p.textMuted.css() +
      "; }\n"
      ".settings-readout-value { font-size: 12.5pt; }\n"
      ".settings-accent-value { color: " +
      p.accent.css() +
      "; font-size: 13pt; font-weight: bold; }\n"
      ".settings-ok { color: " +
      p.ok.css() +
      "; }\n"
      ".settings-warn { color: " +
      p.warn.css() +
      "; }\n"
      ".settings-red { color: " +
      red +
      "; }\n"
      ".settings-backup-text { font-family: monospace; font-size: 10pt; color: " +
      p.ok.css() +
      "; }\n"
      ".settings-backup-box { background-color: " +
      p.bg.css() + "; border: 1px solid " + p.border.css() +
      "; border-radius: 4px; padding: 10px; }\n"
      ".settings-backup-box text, .settings-backup-box textview { background-color: " +
      p.bg.css() +
      "; }\n"
      ".settings-restore-text { font-family: monospace; font-size: 11pt; }\n"
      ".settings-restore-frame { border: 1px solid " +
      p.border.css() +
      "; border-radius: 4px; padding: 6px; }\n"
      ".settings-reset-card { border: 1px solid " +
      red +
      "; border-radius: 4px; }\n"
      ".settings-reset-title { color: " +
      red +
      "; font-size: 15pt; font-weight: bold; }\n"
      "button.settings-danger { background-color: " +
      red + "; border-color: " + red +
      "; color: #FFFFFF; }\n"
      "button.settings-danger:disabled { background-color: alpha(" +
      red + ", 0.25); border-color: alpha(" + red + ", 0.4); color: " + p.textFaint.css() +
      "; }\n"
      "checkbutton.settings-danger-check:checked check { background-color: " +
      red + "; border-color: " + red +
      "; }\n"
      "switch.settings-switch:checked slider { background-color: " +
      p.ok.css() +
      "; }\n"
      ".settings-chip { font-family: monospace; font-size: 11pt; padding: 3px 8px; "
      "border-radius: 3px; background-color: " +
      chip.background + "; border: 1px solid " + chip.border + "; color: " + chip.text +
      "; }\n"
      ".settings-segment { background-image: none; background-color: " +
      p.bg.css() + "; color: " + p.textMuted.css() +
      "; }\n"
      ".settings-segment:checked { background-color: " +
      p.accent.css() + "; color: " + p.onAccentBg.css() +
      "; }\n"
      ".settings-theme-tile { padding: 12px; border-radius: 8px; background-color: " +
      p.surfaceDeep.css() + "; border: 1px solid " + p.border.css() +
      "; background-image: none; }\n"
      ".settings-theme-name { font-size: 12pt; font-weight: 600; color: " +
      p.text.css() +
      "; }\n"
      ".settings-theme-body { font-size: 10pt; color: " +
      p.textMuted.css() + "; }\n";
  for (AppThemeMode mode : kAppThemeModes) {
    const std::string name(themeModeName(mode));
    const std::string colour = AppTheme::toHex(Palette::of(mode).accent);
    css += ".settings-theme-tile.current-" + name + " { background-color: alpha(" + colour +
           ", 0.12); border: 1.5px solid " + colour + "; }\n" + ".settings-theme-badge-" + name +
           " { background-color: alpha(" + colour +
           ", 0.2); border-radius: 50%; padding: 8px; "
           "color: " +
           colour + "; }\n" + ".settings-theme-name.current-" + name + " { color: " + colour +
           "; font-weight: bold; }\n";
  }
  return css;
}

}  // namespace

ProgressButton::ProgressButton(Icon icon, const Glib::ustring& label)
    : box_(Gtk::ORIENTATION_HORIZONTAL, 6) {
  icon_ = iconLabel(icon, 18);
  box_.pack_start(*icon_, Gtk::PACK_SHRINK);
  spinner_.set_size_request(16, 16);
  spinner_.set_no_show_all(true);
  box_.pack_start(spinner_, Gtk::PACK_SHRINK);
  box_.pack_start(text_, Gtk::PACK_SHRINK);
  box_.set_halign(Gtk::ALIGN_CENTER);
  add(box_);
  setText(label);
}

void ProgressButton::setText(const Glib::ustring& label) {
  text_.set_text(label);
  text_.set_visible(!label.empty());
  if (!label.empty()) get_accessible()->set_name(label);
}

void ProgressButton::setBusy(bool busy) {
  icon_->set_visible(!busy);
  spinner_.set_visible(busy);
  if (busy) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

Gtk::Box* settingsCardHeader(Icon icon, Gtk::Label& title) {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* glyph = iconLabel(icon, 22);
  glyph->get_style_context()->add_class("accent-text");
  header->pack_start(*glyph, Gtk::PACK_SHRINK);
  title.set_xalign(0);
  title.set_line_wrap(true);
  title.get_style_context()->add_class("settings-card-title");
  header->pack_start(title, Gtk::PACK_EXPAND_WIDGET);
  return header;
}

void styleCardText(Gtk::Label& label, const char* sizeClass, const char* colourClass) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  if (sizeClass) label.get_style_context()->add_class(sizeClass);
  if (colourClass) label.get_style_context()->add_class(colourClass);
}

// --- SecretField -------------------------------------------------------------------------

SecretField::SecretField(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const Glib::ustring& label,
                         bool eyeToggle)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
  field_ = dialogField(buffer, label);
  field_->entry().set_visibility(false);
  field_->entry().set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  pack_start(*field_, Gtk::PACK_EXPAND_WIDGET);
  if (eyeToggle) {
    eye_ = iconButton(Icon::visibility, eyeText(false), 20);
    eye_->set_valign(Gtk::ALIGN_END);
    eye_->set_margin_bottom(8);
    eye_->signal_clicked().connect([this] { showText(!field_->entry().get_visibility()); });
    pack_start(*eye_, Gtk::PACK_SHRINK);
    showText(false);
  }
}

Gtk::Entry& SecretField::entry() {
  return field_->entry();
}

void SecretField::setLabel(const Glib::ustring& label) {
  field_->label().set_text(label);
  field_->entry().get_accessible()->set_name(label);
}

void SecretField::showText(bool shown) {
  field_->entry().set_visibility(shown);
  if (!eye_) return;
  const Glib::ustring name = shown ? text("login.hide_password") : eyeText(false);
  if (auto* glyph = dynamic_cast<Gtk::Label*>(eye_->get_child())) {
    glyph->set_text(
        Glib::ustring(1, static_cast<gunichar>(shown ? Icon::visibilityOff : Icon::visibility)));
  }
  eye_->set_tooltip_text(name);
  eye_->get_accessible()->set_name(name);
}

// --- The page's question -------------------------------------------------------------------

Task<bool> askSettingsQuestion(Gtk::Widget& owner, std::unique_ptr<Gtk::Dialog>& holder,
                               Glib::ustring title, Glib::ustring body) {
  holder = std::make_unique<Gtk::Dialog>(title, true);
  Gtk::Dialog& dialog = *holder;
  if (Gtk::Window* window = windowOf(owner)) dialog.set_transient_for(*window);
  dialog.get_style_context()->add_class("dialog-surface");
  dialog.set_default_size(dialogWidthFor(owner, 460), -1);
  auto* content = dialog.get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  heading->get_style_context()->add_class("settings-question-title");
  content->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* message = Gtk::make_managed<Gtk::Label>(body);
  message->set_xalign(0);
  message->set_line_wrap(true);
  message->set_max_width_chars(52);
  message->get_style_context()->add_class("settings-question-body");
  content->pack_start(*message, Gtk::PACK_SHRINK);
  dialog.add_button(text("settings.avbryt"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(text("settings.fortsatt"), Gtk::RESPONSE_OK)
      ->get_style_context()
      ->add_class("settings-continue");
  dialog.set_default_response(Gtk::RESPONSE_CANCEL);
  content->show_all();
  presentDialog(dialog, owner);
  Task<int> answering = awaitResponse(dialog);
  const int answer = co_await answering;
  holder.reset();
  co_return answer == Gtk::RESPONSE_OK;
}

void installSettingsCardStyle() {
  installViewStyle(cardsStyle);
}

}  // namespace velmora
