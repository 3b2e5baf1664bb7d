#pragma once
// Writes a text file the user asked for (a backup, a VPN client profile, an export) into
// the user's download directory, readable and writable by the user alone.
//
// The file never exists with wider permissions, not even for an instant: the text goes
// into a new file created with mode 0600 beside the target, is flushed to disk, and is
// then renamed over the target name. A symbolic link planted at the target name is
// replaced, never written through.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Where a file goes, in order: $HOME/Downloads, $HOME/Hämtningar, $HOME, and the system's
// temporary directory. USERPROFILE stands in for HOME when HOME is not set; without either
// only the temporary directory is tried. Directories that do not exist are left out by the
// writer, not here.
std::vector<std::string> saveTextFileDirectories(const char* home, const char* userProfile,
                                                 const std::string& temporaryDirectory);

// True for a plain file name: not empty, not "." or "..", no "/" and no NUL. Anything
// else could leave the chosen directory.
bool isPlainFileName(std::string_view fileName);

struct SaveTextFileObserver {
  // Called with the path of the new file after it was created and before any text is
  // written into it.
  std::function<void(const std::string& path)> created;
};

// Writes the text as `fileName` into the first of `directories` that exists and takes
// it; the full path written, or none when no directory took it or the name is not plain.
std::optional<std::string> saveTextFileInto(const std::vector<std::string>& directories,
                                            std::string_view fileName, std::string_view text,
                                            const SaveTextFileObserver& observer = {});

// saveTextFileInto with the directories of this user's environment.
std::optional<std::string> saveTextFile(std::string_view fileName, std::string_view text);

}  // namespace velmora
