// The application library's entry: the native program places the root view it gets from
// createRootView() in its window.
#include "app/ui/main.h"

#include <glib.h>
#include <glibmm/miscutils.h>
#include <gtkmm/widget.h>

#include "app/ui/root_view.h"
#include "app/core/services/file_preferences.h"
#include "app/core/theme/theme.h"
#include "app/ui/theme/theme_ui.h"

namespace velmora {

Gtk::Widget* createRootView(const std::vector<std::string>& /*arguments*/) {
  // Once per process: the toolkit warns when the name is set again (a second root view).
  if (Glib::get_application_name() != "Velmora GUI") Glib::set_application_name("Velmora GUI");
  // The toolkit's own texts (a text field's context menu) are always in English; the
  // application's texts follow the language chosen in the application.
  g_setenv("LANGUAGE", "en_US:en", TRUE);

  // The desktop user's preferences, for the whole life of the process.
  static FilePreferences preferences;

  // The saved theme is in force, and the title bar has its colours, before the first frame.
  AppTheme& theme = AppTheme::instance();
  theme.setPreferences(&preferences);
  theme.load();
  installApplicationStyle();

  auto* root = Gtk::make_managed<VelmoraApp>(preferences);
  root->show();
  return root;
}

}  // namespace velmora
