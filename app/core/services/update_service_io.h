#pragma once
// The desktop client's self-update: reads the release manifest, downloads and verifies
// the newest bundle, unpacks it, and installs it through a small script that waits for
// the client to exit, replaces the installation and starts the client again.
//
// Every request uses a fresh HTTP client that trusts the system's certificate store (or,
// in tests, the store handed to the constructor) and sends no agent headers. Only https
// addresses are fetched. The download goes into a new private directory
// ("vl-gui-update-" and a unique suffix, mode 0700) in the system's temporary directory:
// the bundle file, the unpacked "bundle" directory and later the upgrade script all live
// there, so no other user can read or replace them. The last verified bundle is
// remembered for the whole process (not across restarts).
//
// Error texts are the fixed Swedish texts the updates card shows as they stand.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/core/base/async.h"
#include "app/core/base/timer_source.h"
#include "app/core/services/update_types.h"

typedef struct _GTlsDatabase GTlsDatabase;

namespace velmora {

class UpdateService {
 public:
  static constexpr Millis kCheckLimit{30000};
  static constexpr Millis kDownloadLimit{300000};
  static constexpr Millis kExitDelay{300};
  static constexpr const char* kScriptName = "vl-gui-update-apply.sh";

  // How the upgrade leaves the process; replaced in tests.
  struct Hooks {
    // The running program (none: the process's own executable).
    std::optional<std::filesystem::path> executable;
    // Starts "/bin/bash <script>" detached; false when it could not be started.
    std::function<bool(const std::filesystem::path& script)> launch;
    // Ends the process (exit status 0).
    std::function<void()> exitProcess;
  };

  // `publicKeyB64` is the key bundles must be signed with. `trustDatabase` replaces the
  // system's trust store (tests; a reference is taken). `timers` must outlive the service.
  explicit UpdateService(std::string manifestUrl, std::string publicKeyB64 = kReleasePublicKey,
                         GTlsDatabase* trustDatabase = nullptr,
                         TimerSource& timers = TimerSource::system(), Hooks hooks = {});
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  const std::string& manifestUrl() const { return manifestUrl_; }

  // The manifest's desktop update; none when the manifest cannot be read (a status other
  // than 200, a time-out after 30 seconds, a body that is not a JSON object, any error).
  Task<std::optional<DesktopUpdate>> checkDesktopUpdate();

  // Downloads the bundle (at most 300 seconds), checks hash and signature, unpacks it and
  // remembers it. None on success, else the error text.
  Task<std::optional<std::string>> downloadDesktopUpdate(DesktopUpdate update);

  // Writes the upgrade script into the private directory of the remembered bundle and
  // starts it, then ends the process after 300 ms. Returns only on failure, with the error
  // text.
  Task<std::optional<std::string>> applyDesktopUpdate();

  // Writes the upgrade script for the remembered bundle (mode 0700, created new, never
  // through a symbolic link) into the bundle's private directory: the script's path, or
  // the error text.
  std::variant<std::filesystem::path, std::string> writeUpgradeScript() const;

  // The directory of the last verified, unpacked bundle of this process.
  static std::optional<std::filesystem::path> downloadedBundle();
  // Forgets it (tests).
  static void forgetDownloadedBundle();

 private:
  struct Fetched {
    int status = 0;
    std::string body;
    std::string error;  // set when there was no answer
  };
  Task<Fetched> fetch(std::string url, Millis limit);
  Task<std::optional<std::string>> unpack(std::filesystem::path archive,
                                          std::filesystem::path into);

  std::string manifestUrl_;
  std::string publicKeyB64_;
  GTlsDatabase* trustDatabase_ = nullptr;
  TimerSource& timers_;
  Hooks hooks_;
};

}  // namespace velmora
