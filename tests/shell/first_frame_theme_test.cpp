// The window's first frame, drawn with only the part of the toolkit's theme that reaches
// its widgets, looks as it does with the whole theme, which comes right after that frame.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/core/base/method_channel.h"
#include "app/ui/main.h"
#include "app/core/theme/theme.h"
#include "shell/my_application.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/run_loop.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// The pixels of `widget` as it is styled and laid out now.
std::vector<std::uint8_t> rendering(Gtk::Widget& widget) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto context = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), context->cobj());
  surface->flush();
  const std::uint8_t* data = surface->get_data();
  return {data, data + static_cast<std::size_t>(surface->get_stride()) * surface->get_height()};
}

std::size_t differingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    count += a[i] != b[i] ? 1 : 0;
  return count;
}

// The toolkit takes a theme at its next load, which a write of the dark preference makes.
void reloadToolkitTheme() {
  auto settings = Gtk::Settings::get_default();
  const bool dark = settings->property_gtk_application_prefer_dark_theme();
  settings->freeze_notify();
  settings->property_gtk_application_prefer_dark_theme() = !dark;
  settings->property_gtk_application_prefer_dark_theme() = dark;
  settings->thaw_notify();
}

// Opens the window with the library's login page in `mode` on the start-up theme, and
// compares its first frame with the same window on the whole theme.
void expectFirstFrameAsOnTheWholeTheme(AppThemeMode mode) {
  // The program's empty start-up theme is among this suite's resources.
  GBytes* startup = g_resources_lookup_data("/org/gtk/libgtk/theme/VelmoraStartup/gtk.css",
                                            G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  ASSERT_NE(startup, nullptr);
  g_bytes_unref(startup);
  shell::useStartupTheme();
  reloadToolkitTheme();

  shell::MainWindow window({}, createRootView, defaultMessenger());
  AppTheme::instance().setMode(mode);  // as a saved theme would, before the first frame
  const bool dark = mode == AppThemeMode::dark;
  ASSERT_EQ(window.isDark(), dark);
  window.open();
  ASSERT_TRUE(window.onFirstFrameRules());
  // Laid out and drawn as its first frame will be, and again on the whole theme with
  // nothing else in between (no focus, no blink of the cursor).
  window.check_resize();
  ASSERT_GT(window.get_allocated_width(), 100);
  const std::vector<std::uint8_t> first = rendering(window);

  window.finishStartupTheme();
  EXPECT_FALSE(window.onFirstFrameRules());
  EXPECT_EQ(g_getenv("GTK_THEME"), nullptr);
  EXPECT_EQ(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme(), dark);
  window.check_resize();
  EXPECT_EQ(differingBytes(first, rendering(window)), 0u);
  AppTheme::instance().setMode(AppThemeMode::dark);
}

TEST(ShellFirstFrameTheme, DarkLooksAsOnTheWholeTheme) {
  expectFirstFrameAsOnTheWholeTheme(AppThemeMode::dark);
}

TEST(ShellFirstFrameTheme, LightLooksAsOnTheWholeTheme) {
  expectFirstFrameAsOnTheWholeTheme(AppThemeMode::light);
}

// The window leaves the first frame's rules by itself right after its first frame.
TEST(ShellFirstFrameTheme, WholeThemeComesRightAfterTheFirstFrame) {
  shell::useStartupTheme();
  reloadToolkitTheme();
  shell::MainWindow window(
      {}, [](const std::vector<std::string>&) { return Gtk::make_managed<Gtk::Label>("view"); },
      defaultMessenger());
  bool drawn = false;
  window.view()->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        EXPECT_TRUE(window.onFirstFrameRules());
        return false;
      },
      false);
  window.open();
  EXPECT_TRUE(window.onFirstFrameRules());
  ASSERT_TRUE(runUntilTrue([&] { return !window.onFirstFrameRules(); }));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(g_getenv("GTK_THEME"), nullptr);
  EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme());
}

}  // namespace
}  // namespace velmora
