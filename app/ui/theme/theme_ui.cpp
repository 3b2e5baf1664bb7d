#include "app/ui/theme/theme_ui.h"

#include <iostream>

#include <gdkmm/screen.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "app/core/theme/theme_css.h"

namespace velmora {

namespace {

struct InstalledStyle {
  Glib::RefPtr<Gtk::CssProvider> provider;
  Subscription onThemeChange;

  void apply() {
    const AppTheme& theme = AppTheme::instance();
    try {
      provider->load_from_data(buildApplicationCss(theme.palette()));
    } catch (const Glib::Error& e) {
      std::cerr << "velmora: the application style did not load: " << e.what() << "\n";
    }
    // Widgets the style sheet does not cover follow the toolkit's own dark or light look.
    // Written only when it changes: every write makes the toolkit load its theme again.
    auto settings = Gtk::Settings::get_default();
    if (settings && settings->property_gtk_application_prefer_dark_theme() != theme.isDark()) {
      settings->property_gtk_application_prefer_dark_theme() = theme.isDark();
    }
    // Once every style of the theme change is loaded (the views' own follow this one),
    // every widget takes its style afresh and is drawn again: one that kept an inherited
    // colour of the old theme (a heading's icon) would otherwise show it until rebuilt.
    if (!restyle.connected()) {
      restyle = Glib::signal_idle().connect([this] {
        if (auto screen = Gdk::Screen::get_default()) {
          gtk_style_context_reset_widgets(screen->gobj());
        }
        return false;
      });
    }
  }

  sigc::connection restyle;
};

}  // namespace

void useFontHinting() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return;
  const Glib::ustring style = settings->property_gtk_xft_hintstyle();
  if (style == "hintmedium" || style == "hintfull") {
    settings->property_gtk_xft_hintstyle() = "hintslight";
  }
}

void installApplicationStyle() {
  static InstalledStyle* style = nullptr;  // lives as long as the process
  if (style != nullptr) return;
  useFontHinting();
  // The application's own icons (the spinners' busy ring), found by name like the theme's.
  Gtk::IconTheme::get_default()->add_resource_path("/se/velmora/gui/icons");
  style = new InstalledStyle{Gtk::CssProvider::create(), {}, {}};
  // Loaded before it is added, so the screen's styles are worked out again once, not twice.
  style->apply();
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style->provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  style->onThemeChange = AppTheme::instance().subscribe([] { style->apply(); });
}

void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color) {
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0,
                      color.alpha() / 255.0);
}

}  // namespace velmora
