#pragma once
// The desktop client's self-update without any I/O: the release manifest's reading, the
// version comparison, the bundle's checks (SHA-256 and the Ed25519 signature), where an
// unpacked bundle keeps the program, and the text of the upgrade script.
//
// The release host publishes a manifest, a JSON object whose member "desktop" names the
// newest bundle ("version", "url", "sha256", "sig"). A bundle is installed only when its
// SHA-256 equals the manifest's and its signature verifies with the release key built
// into the client; a manifest served by anyone else cannot name a bundle that passes.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velmora {

// The version of this client.
inline constexpr const char* kDesktopVersion = "2.29.0";
// What the check says of a manifest that names no version.
inline constexpr const char* kUnknownVersion = "okänd";

// The release key: the Ed25519 public key (32 bytes, Base64) whose private half signs
// the desktop bundles. The private half never enters this repository.
inline constexpr const char* kReleasePublicKey = "zeunnB0WwUewRVRfpM5mx7Y5QS0febgr6NQ5DSs6llI=";

// The preference that holds the manifest's address, and the address used without one.
inline constexpr const char* kManifestUrlKey = "update_manifest_url";
inline constexpr const char* kDefaultManifestUrl =
    "https://releases.velmora.app/desktop/releases/latest/download/manifest.json";

// The result of a check of the release manifest.
struct DesktopUpdate {
  std::string currentVersion = kDesktopVersion;
  std::string latestVersion = kUnknownVersion;
  bool available = false;
  std::optional<std::string> url;
  std::optional<std::string> sha256;
  std::optional<std::string> sig;
};

// Compares two version texts: <0, 0 or >0. A "v" is dropped (its first occurrence), the
// rest split at "."; each part is trimmed and read as a decimal integer, -1 when it is
// not one. Parts are compared over the shorter list; when all are equal the version with
// more parts is the greater ("2.29" < "2.29.0" < "2.29.0.1", "2.x" < "2.0").
int compareVersions(const std::string& a, const std::string& b);

// The check's result for a manifest. None when the manifest is not a JSON object; a
// manifest without "desktop" gives an update that is not available, with no url, sha256
// or sig. Every member is read as text (a number too).
std::optional<DesktopUpdate> desktopUpdateFromManifest(const nlohmann::json& manifest);

// The SHA-256 of `bytes` in lowercase hexadecimal.
std::string sha256Hex(const std::string& bytes);

// True when `signatureB64` (white space at both ends ignored) decodes to 64 bytes that are
// a valid Ed25519 signature over `message` by the key `publicKeyB64` (32 bytes). Anything
// that does not decode, or has another length, is false.
bool verifyEd25519(const std::string& message, const std::string& signatureB64,
                   const std::string& publicKeyB64);

// The failure text for a downloaded bundle, or none when it may be unpacked: the status
// must be 200, the SHA-256 the manifest's (case does not matter), the signature valid.
// `update` must hold sha256 and sig.
std::optional<std::string> bundleFailure(const DesktopUpdate& update, int status,
                                         const std::string& body, const std::string& publicKeyB64);

// Where the unpacked bundle keeps the program: the bundle directory when it holds
// `executableName`, else its first subdirectory (in the order the directory lists them)
// that holds it, else the bundle directory itself.
std::filesystem::path findBundleRoot(const std::filesystem::path& bundleDir,
                                     const std::string& executableName);

// What the upgrade script needs to know.
struct UpgradePlan {
  std::filesystem::path executable;  // the running program
  std::filesystem::path installDir;  // its directory, replaced by the bundle
  std::filesystem::path bundleRoot;  // see findBundleRoot
  long pid = 0;                      // the running client, waited for
};

// `path` in double quotes for Bash, with the characters that keep their meaning inside
// double quotes ($ ` " \) escaped.
std::string shellQuoted(const std::string& path);

// The upgrade script: waits (at most about 30 seconds) for the client to exit, replaces
// the installation directory with the bundle (rsync -a --delete when rsync is there,
// else cp -a), makes the program executable and starts it again.
std::string upgradeScript(const UpgradePlan& plan);

}  // namespace velmora
