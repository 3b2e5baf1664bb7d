#pragma once
// The state directory: every file the agent keeps, written atomically (a temporary file
// in the same directory, flushed to disk, then renamed over the old one), readable by
// the owner alone. A temporary file left by a write that a crash cut short is removed
// when the directory is opened.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::agent {

class StateFiles {
 public:
  // Creates the directory (mode 0700) when it is missing; removes temporary files that
  // writes cut short left in it.
  explicit StateFiles(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  // The temporary files removed when the directory was opened.
  const std::vector<std::string>& removedLeftovers() const { return leftovers_; }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  bool exists(const std::string& name) const;

  // None when the file is missing; throws std::runtime_error when it cannot be read or, for
  // JSON, when it is not valid JSON (a damaged state file is never silently replaced).
  std::optional<std::string> readText(const std::string& name) const;
  std::optional<nlohmann::json> readJson(const std::string& name) const;

  // Throws std::runtime_error when the file cannot be written, or (JSON) when the value
  // nests deeper than the agent reads back (kMaxJsonDepth).
  void writeText(const std::string& name, const std::string& text) const;
  void writeJson(const std::string& name, const nlohmann::json& value) const;
  void remove(const std::string& name) const;

  // $XDG_STATE_HOME/velmora-demo-agent, else ~/.local/state/velmora-demo-agent.
  static std::filesystem::path defaultDir();

 private:
  std::filesystem::path dir_;
  std::vector<std::string> leftovers_;
};

}  // namespace velmora::agent
