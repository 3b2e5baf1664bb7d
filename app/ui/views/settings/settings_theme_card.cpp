#include "app/ui/views/settings/settings_theme_card.h"

#include "app/core/i18n/localization.h"
#include "app/ui/views/settings/settings_card_parts.h"

namespace velmora {

namespace {

struct ThemeLook {
  Icon icon;
  const char* nameKey;
  const char* description;  // the same text in both languages
};

ThemeLook lookOf(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::dark:
      return {Icon::darkMode, "theme.dark", "Mörk klassisk marinblå stil"};
    case AppThemeMode::light:
      return {Icon::lightMode, "theme.light", "Klassisk varm gräddvit med mintknappar"};
    case AppThemeMode::crimsonLight:
      return {Icon::shield, "theme.crimson_light", "Krispig vit yta med djupröda accenter"};
    case AppThemeMode::modernLight:
      return {Icon::wbSunny, "theme.modern_light", "Krispig vit SaaS med kungsblå accenter"};
    case AppThemeMode::tokyoNight:
      return {Icon::nightsStay, "theme.tokyo_night", "Mörk nattpalett med pastell & lavendel"};
    case AppThemeMode::oledBlack:
      return {Icon::contrast, "theme.oled_black", "Kolsvart OLED med neonaccenter"};
  }
  return {Icon::darkMode, "theme.dark", ""};
}

}  // namespace

ThemeCard::ThemeCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  pack_start(*settingsCardHeader(Icon::palette, title_), Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-small", "muted");
  body_.set_text("Välj vilket färgtema som ska användas i gränssnittet.");
  pack_start(body_, Gtk::PACK_SHRINK);
  flow_.set_selection_mode(Gtk::SELECTION_NONE);
  flow_.set_homogeneous(false);
  flow_.set_column_spacing(12);
  flow_.set_row_spacing(12);
  flow_.set_max_children_per_line(6);
  for (AppThemeMode mode : kAppThemeModes) {
    const ThemeLook look = lookOf(mode);
    const std::string name(themeModeName(mode));
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("settings-theme-tile");
    button->set_size_request(260, -1);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    Gtk::Label* badge = iconLabel(look.icon, 18);
    badge->get_style_context()->add_class("settings-theme-badge-" + name);
    badge->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(22);
    label->get_style_context()->add_class("settings-theme-name");
    nameRow->pack_start(*label, Gtk::PACK_SHRINK);
    Gtk::Label* check = iconLabel(Icon::checkCircle, 14);
    check->get_style_context()->add_class("settings-theme-badge-" + name);
    check->set_no_show_all(true);
    nameRow->pack_start(*check, Gtk::PACK_SHRINK);
    texts->pack_start(*nameRow, Gtk::PACK_SHRINK);
    auto* description = Gtk::make_managed<Gtk::Label>(look.description);
    description->set_xalign(0);
    description->set_line_wrap(true);
    description->set_max_width_chars(26);
    description->get_style_context()->add_class("settings-theme-body");
    texts->pack_start(*description, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    button->signal_clicked().connect([mode] { AppTheme::instance().setMode(mode); });
    flow_.add(*button);
    tiles_[mode] = Tile{button, label, check};
  }
  pack_start(flow_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
}

void ThemeCard::refresh() {
  title_.set_text(std::string(tr("main.theme_toggle")));
  const AppThemeMode current = AppTheme::instance().mode();
  for (auto& [mode, tile] : tiles_) {
    const std::string currentClass = "current-" + std::string(themeModeName(mode));
    const bool chosen = mode == current;
    const Glib::ustring name = std::string(tr(lookOf(mode).nameKey));
    tile.name->set_text(name);
    for (Gtk::Widget* widget :
         {static_cast<Gtk::Widget*>(tile.button), static_cast<Gtk::Widget*>(tile.name)}) {
      if (chosen) {
        widget->get_style_context()->add_class(currentClass);
      } else {
        widget->get_style_context()->remove_class(currentClass);
      }
    }
    tile.check->set_visible(chosen);
    tile.button->get_accessible()->set_name(name);
    tile.button->get_accessible()->set_description(lookOf(mode).description);
  }
}

}  // namespace velmora
