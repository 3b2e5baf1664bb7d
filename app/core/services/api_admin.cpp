// The agent operations of the administration page: updates and retained versions,
// backup, history and factory reset, users and passwords, time zones and notifications.
#include "app/core/models/record_codec.h"

#include <nlohmann/json.hpp>
#include "app/core/services/api_service.h"

namespace velmora {

// --- Updates and retained versions ----------------------------------------------------------

Task<std::optional<std::string>> ApiService::getAgentVersion(std::optional<Millis> timeLimit) {
  Request request = Request::get("/api/v1/version");
  request.headers = Headers::none;
  if (timeLimit) request.timeLimit = *timeLimit;
  return fetchRecord<std::string>(std::move(request),
                                  [](const nlohmann::json& reply) -> std::optional<std::string> {
                                    if (!reply.is_object()) return std::nullopt;
                                    auto version = reply.find("version");
                                    if (version == reply.end() || version->is_null())
                                      return std::nullopt;
                                    return records::plainText(*version, "");
                                  });
}

Task<std::optional<nlohmann::json>> ApiService::updateCheck() {
  return fetchObject(Request::get("/api/v1/system/update/check"));
}

Task<std::optional<std::string>> ApiService::updateDownload() {
  ActionTexts texts{.fallback = fixedText("Nedladdning misslyckades"),
                    .errorPrefix = "Nedladdning misslyckades: "};
  Request request = Request::post("/api/v1/system/update/download");
  request.timeLimit = kTransferLimit;
  Task<std::variant<nlohmann::json, std::string>> downloading =
      postForJson(std::move(request), std::move(texts));
  std::variant<nlohmann::json, std::string> answer = co_await downloading;
  if (auto* failure = std::get_if<std::string>(&answer)) co_return std::move(*failure);
  const auto& reply = std::get<nlohmann::json>(answer);
  // Downloaded is not enough: the agent must have checked hash and signature.
  auto verified = reply.is_object() ? reply.find("verified") : reply.end();
  if (verified != reply.end() && verified->is_boolean() && verified->get<bool>()) {
    co_return std::nullopt;
  }
  co_return "Nedladdningen kunde inte verifieras";
}

Task<std::optional<std::string>> ApiService::updateApply() {
  return postAction(Request::post("/api/v1/system/update/apply"),
                    {.fallback = fixedText("Uppgradering misslyckades"), .errorIsDone = true});
}

Task<std::optional<nlohmann::json>> ApiService::listRetainedVersions() {
  return fetchObject(Request::get("/api/v1/system/versions"));
}

Task<std::optional<std::string>> ApiService::rollbackToVersion(std::string version) {
  return postAction(Request::post("/api/v1/system/versions/rollback", {{"version", version}}),
                    {.fallback = fixedText("Återställning misslyckades"), .errorIsDone = true});
}

// --- Backup, history and factory reset --------------------------------------------------------

Task<BackupResult> ApiService::createBackup(std::string passphrase) {
  ActionTexts texts{fixedText("Backup misslyckades")};
  const std::string unreadable = texts.errorPrefix + kUnreadableReply;
  Request request = Request::post("/api/v1/system/backup", {{"passphrase", passphrase}});
  request.timeLimit = kTransferLimit;
  Task<std::variant<nlohmann::json, std::string>> backingUp =
      postForJson(std::move(request), std::move(texts));
  std::variant<nlohmann::json, std::string> answer = co_await backingUp;
  BackupResult result;
  if (auto* failure = std::get_if<std::string>(&answer)) {
    result.error = std::move(*failure);
    co_return result;
  }
  const auto& reply = std::get<nlohmann::json>(answer);
  auto backup = reply.is_object() ? reply.find("backup_b64") : reply.end();
  if (backup != reply.end() && backup->is_string()) {
    result.backup = backup->get<std::string>();
  } else {
    result.error = unreadable;  // a backup that is not there is no backup
  }
  co_return result;
}

Task<std::optional<std::string>> ApiService::restoreBackup(std::string backupB64,
                                                           std::string passphrase) {
  Request request = Request::post("/api/v1/system/restore",
                                  {{"backup_b64", backupB64}, {"passphrase", passphrase}});
  request.timeLimit = kTransferLimit;
  return postAction(std::move(request),
                    {.fallback = fixedText("Återställning misslyckades"), .errorIsDone = true});
}

Task<std::optional<nlohmann::json>> ApiService::listConfigHistory() {
  return fetchObject(Request::get("/api/v1/config/history"));
}

Task<std::optional<std::string>> ApiService::restoreConfigFromHistory(std::string id) {
  return postAction(Request::post("/api/v1/config/history/restore", {{"id", id}}),
                    {.fallback = fixedText("Kunde inte läsa in konfigurationen"),
                     .errorPrefix = "Kunde inte nå brandväggen: ",
                     .body = ActionTexts::Body::trimmed});
}

Task<std::optional<std::string>> ApiService::factoryReset(std::string password) {
  return postAction(
      Request::post("/api/v1/system/factory-reset", {{"password", password}}),
      {.fallback = fixedText("Fabriksåterställning misslyckades"), .errorIsDone = true});
}

// --- Users and passwords ------------------------------------------------------------------------

Task<std::vector<nlohmann::json>> ApiService::getUsers() {
  return fetchObjects(Request::get("/api/v1/auth/users"));
}

Task<std::optional<std::string>> ApiService::createUser(std::string username, std::string password,
                                                        std::string role) {
  return postAction(Request::post("/api/v1/auth/users/create",
                                  {{"username", username}, {"password", password}, {"role", role}}),
                    {fixedText("Misslyckades skapa användare"), "Misslyckades skapa användare: "});
}

Task<std::optional<std::string>> ApiService::deleteUser(std::string id) {
  return postAction(
      Request::post("/api/v1/auth/users/delete", {{"id", id}}),
      {fixedText("Misslyckades ta bort användare"), "Misslyckades ta bort användare: "});
}

Task<std::optional<std::string>> ApiService::resetUserPassword(std::string id,
                                                               std::string newPassword) {
  return postAction(
      Request::post("/api/v1/auth/users/reset-password",
                    {{"id", id}, {"new_password", newPassword}}),
      {fixedText("Misslyckades återställa lösenord"), "Misslyckades återställa lösenord: "});
}

Task<std::optional<std::string>> ApiService::changePassword(std::string currentPassword,
                                                            std::string newPassword) {
  return postAction(
      Request::post("/api/v1/auth/change-password",
                    {{"current_password", currentPassword}, {"new_password", newPassword}}),
      {fixedText("Misslyckades byta lösenord"), "Misslyckades byta lösenord: "});
}

// --- System settings and notifications
// ------------------------------------------------------------

Task<TimezonesResult> ApiService::getTimezones() {
  return fetchOr<TimezonesResult>(
      Request::get("/api/v1/system/timezones"),
      [](const nlohmann::json& reply) -> std::optional<TimezonesResult> {
        if (!reply.is_object()) return std::nullopt;
        TimezonesResult result;
        auto available = reply.find("available");
        if (available != reply.end() && !available->is_null()) {
          auto zones = records::readStrict<std::vector<std::string>>(*available);
          if (!zones) return std::nullopt;
          result.available = std::move(*zones);
        }
        auto current = reply.find("current");
        if (current != reply.end()) result.current = records::plainText(*current, "");
        return result;
      },
      {});
}

Task<std::optional<nlohmann::json>> ApiService::getNotifications() {
  return fetchObject(Request::get("/api/v1/notifications"));
}

Task<std::optional<std::string>> ApiService::saveNotifications(nlohmann::ordered_json settings) {
  return postAction(Request::post("/api/v1/notifications", std::move(settings)),
                    {fixedText("Sparning misslyckades")});
}

Task<std::optional<std::string>> ApiService::testNotifications(nlohmann::ordered_json settings) {
  return postAction(Request::post("/api/v1/notifications/test", std::move(settings)),
                    {fixedText("Testet misslyckades")});
}

}  // namespace velmora
