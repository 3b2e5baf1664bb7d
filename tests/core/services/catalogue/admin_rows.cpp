// Rows of the administration operations: updates, backup and history, users, time zones
// and notifications.
#include "tests/core/services/catalogue/catalogue_table.h"

#include <nlohmann/json.hpp>

namespace velmora::catalogue {

std::vector<Row> adminRows() {
  const json check = {{"agent", {{"current", "1.4.0"}, {"available", "1.5.0"}}},
                      {"update_available", true}};
  const json versions = {{"versions", {{{"version", "1.3.0"}, {"archived_at", "2026-01-01"}}}},
                         {"current", "1.4.0"}};
  const json history = {{"history", {{{"id", "h1"}, {"revision", 7}}}}, {"current_revision", 8}};
  const json user = {{"id", "u1"}, {"username", "anna"}, {"role", "admin"}};
  const ordered_json notifications = {{"enabled", true},
                                      {"smtp_host", "smtp.example"},
                                      {"smtp_port", 587},
                                      {"smtp_user", "fw"},
                                      {"smtp_pass", ""},
                                      {"from_addr", "fw@example"},
                                      {"to_addr", "admin@example"},
                                      {"security", "starttls"},
                                      {"notify_service_failure", true},
                                      {"notify_auto_block", false}};
  const std::string unreadable = std::string("Fel: ") + kUnreadable;
  const json noBackup = {{"backup", nullptr}, {"error", "Backup misslyckades"}};
  const json noZones = {{"available", json::array()}, {"current", ""}};

  ExpectedRequest version = get("/api/v1/version");
  version.headers = false;

  return {
      // --- Updates and retained versions ---
      {"getAgentVersion",
       call([](ApiService& a) { return a.getAgentVersion(); }),
       version,
       TestResponse::json({{"version", "1.4.0"}}),
       "1.4.0",
       objectReader(),
       {{"a number is taken as text", TestResponse::json({{"version", 2}}), "2"},
        {"no version member", TestResponse::json({{"name", "agent"}}), nullptr}}},
      {"updateCheck",
       call([](ApiService& a) { return a.updateCheck(); }),
       get("/api/v1/system/update/check"),
       TestResponse::json(check),
       check,
       objectReader(),
       {{"an array instead of an object", TestResponse::json(json::array({check})), nullptr}}},
      {"updateDownload",
       call([](ApiService& a) { return a.updateDownload(); }),
       post("/api/v1/system/update/download"),
       TestResponse::json({{"verified", true}}),
       nullptr,
       {kFailureBody, "Nedladdning misslyckades",
        [](const std::string& e) { return json("Nedladdning misslyckades: " + e); },
        std::string("Nedladdning misslyckades: ") + kUnreadable},
       {{"downloaded but not verified", TestResponse::json({{"verified", false}}),
         "Nedladdningen kunde inte verifieras"},
        {"verified sent as a text", TestResponse::json({{"verified", "true"}}),
         "Nedladdningen kunde inte verifieras"},
        {"no verified member", TestResponse::json(json::object()),
         "Nedladdningen kunde inte verifieras"}}},
      {"updateApply",
       call([](ApiService& a) { return a.updateApply(); }),
       post("/api/v1/system/update/apply"),
       TestResponse::empty(200),
       nullptr,
       actionDoneOnError("Uppgradering misslyckades"),
       {{"the agent drops the connection as it restarts", TestResponse::dropConnection(),
         nullptr}}},
      {"listRetainedVersions", call([](ApiService& a) { return a.listRetainedVersions(); }),
       get("/api/v1/system/versions"), TestResponse::json(versions), versions, objectReader()},
      {"rollbackToVersion", call([](ApiService& a) { return a.rollbackToVersion("1.3.0"); }),
       post("/api/v1/system/versions/rollback", {{"version", "1.3.0"}}), TestResponse::empty(200),
       nullptr, actionDoneOnError("Återställning misslyckades")},

      // --- Backup, history and factory reset ---
      {"createBackup",
       call([](ApiService& a) { return a.createBackup("pass phrase"); }),
       post("/api/v1/system/backup", {{"passphrase", "pass phrase"}}),
       TestResponse::json({{"backup_b64", "QUJD"}}),
       {{"backup", "QUJD"}, {"error", nullptr}},
       {{{"backup", nullptr}, {"error", kFailureBody}},
        noBackup,
        [](const std::string& e) {
          return json{{"backup", nullptr}, {"error", "Fel: " + e}};
        },
        {{"backup", nullptr}, {"error", unreadable}}},
       {{"no backup in the reply",
         TestResponse::json({{"ok", true}}),
         {{"backup", nullptr}, {"error", unreadable}}}}},
      {"restoreBackup", call([](ApiService& a) { return a.restoreBackup("QUJD", "pass phrase"); }),
       post("/api/v1/system/restore", {{"backup_b64", "QUJD"}, {"passphrase", "pass phrase"}}),
       TestResponse::empty(200), nullptr, actionDoneOnError("Återställning misslyckades")},
      {"listConfigHistory", call([](ApiService& a) { return a.listConfigHistory(); }),
       get("/api/v1/config/history"), TestResponse::json(history), history, objectReader()},
      {"restoreConfigFromHistory",
       call([](ApiService& a) { return a.restoreConfigFromHistory("h1"); }),
       post("/api/v1/config/history/restore", {{"id", "h1"}}),
       TestResponse::empty(200),
       nullptr,
       {"agent says no", "Kunde inte läsa in konfigurationen",
        [](const std::string& e) { return json("Kunde inte nå brandväggen: " + e); }, nullptr}},
      {"factoryReset", call([](ApiService& a) { return a.factoryReset("secret"); }),
       post("/api/v1/system/factory-reset", {{"password", "secret"}}), TestResponse::empty(200),
       nullptr, actionDoneOnError("Fabriksåterställning misslyckades")},

      // --- Users and passwords ---
      {"getUsers",
       call([](ApiService& a) { return a.getUsers(); }),
       get("/api/v1/auth/users"),
       TestResponse::json(json::array({user})),
       json::array({user}),
       listReader(),
       {{"an element that is not an object fails the whole list", TestResponse::json({user, "bo"}),
         json::array()}}},
      {"createUser", call([](ApiService& a) { return a.createUser("bo", "pw12345678", "viewer"); }),
       post("/api/v1/auth/users/create",
            {{"username", "bo"}, {"password", "pw12345678"}, {"role", "viewer"}}),
       TestResponse::empty(200), nullptr,
       action("Misslyckades skapa användare", "Misslyckades skapa användare: ")},
      {"deleteUser", call([](ApiService& a) { return a.deleteUser("u2"); }),
       post("/api/v1/auth/users/delete", {{"id", "u2"}}), TestResponse::empty(200), nullptr,
       action("Misslyckades ta bort användare", "Misslyckades ta bort användare: ")},
      {"resetUserPassword",
       call([](ApiService& a) { return a.resetUserPassword("u2", "newpw123"); }),
       post("/api/v1/auth/users/reset-password", {{"id", "u2"}, {"new_password", "newpw123"}}),
       TestResponse::empty(200), nullptr,
       action("Misslyckades återställa lösenord", "Misslyckades återställa lösenord: ")},
      {"changePassword", call([](ApiService& a) { return a.changePassword("old", "new12345"); }),
       post("/api/v1/auth/change-password",
            {{"current_password", "old"}, {"new_password", "new12345"}}),
       TestResponse::empty(200), nullptr,
       action("Misslyckades byta lösenord", "Misslyckades byta lösenord: ")},

      // --- System settings and notifications ---
      {"getTimezones",
       call([](ApiService& a) { return a.getTimezones(); }),
       get("/api/v1/system/timezones"),
       TestResponse::json({{"available", {"Europe/Stockholm", "UTC"}}, {"current", "UTC"}}),
       {{"available", {"Europe/Stockholm", "UTC"}}, {"current", "UTC"}},
       reader(noZones),
       {{"missing members", TestResponse::json(json::object()), noZones},
        {"a current zone that is not a text is taken as text",
         TestResponse::json({{"current", 1}}),
         {{"available", json::array()}, {"current", "1"}}},
        {"a zone that is not a text",
         TestResponse::json({{"available", {"UTC", 1}}, {"current", "UTC"}}), noZones}}},
      {"getNotifications", call([](ApiService& a) { return a.getNotifications(); }),
       get("/api/v1/notifications"), TestResponse::json(json(notifications)), json(notifications),
       objectReader()},
      // The caller's object goes out unchanged, its keys in their order.
      {"saveNotifications",
       call([notifications](ApiService& a) { return a.saveNotifications(notifications); }),
       post("/api/v1/notifications", notifications), TestResponse::empty(200), nullptr,
       action("Sparning misslyckades")},
      {"testNotifications",
       call([notifications](ApiService& a) { return a.testNotifications(notifications); }),
       post("/api/v1/notifications/test", notifications), TestResponse::empty(200), nullptr,
       action("Testet misslyckades")},
  };
}

}  // namespace velmora::catalogue
