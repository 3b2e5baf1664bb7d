// Reading the release manifest and the agent's update replies from any input: a result or
// nothing, never a crash. An update is available exactly when its version is newer than
// this client's; the version comparison is antisymmetric.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/views/settings/settings_rules.h"
#include "app/core/services/update_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int forward = velmora::compareVersions(text, velmora::kDesktopVersion);
  const int backward = velmora::compareVersions(velmora::kDesktopVersion, text);
  if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0)) std::abort();
  velmora::verifyEd25519(text, text, text);

  const auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return 0;
  if (auto update = velmora::desktopUpdateFromManifest(json)) {
    if (update->available !=
        (velmora::compareVersions(update->latestVersion, velmora::kDesktopVersion) > 0)) {
      std::abort();
    }
  }
  velmora::firmwareOffered(json);
  velmora::upgradeTarget(json);
  velmora::readRetainedVersions(json);
  return 0;
}
