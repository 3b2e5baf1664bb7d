// The program keeps the toolkit from loading an OpenGL driver. This suite starts the
// toolkit the way the program does, with the shell's setting made first, so it has an
// entry of its own instead of the GUI suites' common one.
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/base/method_channel.h"
#include "shell/my_application.h"

namespace velmora {
namespace {

TEST(ShellWithoutGl, TheToolkitMakesNoGlContextAndStartedProgramsGetTheUsersEnvironment) {
  // The setting is in the environment while the toolkit starts ...
  EXPECT_STREQ(g_getenv("GDK_GL"), "disable");
  shell::MainWindow window(
      {}, [](const std::vector<std::string>&) { return Gtk::make_managed<Gtk::Label>("view"); },
      defaultMessenger());
  // ... and out of it once the window is made, so a browser opened for a link does not
  // inherit it.
  EXPECT_EQ(g_getenv("GDK_GL"), nullptr);

  window.open();
  GError* error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(window.get_window()->gobj(), &error);
  EXPECT_EQ(context, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, GDK_GL_ERROR, GDK_GL_ERROR_NOT_AVAILABLE)) << error->message;
  g_clear_error(&error);
  if (context != nullptr) g_object_unref(context);
}

}  // namespace
}  // namespace velmora

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) {
    velmora::shell::drawWithoutGl();
    if (!gtk_init_check(&argc, &argv)) {
      std::cerr << std::filesystem::path(argv[0]).filename().string()
                << " needs a display (run it under xvfb-run)\n";
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
  }
  return RUN_ALL_TESTS();
}
