#pragma once
// The desktop user's key-value preferences store: texts, flags and lists of texts.
// All calls are synchronous and run on the UI thread. Writes report failure with false.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual std::optional<std::string> getString(const std::string& key) const = 0;
  virtual std::optional<bool> getBool(const std::string& key) const = 0;
  virtual std::optional<std::vector<std::string>> getStringList(const std::string& key) const = 0;
  virtual bool setString(const std::string& key, const std::string& value) = 0;
  virtual bool setBool(const std::string& key, bool value) = 0;
  virtual bool setStringList(const std::string& key, const std::vector<std::string>& value) = 0;
  virtual bool remove(const std::string& key) = 0;
};

// An in-memory store for tests; failWrites makes every write fail.
class MemoryPreferences final : public Preferences {
 public:
  using Value = std::variant<std::string, bool, std::vector<std::string>>;
  bool failWrites = false;
  std::map<std::string, Value> values;

  std::optional<std::string> getString(const std::string& key) const override {
    return get<std::string>(key);
  }
  std::optional<bool> getBool(const std::string& key) const override { return get<bool>(key); }
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const override {
    return get<std::vector<std::string>>(key);
  }
  bool setString(const std::string& key, const std::string& value) override {
    return set(key, value);
  }
  bool setBool(const std::string& key, bool value) override { return set(key, value); }
  bool setStringList(const std::string& key, const std::vector<std::string>& value) override {
    return set(key, value);
  }
  bool remove(const std::string& key) override {
    if (failWrites) return false;
    values.erase(key);
    return true;
  }

 private:
  template <class T>
  std::optional<T> get(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  bool set(const std::string& key, Value value) {
    if (failWrites) return false;
    values[key] = std::move(value);
    return true;
  }
};

}  // namespace velmora
