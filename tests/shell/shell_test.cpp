// The native window: its header bar, the arguments handed to the library, and the
// window-theme channel with the window's X11 theme variant read back from the X server.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/core/base/method_channel.h"
#include "app/core/base/platform.h"
#include "app/core/services/file_preferences.h"
#include "app/core/theme/theme.h"
#include "app/ui/main.h"
#include "app/ui/theme/theme_ui.h"
#include "shell/my_application.h"
#include "tests/shell/first_frame.h"
#include "tests/shell/x11_property.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// The window's "_GTK_THEME_VARIANT" as the X server holds it; none when it is not set.
std::optional<std::string> x11ThemeVariant(Gtk::Window& window) {
  return x11Utf8Property(window.get_window()->gobj(), "_GTK_THEME_VARIANT");
}

std::string rgb(const Gdk::RGBA& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.get_red_u() >> 8, c.get_green_u() >> 8,
                c.get_blue_u() >> 8);
  return text;
}

struct ShellWindowTest : ::testing::Test {
  ~ShellWindowTest() override {
    window.reset();
    drainMainContext();
  }
  // Opens the window with a stand-in for the library's view that, like the library,
  // installs the application style first.
  void open(std::vector<std::string> arguments = {}) {
    window = std::make_unique<shell::MainWindow>(
        std::move(arguments),
        [this](const std::vector<std::string>& given) {
          received = given;
          installApplicationStyle();
          return Gtk::make_managed<Gtk::Label>("view");
        },
        defaultMessenger());
    window->open();
    ASSERT_TRUE(runUntilTrue([&] { return window->get_mapped(); }));
    drainMainContext();
  }
  MethodResponse call(const char* method, EncodableValue arguments) {
    std::optional<MethodResponse> answer;
    MethodChannel channel(defaultMessenger(), std::string(kWindowThemeChannel));
    channel.invokeMethod(method, std::move(arguments),
                         [&](const MethodResponse& response) { answer = response; });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(MethodResponse::error("no answer"));
  }
  Gtk::Button& windowButton(const char* name) {
    auto* button = findByName<Gtk::Button>(name, window.get());
    if (button == nullptr) throw std::runtime_error(std::string("no button ") + name);
    return *button;
  }
  std::string titleBarTextColour() {
    return rgb(windowButton("Close").get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL));
  }
  bool prefersDark() {
    return Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme();
  }

  std::vector<std::string> received;
  std::unique_ptr<shell::MainWindow> window;
};

TEST_F(ShellWindowTest, HeaderBarHasTitleAndThreeNamedWindowButtons) {
  open({"a", "b"});
  EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(window->headerBar().get_title(), "Velmora \u2013 Firewall Management");
  EXPECT_FALSE(window->headerBar().get_show_close_button());
  EXPECT_EQ(window->get_titlebar(), &window->headerBar());
  // The icon is looked up once the first frame is drawn.
  EXPECT_TRUE(runUntilTrue([&] { return window->get_icon_name() == "velmora-gui"; }));
  int width = 0, height = 0;
  window->get_default_size(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 940);

  // Left to right: minimise, maximise, close.
  const std::pair<const char*, const char*> buttons[] = {
      {"Minimize", "\u2212"}, {"Maximize", "\u25A1"}, {"Close", "\u2715"}};
  int lastX = -1;
  for (const auto& [name, label] : buttons) {
    Gtk::Button& button = windowButton(name);
    EXPECT_EQ(button.get_label(), label);
    EXPECT_TRUE(button.get_style_context()->has_class("titlebutton"));
    EXPECT_FALSE(button.get_focus_on_click());
    EXPECT_EQ(button.get_relief(), Gtk::RELIEF_NONE);
    // The glyph is drawn in the monospace font, not bold: the application's text font has
    // no "\u2715", and a bold glyph beside normal ones would not match.
    auto* glyph = dynamic_cast<Gtk::Label*>(button.get_child());
    ASSERT_NE(glyph, nullptr) << name;
    const Pango::FontDescription font =
        glyph->get_style_context()->get_font(glyph->get_style_context()->get_state());
    EXPECT_EQ(font.get_family(), "monospace") << name;
    EXPECT_EQ(font.get_weight(), Pango::WEIGHT_NORMAL) << name;
    int x = 0, y = 0;
    button.translate_coordinates(*window, 0, 0, x, y);
    EXPECT_GT(x, lastX) << name;
    lastX = x;
  }
  // The title bar's own style wins over the application style.
  EXPECT_EQ(titleBarTextColour(), "#ffffff");

  ASSERT_TRUE(click(windowButton("Close")));
  EXPECT_TRUE(runUntilTrue([&] { return !window->get_visible(); }));
}

TEST_F(ShellWindowTest, ThemeChannelRestylesTheTitleBarAndSetsTheX11Variant) {
  open();
  EXPECT_EQ(x11ThemeVariant(*window), "dark");
  EXPECT_EQ(window->titleBarStyle(), shell::titleBarCss({}));

  // A light theme.
  const EncodableMap light{{"bg", "#ffffff"},
                           {"text", "#0f172a"},
                           {"border", "#cbd5e1"},
                           {"hover", "#cbd5e1"},
                           {"isDark", false}};
  EXPECT_TRUE(call("setTheme", light).isSuccess());
  EXPECT_EQ(x11ThemeVariant(*window), "light");
  EXPECT_FALSE(prefersDark());
  EXPECT_EQ(titleBarTextColour(), "#0f172a");
  const std::string lightStyle = window->titleBarStyle();
  EXPECT_NE(lightStyle.find("  background-color: #ffffff;\n"), std::string::npos);

  // Not a map: nothing changes, and the call still succeeds.
  EXPECT_TRUE(call("setTheme", EncodableList{"#000000", false}).isSuccess());
  EXPECT_TRUE(call("setTheme", EncodableValue()).isSuccess());
  EXPECT_EQ(window->titleBarStyle(), lightStyle);
  EXPECT_EQ(x11ThemeVariant(*window), "light");

  // An empty map: the dark defaults.
  EXPECT_TRUE(call("setTheme", EncodableMap{}).isSuccess());
  EXPECT_EQ(window->titleBarStyle(), shell::titleBarCss({}));
  EXPECT_EQ(x11ThemeVariant(*window), "dark");
  EXPECT_TRUE(prefersDark());
  EXPECT_EQ(titleBarTextColour(), "#ffffff");

  // Any other method is not implemented.
  EXPECT_EQ(call("getTheme", EncodableValue()).kind, MethodResponse::Kind::notImplemented);
}

TEST_F(ShellWindowTest, DarkPreferenceIsWrittenOnlyWhenItChanges) {
  open();
  // Every write of the preference makes the toolkit load its whole theme again.
  int writes = 0;
  // Disconnected at the end: the settings object outlives this test and its `writes`.
  sigc::connection counting = Gtk::Settings::get_default()
                                  ->property_gtk_application_prefer_dark_theme()
                                  .signal_changed()
                                  .connect([&] { ++writes; });
  EXPECT_TRUE(call("setTheme", EncodableMap{{"isDark", true}}).isSuccess());
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(call("setTheme", EncodableMap{{"isDark", false}}).isSuccess());
  EXPECT_TRUE(call("setTheme", EncodableMap{{"isDark", false}}).isSuccess());
  EXPECT_EQ(writes, 1);
  counting.disconnect();
}

// The program starts the toolkit on an empty theme; the window leaves it for the toolkit's
// own theme (right after its first frame) with one load of the dark theme, whatever the
// preference was. A theme the user chose with GTK_THEME is left alone.
TEST_F(ShellWindowTest, StartupThemeIsLeftWithOneLoadOfTheDarkTheme) {
  const char* chosen = g_getenv("GTK_THEME");
  const std::optional<std::string> saved =
      chosen ? std::optional<std::string>(chosen) : std::nullopt;
  for (bool userTheme : {false, true}) {
    SCOPED_TRACE(userTheme ? "GTK_THEME set by the user" : "GTK_THEME not set");
    if (userTheme) {
      g_setenv("GTK_THEME", "Adwaita:dark", TRUE);
    } else {
      g_unsetenv("GTK_THEME");
    }
    for (bool before : {false, true}) {
      Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = before;
      shell::useStartupTheme();
      EXPECT_STREQ(g_getenv("GTK_THEME"), userTheme ? "Adwaita:dark" : "VelmoraStartup");
      // A write loads a real theme unless the toolkit is on the empty start-up theme.
      int loads = 0;
      sigc::connection counting =
          Gtk::Settings::get_default()
              ->property_gtk_application_prefer_dark_theme()
              .signal_changed()
              .connect([&] {
                const char* theme = g_getenv("GTK_THEME");
                if (theme == nullptr || std::string(theme) != "VelmoraStartup") {
                  ++loads;
                }
              });
      open();
      ASSERT_TRUE(runUntilTrue([&] { return !window->onFirstFrameRules(); }));
      counting.disconnect();
      EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());
      EXPECT_EQ(loads, userTheme && before ? 0 : 1) << "preference before: " << before;
      if (userTheme) {
        EXPECT_STREQ(g_getenv("GTK_THEME"), "Adwaita:dark");
      } else {
        EXPECT_EQ(g_getenv("GTK_THEME"), nullptr);
      }
      window.reset();
      drainMainContext();
    }
  }
  if (saved) {
    g_setenv("GTK_THEME", saved->c_str(), TRUE);
  } else {
    g_unsetenv("GTK_THEME");
  }
}

TEST_F(ShellWindowTest, OnlyColoursReachTheTitleBarStyle) {
  open();
  const EncodableMap odd{{"bg", "#123456; } window { opacity: 0"},
                         {"text", 42},
                         {"border", "rgb(1,2,3)"},
                         {"isDark", "no"}};
  EXPECT_TRUE(call("setTheme", odd).isSuccess());
  shell::TitleBarColors expected;
  expected.border = "rgb(1,2,3)";
  EXPECT_EQ(window->titleBarStyle(), shell::titleBarCss(expected));
  EXPECT_TRUE(window->isDark());
}

TEST(ShellTitleBar, TemplateTakesItsSevenPlaceholdersInOrder) {
  const std::string css = shell::titleBarCss({"BG", "TEXT", "BORDER", "HOVER", true});
  std::vector<std::string> filled;
  for (std::size_t at = css.find(": "); at != std::string::npos; at = css.find(": ", at + 1)) {
    const std::size_t end = css.find(';', at);
    const std::string value = css.substr(at + 2, end - at - 2);
    if (value == "BG" || value == "TEXT" || value == "HOVER" || value.ends_with("BORDER")) {
      filled.push_back(value);
    }
  }
  EXPECT_EQ(filled, (std::vector<std::string>{"BG", "TEXT", "1px solid BORDER", "TEXT", "TEXT",
                                              "HOVER", "BG"}));
  EXPECT_EQ(std::count(css.begin(), css.end(), '\n'), 36);
  EXPECT_TRUE(css.starts_with(
      "headerbar, .titlebar, headerbar:backdrop, .titlebar:backdrop {\n  background-color: BG;\n"));
}

TEST_F(ShellWindowTest, RegistersTheDesktopFacilities) {
  registerPlatformFacilities(nullptr);
  open();
  PlatformFacilities* facilities = platformFacilities();
  ASSERT_NE(facilities, nullptr);
  // Only web addresses are handed to the desktop.
  EXPECT_FALSE(facilities->openUrl("file:///etc/passwd"));
  EXPECT_FALSE(facilities->openUrl("javascript:alert(1)"));
}

// A file dialog opens in the user's home, not in the working directory the program was
// started from. (Where the next one opens once a file was chosen is the rule
// fileDialogFolder, tested with the base library.)
TEST_F(ShellWindowTest, FileDialogsOpenAtHomeNotInTheWorkingDirectory) {
  registerPlatformFacilities(nullptr);
  open();
  char started[] = "/tmp/velmora-started-XXXXXX";
  ASSERT_NE(mkdtemp(started), nullptr);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(started);
  PlatformFacilities* facilities = platformFacilities();
  ASSERT_NE(facilities, nullptr);

  Scope scope;
  std::optional<std::string> answer;
  scope.spawn([](PlatformFacilities& f, std::optional<std::string>& out) -> Task<void> {
    Task<std::optional<std::string>> choosing = f.openFile({"Open", {}});
    out = co_await choosing;
  }(*facilities, answer));
  GtkWidget* shown = nullptr;
  EXPECT_TRUE(runUntilTrue([&] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
      if (GTK_IS_FILE_CHOOSER(w->gobj()) && w->get_visible()) shown = GTK_WIDGET(w->gobj());
    }
    return shown != nullptr;
  }));
  std::string folder;
  if (shown) {
    // The toolkit's dialog takes the folder over once it is shown.
    runUntilTrue([&] {
      gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(shown));
      folder = current ? current : "";
      g_free(current);
      return !folder.empty();
    });
    gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
    drainMainContext();
  }
  EXPECT_EQ(folder, Glib::get_home_dir());
  std::filesystem::current_path(before);
  std::filesystem::remove_all(started);
}

// The real library in the window: the saved theme is loaded while the view is made, and
// its colours reach the title bar before the first frame.
TEST(ShellWithLibrary, SavedLightThemeStylesTheTitleBarBeforeTheFirstFrame) {
  char folder[] = "/tmp/velmora-shell-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  {
    FilePreferences saved(std::string(folder) + "/velmora-gui/preferences.json");
    saved.setString(std::string(AppTheme::kPreferenceKey), "light");
  }
  setenv("XDG_CONFIG_HOME", folder, 1);

  shell::MainWindow window({}, createRootView, defaultMessenger());
  const Palette& light = Palette::of(AppThemeMode::light);
  shell::TitleBarColors expected{AppTheme::toHex(light.surface), AppTheme::toHex(light.text),
                                 AppTheme::toHex(light.border), AppTheme::toHex(light.border),
                                 false};
  EXPECT_EQ(window.titleBarStyle(), shell::titleBarCss(expected));
  EXPECT_FALSE(window.isDark());

  ASSERT_TRUE(openUntilFirstFrame(window, runUntilTrue));
  // The window keeps the light variant at the first frame too.
  EXPECT_EQ(x11ThemeVariant(window), "light");

  // The dark theme sends the title bar's first colours, so a start in it (the default)
  // does not load the title bar's style a second time.
  AppTheme::instance().setMode(AppThemeMode::dark);
  EXPECT_EQ(window.titleBarStyle(), shell::titleBarCss({}));
  EXPECT_TRUE(window.isDark());
  std::filesystem::remove_all(folder);
}

TEST(ShellApplication, HandsTheArgumentsAfterTheProgramNameToTheLibraryUnchanged) {
  std::vector<std::string> received;
  Glib::RefPtr<shell::MyApplication> application;
  application = shell::MyApplication::create([&](const std::vector<std::string>& given) {
    received = given;
    Glib::signal_idle().connect_once([&] { application->window()->close(); });
    return Gtk::make_managed<Gtk::Label>("view");
  });
  std::string program = "velmora-gui", a = "a", b = "--b c", empty;
  char* argv[] = {program.data(), a.data(), b.data(), empty.data(), nullptr};
  const int status = application->run(4, argv);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(received, (std::vector<std::string>{"a", "--b c", ""}));
  EXPECT_EQ(application->arguments(), received);
}

}  // namespace
}  // namespace velmora
