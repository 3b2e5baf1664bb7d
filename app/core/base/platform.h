#pragma once
// Desktop facilities that the native program provides to the application library: the
// file-save and file-open dialogs and the URL opener. The program registers them once at
// start (registerPlatformFacilities); views reach them through platformFacilities(), which
// is null while none are registered (tests, or a program that offers none).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/base/async.h"

namespace velmora {

// One entry of a dialog's type list: "Backups" with {"*.vlk"}.
struct FileTypeFilter {
  std::string name;
  std::vector<std::string> patterns;
};

struct SaveFileRequest {
  std::string title;
  std::string suggestedName;
  std::vector<FileTypeFilter> filters;
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileTypeFilter> filters;
};

class PlatformFacilities {
 public:
  virtual ~PlatformFacilities() = default;
  // The path the user chose to save to; none when the dialog was cancelled.
  virtual Task<std::optional<std::string>> saveFile(SaveFileRequest request) = 0;
  // The file the user chose to open; none when the dialog was cancelled.
  virtual Task<std::optional<std::string>> openFile(OpenFileRequest request) = 0;
  // Opens the address in the desktop's browser; false when that could not be started.
  virtual bool openUrl(const std::string& url) = 0;
};

// The folder a file dialog opens in: the folder of the file last chosen while that folder
// still exists, else the user's home. Never the process's working directory, which is
// wherever the program happened to be started.
std::string fileDialogFolder(const std::string& lastChosenFile, const std::string& home);

// Replaces the registered facilities (null removes them).
void registerPlatformFacilities(std::unique_ptr<PlatformFacilities> facilities);
PlatformFacilities* platformFacilities();

}  // namespace velmora
