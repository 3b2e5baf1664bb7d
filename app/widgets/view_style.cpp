#include "app/widgets/view_style.h"

#include <iostream>
#include <map>

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace velmora {

namespace {

struct InstalledViewStyle {
  ViewStyleBuilder build;
  Glib::RefPtr<Gtk::CssProvider> provider;
  Subscription onThemeChange;

  void apply() {
    try {
      provider->load_from_data(build(AppTheme::instance().palette()));
    } catch (const Glib::Error& e) {
      std::cerr << "velmora: a view style did not load: " << e.what() << "\n";
    }
  }
};

}  // namespace

void installViewStyle(ViewStyleBuilder build) {
  static auto* installed = new std::map<ViewStyleBuilder, InstalledViewStyle>();  // process life
  if (installed->count(build) != 0) return;
  InstalledViewStyle& style = (*installed)[build];
  style.build = build;
  style.provider = Gtk::CssProvider::create();
  // Just above the application style, so a view's rules win over the general ones.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style.provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  style.apply();
  style.onThemeChange = AppTheme::instance().subscribe([&style] { style.apply(); });
}

}  // namespace velmora
