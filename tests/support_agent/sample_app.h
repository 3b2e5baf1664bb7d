#pragma once
// The frame of the sample programs, which show a view in the main screen against the
// demo agent for looking at it (and for the screenshots in docs/). Most take
//
//   <program> [THEME] [SCENE] [--width N] [--capture FILE]
//
// THEME is a theme name ("dark", "light", ...); SCENE one of the program's own scenes.
// With --capture the program waits until the window has been drawn, saves the whole
// screen to FILE with ImageMagick's `import -window root` and quits; run it under
// xvfb-run with a screen of the window's size (1280x940 by default).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>

#include "app/core/frame/main_rules.h"
#include "app/core/theme/theme.h"
#include "tests/support_agent/agent_session.h"

namespace Gtk {
class Application;
class Widget;
class Window;
}  // namespace Gtk

namespace velmora {
class MainScreen;
}

namespace velmora::testing {

struct SampleArgs {
  AppThemeMode theme = AppThemeMode::dark;
  std::string scene;    // the program's first scene unless another is named
  std::string capture;  // where to save the screen; empty: run until the window is closed
  int width = 1280;
};

// Reads [THEME] [SCENE] [--width N] [--capture FILE], where SCENE is one of `scenes`;
// none (after saying why on stderr) when the theme is unknown.
std::optional<SampleArgs> parseSampleArgs(int argc, char* argv[],
                                          const std::vector<std::string>& scenes);

class SampleApp {
 public:
  // Starts the application `id` in English with `theme` and its style, then the demo agent
  // and a session logged in to it.
  SampleApp(const char* id, AppThemeMode theme);
  ~SampleApp();
  SampleApp(const SampleApp&) = delete;
  SampleApp& operator=(const SampleApp&) = delete;

  AgentSession& session() { return *session_; }
  ConfigProvider& provider() { return session_->provider(); }

  // Shows the main screen in a window of `width` × `height` (moved to the screen's
  // top-left corner when `topLeft`) and waits for its first services poll.
  MainScreen& showMainScreen(int width, int height, bool topLeft = true);
  // Selects the destination that shows `view`; the view the main screen shows then.
  Gtk::Widget* showDestination(DestinationView view);

  // Lets what is pending settle, then runs until the window is closed or, with `capture`,
  // until the drawn screen has been saved to that file.
  int run(const std::string& capture = {});

 private:
  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<AgentSession> session_;
  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<MainScreen> screen_;
};

}  // namespace velmora::testing
