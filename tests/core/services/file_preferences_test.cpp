// The preferences file: its place, its mode, atomic replacement and surviving a corrupt
// file.
#include "app/core/services/file_preferences.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace velmora {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FilePreferencesTest : public ::testing::Test {
 protected:
  FilePreferencesTest() {
    gchar* dir = g_dir_make_tmp("velmora-prefs-XXXXXX", nullptr);
    root = dir;
    g_free(dir);
    folder = root + "/config/velmora-gui";
    path = folder + "/preferences.json";
  }
  ~FilePreferencesTest() override {
    std::string command = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  std::string root;
  std::string folder;
  std::string path;
};

TEST_F(FilePreferencesTest, KeepsTextsFlagsAndListsAcrossOpenings) {
  {
    FilePreferences store(path);
    EXPECT_EQ(store.getString("firewall_url"), std::nullopt);
    EXPECT_TRUE(store.setString("firewall_url", "https://10.0.0.1:8443"));
    EXPECT_TRUE(store.setBool("firewall_remember", true));
    EXPECT_TRUE(store.setStringList("log_filter_prefs_v1", {"a", "b c", "åäö"}));
    EXPECT_TRUE(store.setString("firewall_token", "secret"));
    EXPECT_TRUE(store.remove("firewall_token"));
    EXPECT_TRUE(store.remove("never_set"));
  }
  FilePreferences store(path);
  EXPECT_EQ(store.getString("firewall_url"), "https://10.0.0.1:8443");
  EXPECT_EQ(store.getBool("firewall_remember"), true);
  EXPECT_EQ(store.getStringList("log_filter_prefs_v1"),
            (std::vector<std::string>{"a", "b c", "åäö"}));
  EXPECT_EQ(store.getString("firewall_token"), std::nullopt);
  // A value of another type reads as none.
  EXPECT_EQ(store.getBool("firewall_url"), std::nullopt);
  EXPECT_EQ(store.getString("firewall_remember"), std::nullopt);
  EXPECT_EQ(store.getStringList("firewall_url"), std::nullopt);
  EXPECT_EQ(store.setAsidePath(), "");
}

TEST_F(FilePreferencesTest, TheFileIsTheUsersAloneWhateverTheUmask) {
  const mode_t old = ::umask(0);
  FilePreferences store(path);
  EXPECT_TRUE(store.setString("firewall_token", "secret"));
  EXPECT_TRUE(store.setString("firewall_user", "anna"));  // a replacement, too
  ::umask(old);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{"preferences.json"});

  // A copy left readable by others is closed at opening.
  ::chmod(path.c_str(), 0644);
  FilePreferences reopened(path);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(reopened.getString("firewall_token"), "secret");
}

// A writer that dies after writing its temporary file and before the rename.
TEST_F(FilePreferencesTest, AWriterKilledInTheMiddleLeavesThePreviousContent) {
  {
    FilePreferences store(path);
    ASSERT_TRUE(store.setString("firewall_token", "old"));
  }
  const std::string before = readFile(path);
  struct Case {
    const char* name;
    void (*die)();
  } cases[] = {
      {"SIGKILL", [] { ::raise(SIGKILL); }},
      {"_exit", [] { ::_exit(3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FilePreferences store(path);
      auto die = c.die;
      store.setBeforeReplaceHook([die](const std::string&) { die(); });
      store.setString("firewall_token", "new");
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(filesIn(folder).size(), 2u) << "the dead writer's temporary file is left";

    FilePreferences store(path);
    EXPECT_EQ(store.getString("firewall_token"), "old");
    EXPECT_EQ(store.setAsidePath(), "");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"preferences.json"})
        << "the next opening removes it";
  }
}

TEST_F(FilePreferencesTest, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "firewall_url=https://x"},
      {"truncated", R"({"firewall_url": "https://x)"},
      {"not an object", R"(["firewall_url"])"},
      {"empty", ""},
      {"not UTF-8", "{\"firewall_url\": \"\xff\xfe\"}"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    writeFile(path, content);
    FilePreferences store(path);
    EXPECT_EQ(store.getString("firewall_url"), std::nullopt);
    ASSERT_NE(store.setAsidePath(), "");
    EXPECT_EQ(store.setAsidePath().rfind(path + ".corrupt-", 0), 0u) << store.setAsidePath();
    EXPECT_EQ(readFile(store.setAsidePath()), content);

    EXPECT_TRUE(store.setString("firewall_url", "https://y"));
    EXPECT_EQ(FilePreferences(path).getString("firewall_url"), "https://y");
    EXPECT_EQ(readFile(store.setAsidePath()), content) << "never overwritten";
  }
}

TEST_F(FilePreferencesTest, ASecondCorruptFileDoesNotReplaceTheFirst) {
  std::system(("mkdir -p '" + folder + "'").c_str());
  writeFile(path, "first");
  std::string first = FilePreferences(path).setAsidePath();
  writeFile(path, "second");
  std::string second = FilePreferences(path).setAsidePath();
  ASSERT_NE(first, "");
  ASSERT_NE(second, "");
  EXPECT_NE(first, second);
  EXPECT_EQ(readFile(first), "first");
  EXPECT_EQ(readFile(second), "second");
}

TEST_F(FilePreferencesTest, AFailedWriteKeepsTheStoreAsItWas) {
  std::system(("mkdir -p '" + root + "'").c_str());
  writeFile(root + "/config", "a file where the folder should be");
  FilePreferences store(path);
  EXPECT_FALSE(store.setString("firewall_url", "https://x"));
  EXPECT_EQ(store.getString("firewall_url"), std::nullopt);
}

TEST(FilePreferencesPath, FollowsXdgConfigHomeElseHome) {
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    const char* path;
  } cases[] = {
      {"/xdg/conf", "/home/anna", "/xdg/conf/velmora-gui/preferences.json"},
      {nullptr, "/home/anna", "/home/anna/.config/velmora-gui/preferences.json"},
      {"", "/home/anna", "/home/anna/.config/velmora-gui/preferences.json"},
      {"relative/conf", "/home/anna", "/home/anna/.config/velmora-gui/preferences.json"},
  };
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  std::string xdgCopy = savedXdg ? savedXdg : "";
  std::string homeCopy = savedHome ? savedHome : "";
  for (const auto& c : cases) {
    if (c.xdg) {
      ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(FilePreferences::defaultPath(), c.path) << (c.xdg ? c.xdg : "(unset)");
  }
  if (savedXdg) {
    ::setenv("XDG_CONFIG_HOME", xdgCopy.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  if (savedHome) ::setenv("HOME", homeCopy.c_str(), 1);
}

}  // namespace
}  // namespace velmora
