#pragma once
// What a freshly installed appliance holds: its VPN keys and a starting configuration
// that looks like a small office network.

#include <nlohmann/json.hpp>

#include "clock.h"
#include "tls.h"

namespace velmora::agent {

class StateFiles;

struct ApplianceKeys {
  CertificatePem openvpnCa;
  X25519KeyPair wireguard;

  static ApplianceKeys generate();
  nlohmann::json toJson() const;
  // Throws HttpError 400 when `value` is not a key record.
  static ApplianceKeys fromJson(const nlohmann::json& value);
};

// Kept as "keys.json"; made at first start.
ApplianceKeys loadOrCreateKeys(const StateFiles& files);
void saveKeys(const StateFiles& files, const ApplianceKeys& keys);

// The starting configuration, revision 1, with the appliance's own keys in it.
nlohmann::json seedConfiguration(const ApplianceKeys& keys, TimePoint now);

}  // namespace velmora::agent
