#include "app/core/base/platform.h"

#include <filesystem>
#include <system_error>

namespace velmora {

namespace {

std::unique_ptr<PlatformFacilities>& registered() {
  static std::unique_ptr<PlatformFacilities> facilities;
  return facilities;
}

}  // namespace

std::string fileDialogFolder(const std::string& lastChosenFile, const std::string& home) {
  if (!lastChosenFile.empty()) {
    const std::filesystem::path folder = std::filesystem::path(lastChosenFile).parent_path();
    std::error_code error;
    if (folder.is_absolute() && std::filesystem::is_directory(folder, error)) return folder;
  }
  return home;
}

void registerPlatformFacilities(std::unique_ptr<PlatformFacilities> facilities) {
  registered() = std::move(facilities);
}

PlatformFacilities* platformFacilities() {
  return registered().get();
}

}  // namespace velmora
