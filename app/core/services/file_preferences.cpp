#include "app/core/services/file_preferences.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

constexpr const char* kAppFolder = "velmora-gui";
constexpr const char* kFileName = "preferences.json";

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the folder and its missing parents, each with mode 0700.
bool makeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = folderOf(folder);
  if (parent != folder && !makeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> readAll(int fd, std::string& why) {
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

std::atomic<unsigned> tempCounter{0};

}  // namespace

FilePreferences::FilePreferences() : FilePreferences(defaultPath()) {}

FilePreferences::FilePreferences(std::string path) : path_(std::move(path)) {
  load();
}

std::string FilePreferences::defaultPath() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.config";
  }
  return base + "/" + kAppFolder + "/" + kFileName;
}

void FilePreferences::load() {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) setAside(std::strerror(errno));
    return;
  }
  std::string why;
  std::optional<std::string> text = readAll(fd, why);
  struct stat st {};
  if (text && ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
    ::fchmod(fd, 0600);  // an older copy readable by others: close that gap now
  }
  ::close(fd);
  if (!text) {
    setAside(why);
    return;
  }
  try {
    nlohmann::json parsed = nlohmann::json::parse(*text);
    if (!parsed.is_object()) {
      setAside("the content is not a JSON object");
      return;
    }
    values_ = std::move(parsed);
  } catch (const std::exception& e) {
    setAside(e.what());
    return;
  }
  removeStaleTempFiles();
}

void FilePreferences::setAside(const std::string& why) {
  const std::string stamped = path_ + ".corrupt-" + utcStamp();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string target = attempt == 1 ? stamped : stamped + "-" + std::to_string(attempt);
    int rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {  // the file system cannot refuse to replace
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) continue;
      rc = ::rename(path_.c_str(), target.c_str());
    }
    if (rc == 0) {
      setAsidePath_ = target;
      std::fprintf(stderr, "velmora: preferences could not be read (%s); kept as %s\n", why.c_str(),
                   target.c_str());
      return;
    }
    if (errno != EEXIST) break;
  }
  writable_ = false;
  std::fprintf(stderr,
               "velmora: preferences could not be read (%s) nor moved aside (%s); "
               "changes will not be saved\n",
               why.c_str(), std::strerror(errno));
}

// A writer that died between creating its temporary file and the rename leaves the file
// behind; remove those whose process is gone.
void FilePreferences::removeStaleTempFiles() const {
  const std::string folder = folderOf(path_);
  const std::string prefix = fileNameOf(path_) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((folder + "/" + name).c_str());
    }
  }
  ::closedir(dir);
}

bool FilePreferences::commit(nlohmann::json next) {
  if (!writable_) return false;
  std::string text;
  try {
    text = next.dump(2) + "\n";
  } catch (const std::exception&) {
    return false;  // a text that is not UTF-8
  }
  const std::string folder = folderOf(path_);
  if (!makeFolders(folder)) return false;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    // Exclusive, and mode 0600 from the start: the token is never readable by others.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && beforeReplace_) beforeReplace_(temp);
  if (ok) ok = ::rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(folder);
  values_ = std::move(next);
  return true;
}

std::optional<std::string> FilePreferences::getString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> FilePreferences::getBool(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::vector<std::string>> FilePreferences::getStringList(
    const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

bool FilePreferences::setString(const std::string& key, const std::string& value) {
  nlohmann::json next = values_;
  next[key] = value;
  return commit(std::move(next));
}

bool FilePreferences::setBool(const std::string& key, bool value) {
  nlohmann::json next = values_;
  next[key] = value;
  return commit(std::move(next));
}

bool FilePreferences::setStringList(const std::string& key, const std::vector<std::string>& value) {
  nlohmann::json next = values_;
  next[key] = value;
  return commit(std::move(next));
}

bool FilePreferences::remove(const std::string& key) {
  nlohmann::json next = values_;
  next.erase(key);
  return commit(std::move(next));
}

}  // namespace velmora
