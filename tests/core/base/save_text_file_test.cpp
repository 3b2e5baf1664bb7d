// Files the user saves (backups, VPN profiles) are the user's alone from their first byte.
#include "app/core/base/save_text_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "velmora-save-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDirectory() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SaveTextFileTest, DirectoriesComeInTheOrderDownloadsHamtningarHomeTemporary) {
  EXPECT_EQ(saveTextFileDirectories("/home/ada", nullptr, "/tmp"),
            (std::vector<std::string>{"/home/ada/Downloads", "/home/ada/Hämtningar", "/home/ada",
                                      "/tmp"}));
  EXPECT_EQ(saveTextFileDirectories(nullptr, "/users/ada", "/tmp"),
            (std::vector<std::string>{"/users/ada/Downloads", "/users/ada/Hämtningar", "/users/ada",
                                      "/tmp"}));
  EXPECT_EQ(saveTextFileDirectories("/home/ada", "/users/other", "/tmp").front(),
            "/home/ada/Downloads");
  EXPECT_EQ(saveTextFileDirectories(nullptr, nullptr, "/var/tmp"),
            (std::vector<std::string>{"/var/tmp"}));
  EXPECT_EQ(saveTextFileDirectories("", "", "/tmp"), (std::vector<std::string>{"/tmp"}));
}

TEST(SaveTextFileTest, OnlyAPlainNameIsWritten) {
  for (const char* name : {"", ".", "..", "../evil.conf", "sub/peer.conf", "/etc/passwd"}) {
    EXPECT_FALSE(isPlainFileName(name)) << name;
  }
  EXPECT_FALSE(isPlainFileName(std::string_view("a\0b", 3)));
  for (const char* name : {"peer.conf", "velmora-backup_2026-12-15_1200.vlk", "..hidden"}) {
    EXPECT_TRUE(isPlainFileName(name)) << name;
  }
  ScratchDirectory scratch;
  EXPECT_EQ(saveTextFileInto({scratch.root().string()}, "../escape.conf", "x"), std::nullopt);
  EXPECT_FALSE(fs::exists(scratch.root().parent_path() / "escape.conf"));
}

TEST(SaveTextFileTest, TheFirstExistingDirectoryTakesTheFile) {
  ScratchDirectory scratch;
  const fs::path home = scratch.root();
  fs::create_directory(home / "Hämtningar");
  const auto directories = saveTextFileDirectories(home.c_str(), nullptr, "/nonexistent-tmp");

  const auto path = saveTextFileInto(directories, "peer.conf", "[Interface]\n");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, (home / "Hämtningar" / "peer.conf").string());
  EXPECT_EQ(contents(*path), "[Interface]\n");
  EXPECT_EQ(modeOf(*path), 0600u);

  // Without either download directory the home directory itself takes it, still 0600.
  fs::remove_all(home / "Hämtningar");
  const auto again = saveTextFileInto(directories, "peer.conf", "second");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, (home / "peer.conf").string());
  EXPECT_EQ(modeOf(*again), 0600u);

  // Nothing exists: nothing is written.
  EXPECT_EQ(saveTextFileInto({"/nonexistent-a", "/nonexistent-b"}, "peer.conf", "x"), std::nullopt);
}

TEST(SaveTextFileTest, TheFileIsOwnerOnlyWhileItIsBeingWrittenEvenUnderAWideUmask) {
  ScratchDirectory scratch;
  const mode_t previous = ::umask(0);
  unsigned modeWhileWriting = 0;
  std::string createdAt;
  SaveTextFileObserver observer;
  observer.created = [&](const std::string& path) {
    createdAt = path;
    modeWhileWriting = modeOf(path);
  };
  const auto path = saveTextFileInto({scratch.root().string()}, "backup.vlk", "secret", observer);
  ::umask(previous);

  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(modeWhileWriting, 0600u);
  EXPECT_EQ(fs::path(createdAt).parent_path(), scratch.root());
  EXPECT_FALSE(fs::exists(createdAt)) << "the new file was renamed over the name";
  EXPECT_EQ(modeOf(*path), 0600u);
  EXPECT_EQ(contents(*path), "secret");
}

TEST(SaveTextFileTest, AnExistingFileIsReplacedAndItsWideModeNotKept) {
  ScratchDirectory scratch;
  const fs::path target = scratch.root() / "peer.conf";
  std::ofstream(target) << "old text that is longer than the new one";
  fs::permissions(target, fs::perms::all);

  ASSERT_EQ(saveTextFileInto({scratch.root().string()}, "peer.conf", "new"), target.string());
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(modeOf(target), 0600u);
}

TEST(SaveTextFileTest, APlantedSymbolicLinkIsReplacedNotWrittenThrough) {
  ScratchDirectory scratch;
  const fs::path victim = scratch.root() / "victim.txt";
  std::ofstream(victim) << "untouched";
  fs::create_directory(scratch.root() / "Downloads");
  const fs::path target = scratch.root() / "Downloads" / "peer.conf";
  fs::create_symlink(victim, target);

  ASSERT_EQ(saveTextFileInto({(scratch.root() / "Downloads").string()}, "peer.conf", "key"),
            target.string());
  EXPECT_EQ(contents(victim), "untouched");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(contents(target), "key");
  EXPECT_EQ(modeOf(target), 0600u);
}

TEST(SaveTextFileTest, ANameTakenByADirectoryMovesOnAndLeavesNoTemporaryBehind) {
  ScratchDirectory scratch;
  const fs::path first = scratch.root() / "first";
  const fs::path second = scratch.root() / "second";
  fs::create_directories(first / "peer.conf" / "inner");
  fs::create_directory(second);
  const auto path = saveTextFileInto({first.string(), second.string()}, "peer.conf", "x");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, (second / "peer.conf").string());
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(first))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace velmora
