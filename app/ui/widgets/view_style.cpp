#include "app/ui/widgets/view_style.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace velmora {

namespace {

// Every view's rules in one provider, in the order the views first asked for them. One
// provider rather than one per view: the toolkit asks each provider for every widget whose
// style it works out, and every provider added to the screen makes it work out every
// widget's style again.
struct InstalledViewStyles {
  std::vector<ViewStyleBuilder> builders;
  Glib::RefPtr<Gtk::CssProvider> provider;
  Subscription onThemeChange;

  void apply() {
    const Palette& palette = AppTheme::instance().palette();
    std::string css;
    for (ViewStyleBuilder build : builders)
      css += build(palette);
    try {
      provider->load_from_data(css);
    } catch (const Glib::Error& e) {
      std::cerr << "velmora: a view style did not load: " << e.what() << "\n";
    }
  }
};

}  // namespace

void installViewStyle(ViewStyleBuilder build) {
  static auto* installed = new InstalledViewStyles();  // process life
  if (std::find(installed->builders.begin(), installed->builders.end(), build) !=
      installed->builders.end()) {
    return;
  }
  installed->builders.push_back(build);
  if (installed->provider) {
    installed->apply();
    return;
  }
  // Loaded before it is added, so the screen's styles are worked out again once, not twice.
  installed->provider = Gtk::CssProvider::create();
  installed->apply();
  // Just above the application style, so a view's rules win over the general ones.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), installed->provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  installed->onThemeChange = AppTheme::instance().subscribe([] { installed->apply(); });
}

}  // namespace velmora
