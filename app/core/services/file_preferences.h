#pragma once
// The desktop user's preferences, kept in one JSON file.
//
// The file lives in $XDG_CONFIG_HOME/velmora-gui/preferences.json (~/.config when the
// variable is unset, empty or not an absolute path). It holds the session token, so it is
// readable by the user alone: the folder is created with mode 0700 and every version of
// the file is created with mode 0600 from its first byte.
//
// Every write replaces the whole file atomically: the new content goes to a temporary
// file in the same folder (created exclusively, mode 0600), is flushed to disk, and is
// then renamed over the old file. A crash at any point leaves either the old or the new
// content, never a mixture.
//
// A file that cannot be read or parsed is never overwritten: it is renamed to
// preferences.json.corrupt-<timestamp> beside it and the store starts empty. Should even
// that rename fail, the store stays empty and refuses every write.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/services/preferences.h"

namespace velmora {

class FilePreferences final : public Preferences {
 public:
  // Opens the store at defaultPath().
  FilePreferences();
  // Opens the store kept in the file at `path` (its folder is created when needed).
  explicit FilePreferences(std::string path);

  // $XDG_CONFIG_HOME/velmora-gui/preferences.json, else $HOME/.config/velmora-gui/...
  static std::string defaultPath();

  const std::string& path() const { return path_; }
  // Where an unreadable file was moved at opening; empty when that did not happen.
  const std::string& setAsidePath() const { return setAsidePath_; }

  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<bool> getBool(const std::string& key) const override;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const override;
  bool setString(const std::string& key, const std::string& value) override;
  bool setBool(const std::string& key, bool value) override;
  bool setStringList(const std::string& key, const std::vector<std::string>& value) override;
  bool remove(const std::string& key) override;

  // For tests: runs during every write after the new content is flushed to the
  // temporary file and before that file replaces the store.
  void setBeforeReplaceHook(std::function<void(const std::string& tempPath)> hook) {
    beforeReplace_ = std::move(hook);
  }

 private:
  void load();
  void setAside(const std::string& why);
  void removeStaleTempFiles() const;
  // Writes `next` to the file; on success it becomes the store's content.
  bool commit(nlohmann::json next);

  std::string path_;
  std::string setAsidePath_;
  nlohmann::json values_ = nlohmann::json::object();
  bool writable_ = true;
  std::function<void(const std::string&)> beforeReplace_;
};

}  // namespace velmora
