#pragma once
// The native window program: a GTK application that opens the one window, draws its own
// title bar (restyled with the colours the application library sends over the
// "velmora/window_theme" channel) and hosts the library's root view.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/headerbar.h>

#include "app/core/base/method_channel.h"

namespace velmora::shell {

inline constexpr const char* kApplicationId = "se.velmora.Gui";
inline constexpr const char* kWindowTitle = "Velmora \u2013 Firewall Management";
inline constexpr const char* kIconName = "velmora-gui";
inline constexpr int kDefaultWidth = 1280;
inline constexpr int kDefaultHeight = 940;
// Shown behind the root view until it draws its own page.
inline constexpr const char* kViewBackground = "#0F172A";

// The colours of the title bar, as the "setTheme" call carries them. The defaults are the
// dark theme's, as the library sends them.
struct TitleBarColors {
  std::string bg = "#1e293b";
  std::string text = "#ffffff";
  std::string border = "#334155";
  std::string hover = "#0f172a";
  bool isDark = true;
};

// The title bar's style sheet: the template with its seven placeholders filled with
// background, text, border, text, text, hover and background.
std::string titleBarCss(const TitleBarColors& colors);

// The colours of a "setTheme" argument map. A missing key, a value of another type or a
// text that is not a colour gives that key's default.
TitleBarColors titleBarColorsFrom(const EncodableMap& arguments);

// Sets the X11 property "_GTK_THEME_VARIANT" of the window to "dark" or "light". Does
// nothing while the window has no native window or under another display server.
void setX11WindowTheme(Gtk::Window& window, bool dark);

// Starts the toolkit on the shell's empty start-up theme, unless the user chose a theme
// with GTK_THEME. The toolkit parses its whole theme when it starts and again when the
// window sets the dark-theme preference; on the empty theme the first parse costs nothing.
// The window (MainWindow) draws its first frame with the rules of the toolkit's theme that
// reach its widgets, then loads the real theme once, with the preference set. Call before
// the application registers.
void useStartupTheme();

// Keeps the toolkit from loading an OpenGL driver, unless the user set "GDK_GL": the
// program draws with cairo alone, and on X11 the first program of a display would load
// the driver to choose its visuals after the first frame (on a machine without a GPU a
// software driver of about 45 MB). The window takes the setting out of the environment
// again once the toolkit has read it. Call before the application registers.
void drawWithoutGl();

// Starts reading the font configuration on a thread of its own, while the toolkit starts
// and the application registers; the window waits for it before it makes its view, the
// first thing that lays out text. Reading it costs about a tenth of the start's work.
void readFontConfigurationAhead();

// Makes the library's root view from the program's arguments.
using RootViewFactory = std::function<Gtk::Widget*(const std::vector<std::string>&)>;

// The application window with its header bar, the root view and the theme channel.
class MainWindow : public Gtk::ApplicationWindow {
 public:
  // Builds the window: toolkit settings, title-bar style, header bar with its three
  // buttons, the theme channel on `messenger`, the root view and the desktop facilities.
  MainWindow(std::vector<std::string> arguments, const RootViewFactory& makeRootView,
             BinaryMessenger& messenger);
  ~MainWindow() override;

  // Focuses the view, takes the toolkit's theme (on the start-up theme: only the rules the
  // first frame needs, the whole theme right after it), realises the window, sets its
  // theme variant and shows it.
  void open();

  // Serves one call of the theme channel.
  void handleMethodCall(const MethodCall& call, const MethodResult& result);

  Gtk::HeaderBar& headerBar() { return headerBar_; }
  Gtk::Widget* view() { return view_; }
  // The style sheet the title bar has now, and whether the theme is dark.
  const std::string& titleBarStyle() const { return titleBarStyle_; }
  bool isDark() const { return dark_; }
  // Whether the window is still on its first frame's part of the toolkit's theme.
  bool onFirstFrameRules() const { return static_cast<bool>(startupRules_); }
  // Loads the toolkit's whole theme in place of the first frame's rules now (the window
  // does it by itself right after its first frame).
  void finishStartupTheme();

 private:
  void applyTitleBar(const TitleBarColors& colors);
  // On the start-up theme, styles the first frame with only the rules of the toolkit's
  // built-in theme that can reach the window's widgets (see theme_rules.h); false when the
  // toolkit's theme is another one or its rules could not be read.
  bool startWithThemeRules();
  Gtk::Button& addWindowButton(const char* label, const char* name);

  BinaryMessenger& messenger_;
  std::string channelName_;
  Gtk::HeaderBar headerBar_;
  Gtk::Widget* view_ = nullptr;  // managed, owned by the window
  std::string titleBarStyle_;
  bool dark_ = true;
  sigc::connection iconAfterFirstFrame_;
  Glib::RefPtr<Gtk::CssProvider> startupRules_;  // the first frame's theme rules
  sigc::connection leaveAfterFirstFrame_;
};

// The toolkit application: keeps the arguments after the program name, registers itself
// and opens one MainWindow on activation.
class MyApplication : public Gtk::Application {
 public:
  static Glib::RefPtr<MyApplication> create(RootViewFactory makeRootView);
  ~MyApplication() override;

  const std::vector<std::string>& arguments() const { return arguments_; }
  MainWindow* window() { return window_.get(); }

 protected:
  explicit MyApplication(RootViewFactory makeRootView);
  bool local_command_line_vfunc(char**& arguments, int& exit_status) override;
  void on_activate() override;

 private:
  RootViewFactory makeRootView_;
  std::vector<std::string> arguments_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace velmora::shell
