// The GUI suite's entry: the toolkit is initialised only when tests actually run, so
// listing them works without a display.
#include <iostream>

#include <gtest/gtest.h>
#include <gtkmm/main.h>

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) {
    if (!gtk_init_check(&argc, &argv)) {
      std::cerr << "test_views_gui needs a display (run it under xvfb-run)\n";
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
  }
  return RUN_ALL_TESTS();
}
