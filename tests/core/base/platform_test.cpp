// Where a file dialog opens: the last chosen file's folder while it exists, else home.
#include "app/core/base/platform.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FileDialogFolder, LastFolderWhileItExistsElseHome) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("velmora-dialog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "backups");
  const std::string home = "/home/admin";
  const struct {
    const char* name;
    std::string lastChosen;
    std::string folder;
  } cases[] = {
      {"nothing chosen yet", "", home},
      {"a file chosen before", (base / "backups" / "fw.vlk").string(), (base / "backups").string()},
      {"its folder is gone", (base / "gone" / "fw.vlk").string(), home},
      {"a relative name is not a place", "fw.vlk", home},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileDialogFolder(c.lastChosen, home), c.folder) << c.name;
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace velmora
