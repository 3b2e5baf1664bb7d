#pragma once
// A store for secrets kept apart from the preferences file: the desktop's secret service
// where one runs (libsecret_store.h), a map in tests.
//
// SecretPreferences keeps chosen keys of a Preferences store (the remembered session key)
// in a SecretStore whenever one is available, and in the plain store only where none is.
// A value found in the plain store (written where no secret service ran, or by an earlier
// version) moves into the secret store at its first read.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/services/preferences.h"

namespace velmora {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // False when no secret service can be reached: every other call then fails.
  virtual bool available() = 0;
  // The secret kept under `key`; none when there is none or it cannot be read.
  virtual std::optional<std::string> lookup(const std::string& key) = 0;
  virtual bool store(const std::string& key, const std::string& value) = 0;
  // True also when there was nothing to clear.
  virtual bool clear(const std::string& key) = 0;
};

// For tests: a map, with switches for a missing service and for failing writes.
class MemorySecretStore final : public SecretStore {
 public:
  bool reachable = true;
  bool failWrites = false;
  std::map<std::string, std::string> values;

  bool available() override { return reachable; }
  std::optional<std::string> lookup(const std::string& key) override {
    if (!reachable) return std::nullopt;
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool store(const std::string& key, const std::string& value) override {
    if (!reachable || failWrites) return false;
    values[key] = value;
    return true;
  }
  bool clear(const std::string& key) override {
    if (!reachable || failWrites) return false;
    values.erase(key);
    return true;
  }
};

class SecretPreferences final : public Preferences {
 public:
  // `plain` and `secrets` outlive this object; `secrets` may be null (no secret service).
  SecretPreferences(Preferences& plain, SecretStore* secrets, std::set<std::string> secretKeys);

  std::optional<std::string> getString(const std::string& key) const override;
  std::optional<bool> getBool(const std::string& key) const override {
    return plain_.getBool(key);
  }
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const override {
    return plain_.getStringList(key);
  }
  bool setString(const std::string& key, const std::string& value) override;
  bool setBool(const std::string& key, bool value) override { return plain_.setBool(key, value); }
  bool setStringList(const std::string& key, const std::vector<std::string>& value) override {
    return plain_.setStringList(key, value);
  }
  bool remove(const std::string& key) override;

 private:
  bool isSecret(const std::string& key) const { return secretKeys_.count(key) != 0; }
  bool secretsAvailable() const { return secrets_ && secrets_->available(); }

  Preferences& plain_;
  SecretStore* secrets_;
  std::set<std::string> secretKeys_;
};

}  // namespace velmora
