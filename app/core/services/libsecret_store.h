#pragma once
// The desktop's secret service (GNOME Keyring, KWallet's service and others speaking the
// freedesktop Secret Service API), reached through libsecret. Secrets are kept under the
// schema "org.velmora.Gui" with the attribute "key", in the default collection.
//
// Every call is synchronous on the calling thread, like the preferences it serves: the
// service answers a lookup in about a millisecond. Where no session bus runs, the service
// counts as unavailable without being asked, so that nothing starts a bus on the user's
// behalf; where the bus has no secret service, the first call finds that out and every
// later call fails at once.

#include <optional>
#include <string>

#include "app/core/services/secret_store.h"

namespace velmora {

class LibsecretStore final : public SecretStore {
 public:
  bool available() override;
  std::optional<std::string> lookup(const std::string& key) override;
  bool store(const std::string& key, const std::string& value) override;
  bool clear(const std::string& key) override;

 private:
  enum class State { unknown, reachable, unreachable };
  State state_ = State::unknown;
};

}  // namespace velmora
