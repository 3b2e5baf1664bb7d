// The program's start, in a process set up like the program's: the shell's settings made
// before the toolkit starts (so this suite has an entry of its own instead of the GUI
// suites' common one), and only the libraries the program links.
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdlib.h>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/core/base/method_channel.h"
#include "app/ui/main.h"
#include "app/core/services/crypto_library.h"
#include "app/core/services/soup_library.h"
#include "shell/large_pages.h"
#include "shell/my_application.h"
#include "tests/shell/first_frame.h"

namespace velmora {
namespace {

// Runs the main loop until `done`; false when half a minute passes first (a hang, not a
// measure: the test does not wait for time to pass).
bool runUntil(const std::function<bool()>& done) {
  bool gaveUp = false;
  const guint watchdog = g_timeout_add_seconds(
      30,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gaveUp);
  while (!done() && !gaveUp)
    g_main_context_iteration(nullptr, TRUE);
  if (!gaveUp) g_source_remove(watchdog);
  return !gaveUp;
}

bool loaded(const char* library) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(ProgramStart, TheToolkitMakesNoGlContextAndStartedProgramsGetTheUsersEnvironment) {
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

// The login page shows without the HTTP library and libcrypto, which load when an exchange
// or the check of an update bundle needs them.
TEST(ProgramStart, TheHttpAndCryptoLibrariesLoadAfterTheLoginPageShows) {
  char folder[] = "/tmp/velmora-start-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_CONFIG_HOME", folder, 1);
  {
    shell::MainWindow window({}, createRootView, defaultMessenger());
    ASSERT_TRUE(testing::openUntilFirstFrame(window, runUntil));
    EXPECT_FALSE(loaded(kSoupLibraryName));
    EXPECT_FALSE(loaded(kCryptoLibraryName));

    std::string error;
    const SoupLibrary* soup = soupLibrary(&error);
    ASSERT_NE(soup, nullptr) << error;
    EXPECT_TRUE(loaded(kSoupLibraryName));
    SoupSession* session = soup->soup_session_new();
    EXPECT_NE(session, nullptr);
    g_object_unref(session);

    const CryptoLibrary* crypto = cryptoLibrary(&error);
    ASSERT_NE(crypto, nullptr) << error;
    EXPECT_TRUE(loaded(kCryptoLibraryName));
    EVP_MD_CTX* context = crypto->EVP_MD_CTX_new();
    EXPECT_NE(context, nullptr);
    crypto->EVP_MD_CTX_free(context);
  }
  std::filesystem::remove_all(folder);
}

TEST(ProgramStart, LargePagesAreAskedForWhereTheKernelGivesThemOnRequest) {
  struct Case {
    const char* setting;
    bool onRequest;
  } cases[] = {
      {"always [madvise] never", true},
      {"[always] madvise never", true},
      {"always madvise [never]", false},
      {"always madvise never", false},  // nothing selected
      {"", false},                      // no such setting (another kernel)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::largePagesOnRequest(c.setting), c.onRequest) << c.setting;
  }
}

// main() grew the heap as the program does: part of it asks for large pages.
TEST(ProgramStart, TheHeapAsksForLargePages) {
  if (!shell::largePagesOnRequest(shell::kernelLargePageSetting())) {
    GTEST_SKIP() << "the kernel gives no large pages";
  }

  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inHeap = false;
  std::size_t askingKiB = 0;
  std::size_t sizeKiB = 0;
  while (std::getline(maps, line)) {
    const std::string first = line.substr(0, line.find(' '));
    if (first.find('-') != std::string::npos &&
        first.find_first_not_of("0123456789abcdef-") == std::string::npos) {  // a region
      inHeap = line.ends_with("[heap]");
      continue;
    }
    if (!inHeap) continue;
    if (line.rfind("Size:", 0) == 0) sizeKiB = std::stoul(line.substr(5));
    // "hg": the region asked for large pages.
    if (line.rfind("VmFlags:", 0) == 0 && (line + " ").find(" hg ") != std::string::npos) {
      askingKiB += sizeKiB;
    }
  }
  EXPECT_GE(askingKiB * 1024, shell::kHeapStep / 2);

  // Blocks up to the large limit still come and go.
  void* volatile block = std::malloc(shell::kLargeBlock - 4096);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[0] = 1;
  std::free(block);
}

}  // namespace
}  // namespace velmora

int main(int argc, char* argv[]) {
  velmora::shell::growHeapOnLargePages();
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
