#include "app/core/services/secret_store.h"

#include <utility>

namespace velmora {

SecretPreferences::SecretPreferences(Preferences& plain, SecretStore* secrets,
                                     std::set<std::string> secretKeys)
    : plain_(plain), secrets_(secrets), secretKeys_(std::move(secretKeys)) {}

std::optional<std::string> SecretPreferences::getString(const std::string& key) const {
  if (!isSecret(key) || !secretsAvailable()) return plain_.getString(key);
  if (std::optional<std::string> kept = secrets_->lookup(key)) return kept;
  // Written in the clear where no secret service ran: it moves now, and the plain copy
  // goes only once the secret service holds it.
  std::optional<std::string> plain = plain_.getString(key);
  if (plain && secrets_->store(key, *plain)) plain_.remove(key);
  return plain;
}

bool SecretPreferences::setString(const std::string& key, const std::string& value) {
  if (!isSecret(key) || !secretsAvailable()) return plain_.setString(key, value);
  if (secrets_->store(key, value)) {
    // No older copy stays in the clear; should its removal fail, the secret service's
    // value is still the one read first.
    plain_.remove(key);
    return true;
  }
  return plain_.setString(key, value);
}

bool SecretPreferences::remove(const std::string& key) {
  if (!isSecret(key) || !secrets_) return plain_.remove(key);
  const bool cleared = !secrets_->available() || secrets_->clear(key);
  const bool removed = plain_.remove(key);
  return cleared && removed;
}

}  // namespace velmora
