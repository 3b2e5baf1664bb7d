// The entry of every GUI suite: the toolkit is initialised only when tests actually run,
// so listing them works without a display. Animations are off, so a state read right
// after a change is the final one; warnings and criticals of the toolkit end the run, so a
// misused widget or object fails the test instead of passing with a warning.
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) {
    if (!gtk_init_check(&argc, &argv)) {
      std::cerr << std::filesystem::path(argv[0]).filename().string()
                << " needs a display (run it under xvfb-run)\n";
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    g_log_set_always_fatal(
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FATAL_MASK));
  }
  return RUN_ALL_TESTS();
}
