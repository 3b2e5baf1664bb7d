#include "state_files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include <sys/stat.h>

#include "http.h"

namespace velmora::agent {

namespace {
std::runtime_error systemError(const std::string& what, const std::filesystem::path& p) {
  return std::runtime_error(what + " " + p.string() + ": " + std::strerror(errno));
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& p) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw systemError("cannot write", p);
    }
    done += static_cast<std::size_t>(n);
  }
}

// A name writeText gives its temporary files: "." + the file's name + "." + six characters
// of mkstemp.
bool isTemporaryName(const std::string& name) {
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  const std::string base = name.substr(1, name.size() - 8);
  if (base.empty() || base[0] == '.') return false;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}
}  // namespace

StateFiles::StateFiles(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) throw std::runtime_error("cannot create " + dir_.string() + ": " + ec.message());
  ::chmod(dir_.c_str(), 0700);
  // Only regular files of the temporary files' form; a link is left alone.
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (!isTemporaryName(name) || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    if (::unlink(entry.path().c_str()) == 0) leftovers_.push_back(name);
  }
}

bool StateFiles::exists(const std::string& name) const {
  return std::filesystem::exists(path(name));
}

std::optional<std::string> StateFiles::readText(const std::string& name) const {
  auto p = path(name);
  if (!std::filesystem::exists(p)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) throw systemError("cannot read", p);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::optional<nlohmann::json> StateFiles::readJson(const std::string& name) const {
  auto text = readText(name);
  if (!text) return std::nullopt;
  std::optional<nlohmann::json> value = parseJson(*text);
  if (!value) {
    throw std::runtime_error("the state file " + path(name).string() +
                             " is damaged (not JSON); move it away to start afresh");
  }
  return value;
}

void StateFiles::writeText(const std::string& name, const std::string& text) const {
  auto target = path(name);
  std::string temp = (dir_ / ("." + name + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw systemError("cannot create a file in", dir_);
  try {
    ::fchmod(fd, 0600);
    writeAll(fd, text, temp);
    if (::fsync(fd) != 0) throw systemError("cannot flush", temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    throw systemError("cannot close", temp);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw systemError("cannot replace", target);
  }
  // Make the rename itself durable.
  int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

void StateFiles::writeJson(const std::string& name, const nlohmann::json& value) const {
  // What could not be read back is never stored: it would stop the next start.
  if (jsonDepth(value) > kMaxJsonDepth) {
    throw std::runtime_error("the state file " + path(name).string() +
                             " would nest deeper than the agent reads");
  }
  writeText(name, value.dump(2) + "\n");
}

void StateFiles::remove(const std::string& name) const {
  std::error_code ec;
  std::filesystem::remove(path(name), ec);
}

std::filesystem::path StateFiles::defaultDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state && std::filesystem::path(state).is_absolute()) {
    return std::filesystem::path(state) / "velmora-demo-agent";
  }
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home && *home ? home : ".";
  return base / ".local" / "state" / "velmora-demo-agent";
}

}  // namespace velmora::agent
