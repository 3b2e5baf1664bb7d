#include "app/core/services/libsecret_store.h"

#include <glib.h>
#include <libsecret/secret.h>

namespace velmora {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "org.velmora.Gui",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// True when the call failed because the service cannot be reached at all (as opposed to
// a refusal of this one secret).
bool unreachable(const GError* error) {
  return error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                   error->domain == SECRET_ERROR);
}

}  // namespace

bool LibsecretStore::available() {
  if (state_ != State::unknown) return state_ == State::reachable;
  const char* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) {
    state_ = State::unreachable;
    return false;
  }
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "key",
                                             "velmora-secret-service-probe", nullptr);
  if (found) secret_password_free(found);
  state_ = error ? State::unreachable : State::reachable;
  g_clear_error(&error);
  return state_ == State::reachable;
}

std::optional<std::string> LibsecretStore::lookup(const std::string& key) {
  if (!available()) return std::nullopt;
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (unreachable(error)) state_ = State::unreachable;
  g_clear_error(&error);
  if (!found) return std::nullopt;
  std::string value(found);
  secret_password_free(found);
  return value;
}

bool LibsecretStore::store(const std::string& key, const std::string& value) {
  if (!available()) return false;
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Velmora GUI session key",
                                 value.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
  if (unreachable(error)) state_ = State::unreachable;
  g_clear_error(&error);
  return stored;
}

bool LibsecretStore::clear(const std::string& key) {
  if (!available()) return false;
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  const bool failed = error != nullptr;
  if (unreachable(error)) state_ = State::unreachable;
  g_clear_error(&error);
  return !failed;
}

}  // namespace velmora
