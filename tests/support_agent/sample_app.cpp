#include "tests/support_agent/sample_app.h"

#include <algorithm>
#include <iostream>

#include <glibmm/spawn.h>
#include <gtkmm.h>

#include "app/ui/theme/theme_ui.h"
#include "app/core/i18n/localization.h"
#include "app/ui/frame/main_screen.h"
#include "tests/support/run_loop.h"

namespace velmora::testing {

std::optional<SampleArgs> parseSampleArgs(int argc, char* argv[],
                                          const std::vector<std::string>& scenes) {
  SampleArgs args;
  if (!scenes.empty()) args.scene = scenes.front();
  std::string themeName = "dark";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--capture" && i + 1 < argc) {
      args.capture = argv[++i];
    } else if (arg == "--width" && i + 1 < argc) {
      args.width = std::stoi(argv[++i]);
    } else if (std::find(scenes.begin(), scenes.end(), arg) != scenes.end()) {
      args.scene = arg;
    } else {
      themeName = arg;
    }
  }
  const auto mode = themeModeFromName(themeName);
  if (!mode) {
    std::cerr << "unknown theme " << themeName << "\n";
    return std::nullopt;
  }
  args.theme = *mode;
  return args;
}

SampleApp::SampleApp(const char* id, AppThemeMode theme) {
  application_ = Gtk::Application::create(id, Gio::APPLICATION_NON_UNIQUE);
  application_->register_application();
  currentLanguage = AppLanguage::en;
  AppTheme::instance().setMode(theme);
  installApplicationStyle();
  session_ = std::make_unique<AgentSession>();
}

SampleApp::~SampleApp() = default;

MainScreen& SampleApp::showMainScreen(int width, int height, bool topLeft) {
  window_ = std::make_unique<Gtk::Window>();
  window_->set_title("Velmora");
  window_->set_default_size(width, height);
  if (topLeft) window_->move(0, 0);
  screen_ = std::make_unique<MainScreen>(session_->provider(), session_->timers);
  window_->add(*screen_);
  window_->show_all();
  runUntil([this] { return screen_->servicePollsAnswered() == 1; });
  return *screen_;
}

Gtk::Widget* SampleApp::showDestination(DestinationView view) {
  for (int i = 0; i < static_cast<int>(screen_->destinations().size()); ++i) {
    if (screen_->destinations()[i].view == view) screen_->selectDestination(i);
  }
  return screen_->view();
}

int SampleApp::run(const std::string& capture) {
  drainMainContext();
  if (!capture.empty()) {
    // Let the window and any dialog be drawn, then take the whole screen.
    Glib::signal_timeout().connect_once(
        [this, capture] {
          int status = 0;
          Glib::spawn_command_line_sync("import -window root " + Glib::shell_quote(capture),
                                        nullptr, nullptr, &status);
          application_->quit();
        },
        1500);
  }
  window_->signal_hide().connect([this] { application_->quit(); });
  return application_->run(*window_);
}

}  // namespace velmora::testing
