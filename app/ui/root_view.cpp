#include "app/ui/root_view.h"

#include <malloc.h>

#include <glibmm/main.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "app/core/providers/config_provider.h"
#include "app/ui/views/login/login_screen.h"
#include "app/ui/frame/main_screen.h"
#include "app/core/base/startup_probe.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string rootStyle(const Palette& p) {
  return ".velmora-root { background-color: " + p.bg.css() +
         "; }\n"
         ".velmora-root > spinner { color: " +
         p.accent.css() + "; }\n";
}

// Reports a start-up milestone at the first frame the widget draws.
void reportFirstFrame(Gtk::Widget& widget, const char* milestone) {
  auto once = std::make_shared<sigc::connection>();
  *once = widget.signal_draw().connect(
      [once, milestone](const Cairo::RefPtr<Cairo::Context>&) {
        once->disconnect();
        reportStartupMilestone(milestone);
        return false;
      },
      false);
}

// Returns the free pages of the C heap to the system. Reading the documents and building a
// screen leave much freed memory behind, which would otherwise stay resident.
void releaseFreedMemory() { malloc_trim(0); }

}  // namespace

VelmoraApp::VelmoraApp(Preferences& preferences, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      preferences_(preferences),
      timers_(timers),
      provider_(std::make_unique<ConfigProvider>(preferences, timers)) {
  installViewStyle(rootStyle);
  get_style_context()->add_class("velmora-root");
  screen_ = makeScreen(page_);
  pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
  choosePage();
  onProviderChange_ = provider_->changes().subscribe([this] { choosePage(); });
}

VelmoraApp::~VelmoraApp() {
  retiredCleanup_.disconnect();
  releaseAfterLogin_.disconnect();
  focusNewScreen_.disconnect();
  onProviderChange_.reset();
  // The screens go before the session state they refer to.
  retired_.clear();
  screen_.reset();
  provider_.reset();
}

void VelmoraApp::choosePage() {
  const ConfigProvider& provider = *provider_;
  const Page wanted = provider.isRestoringSession() ? Page::progress
                      : provider.isLoggedIn()       ? Page::main
                                                    : Page::login;
  if (provider.isLoggedIn() && provider.runningConfig() && provider.candidateConfig()) {
    reportStartupMilestone("session-ready");
    if (!releasedForSession_) {
      releasedForSession_ = true;
      releaseAfterLogin_ = Glib::signal_idle().connect(
          [] {
            releaseFreedMemory();
            return false;
          },
          Glib::PRIORITY_LOW);
    }
  }
  if (!provider.isLoggedIn()) releasedForSession_ = false;
  if (wanted == page_) return;
  page_ = wanted;
  std::unique_ptr<Gtk::Widget> next = makeScreen(wanted);
  remove(*screen_);
  retire(std::move(screen_));
  screen_ = std::move(next);
  pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
  // The focus was in the screen that went: once the new one is laid out, its first
  // control takes it (a screen that placed the focus itself keeps its choice).
  focusNewScreen_.disconnect();
  focusNewScreen_ = Glib::signal_idle().connect([this] {
    Gtk::Window* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window && window->get_is_toplevel() && window->get_focus() == nullptr && screen_) {
      screen_->child_focus(Gtk::DIR_TAB_FORWARD);
    }
    return false;
  });
}

std::unique_ptr<Gtk::Widget> VelmoraApp::makeScreen(Page page) {
  std::unique_ptr<Gtk::Widget> screen;
  switch (page) {
    case Page::progress: {
      auto spinner = std::make_unique<Gtk::Spinner>();
      spinner->set_size_request(40, 40);
      spinner->set_halign(Gtk::ALIGN_CENTER);
      spinner->set_valign(Gtk::ALIGN_CENTER);
      spinner->start();
      screen = std::move(spinner);
      break;
    }
    case Page::login:
      screen = std::make_unique<LoginScreen>(*provider_, preferences_, timers_);
      reportFirstFrame(*screen, "login-frame");
      break;
    case Page::main:
      screen = std::make_unique<MainScreen>(*provider_, timers_);
      reportFirstFrame(*screen, "main-frame");
      break;
  }
  screen->show();
  return screen;
}

void VelmoraApp::retire(std::unique_ptr<Gtk::Widget> screen) {
  screen->hide();
  retired_.push_back(std::move(screen));
  if (retiredCleanup_.connected()) return;
  retiredCleanup_ = Glib::signal_idle().connect([this] {
    retired_.clear();
    releaseFreedMemory();
    return false;
  });
}

}  // namespace velmora
