#include "shell/my_application.h"

#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gdkmm/display.h>
#include <gdkmm/rgba.h>
#include <gdkmm/screen.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "shell/generated_plugin_registrant.h"
#include "shell/theme_rules.h"

namespace velmora::shell {

namespace {

// The template of the title bar's style sheet; %s are the seven placeholders.
constexpr const char* kTitleBarTemplate[] = {
    "headerbar, .titlebar, headerbar:backdrop, .titlebar:backdrop {",
    "  background-color: %s;",
    "  background-image: none;",
    "  color: %s;",
    "  border: none;",
    "  border-bottom: 1px solid %s;",
    "  box-shadow: none;",
    "  text-shadow: none;",
    "}",
    "headerbar label, .titlebar label {",
    "  color: %s;",
    "  font-weight: bold;",
    "}",
    "headerbar button, .titlebar button {",
    "  color: %s;",
    "  background: transparent;",
    "  border: none;",
    "}",
    "headerbar button:hover, .titlebar button:hover {",
    "  background-color: %s;",
    "}",
    "headerbar button.titlebutton, .titlebar button.titlebutton {",
    "  min-width: 28px;",
    "  min-height: 28px;",
    "  padding: 0;",
    "}",
    // On the label itself: the application's rule for every widget would otherwise give it
    // the text font, and the bold of the title bar's labels.
    "headerbar button.titlebutton label, .titlebar button.titlebutton label {",
    "  font-family: monospace;",
    "  font-size: 13px;",
    "  font-weight: normal;",
    "}",
    "decoration, decoration:backdrop {",
    "  box-shadow: none;",
    "  border: none;",
    "  background-color: %s;",
    "}",
};

// The title bar's style goes above the library's application and view styles (the
// application's priority and one above it), so their rules for every widget or button do
// not reach the title bar, whichever is loaded last.
constexpr guint kTitleBarPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

// The one style provider of the title bar, made with the first window and kept.
Glib::RefPtr<Gtk::CssProvider>& titleBarProvider() {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  return provider;
}

// Sets the toolkit's dark-theme preference. Only a change is written: every write makes
// the toolkit load its whole theme again.
void setPreferDarkTheme(bool dark) {
  auto settings = Gtk::Settings::get_default();
  if (settings && settings->property_gtk_application_prefer_dark_theme() != dark) {
    settings->property_gtk_application_prefer_dark_theme() = dark;
  }
}

// The empty theme the toolkit starts on (shell/startup-theme.css, in the program's own
// resources at the path where the toolkit looks for built-in themes).
constexpr const char* kStartupThemeName = "VelmoraStartup";
bool startupThemeInUse = false;

// Set while the toolkit starts on the shell's "GDK_GL" setting, so the window can take it
// out of the environment again.
bool withoutGlSetByShell = false;

// The font configuration being read on a thread of its own, if it was started.
std::future<void>& fontConfiguration() {
  static std::future<void> reading;
  return reading;
}

// Waits until the font configuration read ahead is in place (nothing if none was started).
void awaitFontConfiguration() {
  if (fontConfiguration().valid()) fontConfiguration().get();
}

// Takes the shell's "GDK_GL" out of the environment once the toolkit has read it, so the
// programs the window starts (a browser for a link) get the environment the user gave.
void forgetWithoutGl() {
  if (!withoutGlSetByShell) return;
  g_unsetenv("GDK_GL");
  withoutGlSetByShell = false;
}

// Leaves the start-up theme: the toolkit loads its own theme, once, with the dark-theme
// preference `dark`. The preference is written twice under one notification, so the load
// happens whatever its value was.
void leaveStartupTheme(bool dark) {
  g_unsetenv("GTK_THEME");
  startupThemeInUse = false;
  auto settings = Gtk::Settings::get_default();
  if (!settings) return;
  settings->freeze_notify();
  settings->property_gtk_application_prefer_dark_theme() = !dark;
  settings->property_gtk_application_prefer_dark_theme() = dark;
  settings->thaw_notify();
}

// The toolkit's built-in theme, whose rules the first frame can take from its resources.
constexpr const char* kBuiltInTheme = "Adwaita";
constexpr const char* kBuiltInThemeFolder = "resource:///org/gtk/libgtk/theme/Adwaita/";
constexpr const char* kBuiltInThemeSheet = "/org/gtk/libgtk/theme/Adwaita/gtk-contained.css";
constexpr const char* kBuiltInThemeDarkSheet =
    "/org/gtk/libgtk/theme/Adwaita/gtk-contained-dark.css";
// The classes the toolkit gives a window and its default widget as it realises, maps and
// places them, after the first frame's rules are chosen.
constexpr const char* kWindowStateClasses[] = {
    "csd",      "solid-csd", "ssd",       "maximized",  "fullscreen", "tiled",
    "tiled-top", "tiled-right", "tiled-bottom", "tiled-left", "default",
};

std::string colourOr(const EncodableMap& arguments, const char* key, const std::string& fallback) {
  auto it = arguments.find(key);
  if (it == arguments.end()) return fallback;
  const std::string* text = it->second.get<std::string>();
  if (text == nullptr) return fallback;
  // Only a colour goes into the style sheet, never other style text.
  Gdk::RGBA parsed;
  if (text->find_first_of(";{}") != std::string::npos || !parsed.set(*text)) return fallback;
  return *text;
}

}  // namespace

std::string titleBarCss(const TitleBarColors& colors) {
  const std::string* values[] = {&colors.bg,   &colors.text,  &colors.border, &colors.text,
                                 &colors.text, &colors.hover, &colors.bg};
  std::string css;
  std::size_t next = 0;
  for (const char* line : kTitleBarTemplate) {
    std::string text = line;
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, *values[next++]);
    css += text;
    css += '\n';
  }
  return css;
}

TitleBarColors titleBarColorsFrom(const EncodableMap& arguments) {
  TitleBarColors defaults;
  TitleBarColors colors;
  colors.bg = colourOr(arguments, "bg", defaults.bg);
  colors.text = colourOr(arguments, "text", defaults.text);
  colors.border = colourOr(arguments, "border", defaults.border);
  colors.hover = colourOr(arguments, "hover", defaults.hover);
  if (auto it = arguments.find("isDark"); it != arguments.end()) {
    if (const bool* flag = it->second.get<bool>()) colors.isDark = *flag;
  }
  return colors;
}

void setX11WindowTheme(Gtk::Window& window, bool dark) {
  Glib::RefPtr<Gdk::Window> native = window.get_window();
  if (!native) return;
  GdkWindow* gdkWindow = native->gobj();
  if (!GDK_IS_X11_WINDOW(gdkWindow)) return;
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  const char* variant = dark ? "dark" : "light";
  XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdkWindow),
                  gdk_x11_get_xatom_by_name_for_display(display, "_GTK_THEME_VARIANT"),
                  gdk_x11_get_xatom_by_name_for_display(display, "UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(variant),
                  static_cast<int>(std::char_traits<char>::length(variant)));
}

// --- The window ---------------------------------------------------------------------------

MainWindow::MainWindow(std::vector<std::string> arguments, const RootViewFactory& makeRootView,
                       BinaryMessenger& messenger)
    : messenger_(messenger), channelName_(kWindowThemeChannel) {
  forgetWithoutGl();
  // The toolkit's own widgets start dark, with the standard icons. On the start-up theme
  // the toolkit's theme comes once the view is made (startWithThemeRules).
  if (!startupThemeInUse) setPreferDarkTheme(true);
  if (auto settings = Gtk::Settings::get_default()) {
    settings->property_gtk_icon_theme_name() = "Adwaita";
  }

  // The title bar's style, dark until the library sends the theme's colours.
  // Loaded before it is added, so the screen's styles are worked out again once, not twice.
  auto& provider = titleBarProvider();
  if (!provider) {
    provider = Gtk::CssProvider::create();
    applyTitleBar(TitleBarColors{});
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               kTitleBarPriority);
  } else {
    applyTitleBar(TitleBarColors{});
  }

  // A header bar of our own: the title and three window buttons, nothing of the window
  // manager's.
  headerBar_.set_title(kWindowTitle);
  headerBar_.set_show_close_button(false);
  headerBar_.set_decoration_layout("");
  headerBar_.show();
  addWindowButton("\u2715", "Close").signal_clicked().connect([this] { close(); });
  addWindowButton("\u25A1", "Maximize").signal_clicked().connect([this] {
    if (is_maximized()) {
      unmaximize();
    } else {
      maximize();
    }
  });
  addWindowButton("\u2212", "Minimize").signal_clicked().connect([this] { iconify(); });
  set_titlebar(headerBar_);
  set_title(kWindowTitle);
  set_default_size(kDefaultWidth, kDefaultHeight);

  // The theme channel is served before the library starts, so the colours it sends while
  // it loads the saved theme reach the title bar.
  MethodChannel channel(messenger_, channelName_);
  channel.setMethodCallHandler(
      [this](const MethodCall& call, MethodResult result) { handleMethodCall(call, result); });

  // The library's root view, on the dark page colour until it draws its own page.
  awaitFontConfiguration();
  view_ = makeRootView(arguments);
  auto background = Gtk::CssProvider::create();
  background->load_from_data(std::string("* { background-color: ") + kViewBackground + "; }");
  view_->get_style_context()->add_provider(background, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
  view_->show();
  add(*view_);
  // At the view's first drawn frame the window takes the current theme variant again (the
  // toolkit may have reset it while mapping the window). The window's icon comes after that
  // frame: looking it up reads the whole icon theme's index (a tenth of the start-up's
  // work), and nothing in the first frame shows it.
  auto firstFrame = std::make_shared<sigc::connection>();
  *firstFrame = view_->signal_draw().connect(
      [this, firstFrame](const Cairo::RefPtr<Cairo::Context>&) {
        firstFrame->disconnect();
        setX11WindowTheme(*this, dark_);
        // The whole theme right after the first frame, before anything else is drawn (the
        // toolkit redraws and lays out at lower priorities).
        if (startupRules_) {
          leaveAfterFirstFrame_ = Glib::signal_idle().connect(
              [this] {
                finishStartupTheme();
                return false;
              },
              Glib::PRIORITY_HIGH_IDLE);
        }
        iconAfterFirstFrame_ = Glib::signal_idle().connect([this] {
          set_icon_name(kIconName);
          return false;
        });
        return false;
      },
      false);

  // The file dialogs and the URL opener, for the library's save, open and link actions.
  registerPlugins(*this);
}

MainWindow::~MainWindow() {
  iconAfterFirstFrame_.disconnect();
  // Closed before its first frame: the toolkit keeps no part-theme for what comes after.
  finishStartupTheme();
  MethodChannel channel(messenger_, channelName_);
  channel.setMethodCallHandler(nullptr);
}

void MainWindow::open() {
  if (view_ != nullptr) view_->grab_focus();
  // The toolkit's theme, or the part of it the first frame needs, before anything is styled.
  if (startupThemeInUse && !startupRules_ && !startWithThemeRules()) leaveStartupTheme(dark_);
  realize();
  setX11WindowTheme(*this, dark_);
  show();
}

Gtk::Button& MainWindow::addWindowButton(const char* label, const char* name) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_focus_on_click(false);
  button->get_style_context()->add_class("titlebutton");
  button->get_accessible()->set_name(name);
  button->show();
  headerBar_.pack_end(*button);
  return *button;
}

void MainWindow::applyTitleBar(const TitleBarColors& colors) {
  dark_ = colors.isDark;
  std::string style = titleBarCss(colors);
  // The same style again (the dark theme's colours are the title bar's first ones) is not
  // loaded: every load makes the toolkit work out the styles of the whole screen again.
  if (style == titleBarStyle_) return;
  titleBarStyle_ = std::move(style);
  try {
    titleBarProvider()->load_from_data(titleBarStyle_);
  } catch (const Glib::Error& e) {
    g_warning("The title bar style did not load: %s", e.what().c_str());
  }
}

bool MainWindow::startWithThemeRules() {
  auto settings = Gtk::Settings::get_default();
  if (!settings || settings->property_gtk_theme_name().get_value() != kBuiltInTheme) {
    return false;
  }
  GBytes* sheet = g_resources_lookup_data(dark_ ? kBuiltInThemeDarkSheet : kBuiltInThemeSheet,
                                          G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (sheet == nullptr) return false;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(sheet, &size));
  char* printed = gtk_style_context_to_string(get_style_context()->gobj(),
                                              GTK_STYLE_CONTEXT_PRINT_RECURSE);
  StyleTree tree = styleTreeOf(printed);
  g_free(printed);
  tree.classes.insert(std::begin(kWindowStateClasses), std::end(kWindowStateClasses));
  std::optional<std::string> rules =
      themeRulesFor(std::string_view(data, size), tree, kBuiltInThemeFolder);
  g_bytes_unref(sheet);
  if (!rules) return false;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(*rules);
  } catch (const Glib::Error& e) {
    g_warning("The theme's first rules did not load: %s", e.what().c_str());
    return false;
  }
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_THEME);
  startupRules_ = provider;
  return true;
}

void MainWindow::finishStartupTheme() {
  leaveAfterFirstFrame_.disconnect();
  if (!startupRules_) return;
  // The first frame goes to the display before the theme is read.
  if (auto display = Gdk::Display::get_default()) display->flush();
  if (startupThemeInUse) leaveStartupTheme(dark_);
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), startupRules_);
  startupRules_.reset();
}

void MainWindow::handleMethodCall(const MethodCall& call, const MethodResult& result) {
  if (call.method != kSetThemeMethod) {
    result.notImplemented();
    return;
  }
  if (const EncodableMap* map = call.arguments.get<EncodableMap>()) {
    const TitleBarColors colors = titleBarColorsFrom(*map);
    // The first frame's rules are of one variant; another one takes the whole theme now.
    if (startupRules_ && colors.isDark != dark_) finishStartupTheme();
    applyTitleBar(colors);
    // On the start-up theme the preference is written once, as the window leaves it.
    if (!startupThemeInUse) setPreferDarkTheme(colors.isDark);
    setX11WindowTheme(*this, colors.isDark);
  }
  result.success();
}

void useStartupTheme() {
  if (g_getenv("GTK_THEME") != nullptr) return;
  g_setenv("GTK_THEME", kStartupThemeName, TRUE);
  startupThemeInUse = true;
}

void drawWithoutGl() {
  if (g_getenv("GDK_GL") != nullptr) return;
  g_setenv("GDK_GL", "disable", TRUE);
  withoutGlSetByShell = true;
}

void readFontConfigurationAhead() {
  if (fontConfiguration().valid()) return;
  // The library is thread-safe; whoever asks first after this waits for the same result.
  fontConfiguration() = std::async(std::launch::async, [] { FcInit(); });
}

// --- The application ----------------------------------------------------------------------

Glib::RefPtr<MyApplication> MyApplication::create(RootViewFactory makeRootView) {
  return Glib::RefPtr<MyApplication>(new MyApplication(std::move(makeRootView)));
}

MyApplication::MyApplication(RootViewFactory makeRootView)
    : Gtk::Application(kApplicationId, Gio::APPLICATION_NON_UNIQUE),
      makeRootView_(std::move(makeRootView)) {}

MyApplication::~MyApplication() = default;

bool MyApplication::local_command_line_vfunc(char**& arguments, int& exit_status) {
  arguments_.clear();
  if (arguments != nullptr && arguments[0] != nullptr) {
    for (char** argument = arguments + 1; *argument != nullptr; ++argument) {
      arguments_.emplace_back(*argument);
    }
  }
  try {
    register_application();
  } catch (const Glib::Error& e) {
    g_warning("Failed to register: %s", e.what().c_str());
    exit_status = 1;
    return true;
  }
  activate();
  exit_status = 0;
  return true;
}

void MyApplication::on_activate() {
  if (window_) {
    window_->present();
    return;
  }
  window_ = std::make_unique<MainWindow>(arguments_, makeRootView_, defaultMessenger());
  add_window(*window_);
  window_->open();
}

}  // namespace velmora::shell
