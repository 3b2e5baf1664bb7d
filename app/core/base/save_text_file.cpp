#include "app/core/base/save_text_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <sys/stat.h>

namespace velmora {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes the file into one directory; false leaves nothing behind.
bool writeInto(const std::string& directory, std::string_view fileName, std::string_view text,
               const SaveTextFileObserver& observer, std::string& path) {
  const std::string target = directory + "/" + std::string(fileName);
  std::string temporary = directory + "/." + std::string(fileName) + ".XXXXXX";
  // mkstemp creates the file exclusively (never through a link) with mode 0600.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  if (written && observer.created) observer.created(temporary);
  written = written && writeAll(fd, text) && ::fsync(fd) == 0;
  written = (::close(fd) == 0) && written;
  // rename replaces whatever entry has the target name, a symbolic link included, and
  // never follows it.
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  path = target;
  return true;
}

}  // namespace

std::vector<std::string> saveTextFileDirectories(const char* home, const char* userProfile,
                                                 const std::string& temporaryDirectory) {
  std::vector<std::string> directories;
  const char* base = home != nullptr && *home != '\0' ? home : userProfile;
  if (base != nullptr && *base != '\0') {
    const std::string root(base);
    directories.push_back(root + "/Downloads");
    directories.push_back(root + "/Hämtningar");
    directories.push_back(root);
  }
  directories.push_back(temporaryDirectory);
  return directories;
}

bool isPlainFileName(std::string_view fileName) {
  return !fileName.empty() && fileName != "." && fileName != ".." &&
         fileName.find('/') == std::string_view::npos &&
         fileName.find('\0') == std::string_view::npos;
}

std::optional<std::string> saveTextFileInto(const std::vector<std::string>& directories,
                                            std::string_view fileName, std::string_view text,
                                            const SaveTextFileObserver& observer) {
  if (!isPlainFileName(fileName)) return std::nullopt;
  for (const std::string& directory : directories) {
    if (directory.empty() || !isDirectory(directory)) continue;
    std::string path;
    if (writeInto(directory, fileName, text, observer, path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> saveTextFile(std::string_view fileName, std::string_view text) {
  std::error_code error;
  std::string temporary = std::filesystem::temp_directory_path(error).string();
  if (error || temporary.empty()) temporary = "/tmp";
  while (temporary.size() > 1 && temporary.back() == '/')
    temporary.pop_back();
  return saveTextFileInto(
      saveTextFileDirectories(std::getenv("HOME"), std::getenv("USERPROFILE"), temporary), fileName,
      text);
}

}  // namespace velmora
