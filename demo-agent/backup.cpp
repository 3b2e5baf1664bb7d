#include "backup.h"

#include <cstring>

#include "agent.h"
#include "auth.h"
#include "router.h"
#include "system.h"

namespace velmora::agent {

namespace {
constexpr char kMagic[] = "VLMBAK01";
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kHeaderSize = kMagicSize + 3 + kSaltSize + kNonceSize;
constexpr int kFormat = 1;

int log2Of(std::uint64_t n) {
  int log = 0;
  while ((std::uint64_t{1} << log) < n)
    ++log;
  return log;
}
}  // namespace

std::string sealBackup(const Json& content, const std::string& passphrase,
                       const ScryptParams& kdf) {
  Bytes header(kMagic, kMagic + kMagicSize);
  header.push_back(static_cast<std::uint8_t>(log2Of(kdf.n)));
  header.push_back(static_cast<std::uint8_t>(kdf.r));
  header.push_back(static_cast<std::uint8_t>(kdf.p));
  Bytes salt = randomBytes(kSaltSize);
  Bytes nonce = randomBytes(kNonceSize);
  header.insert(header.end(), salt.begin(), salt.end());
  header.insert(header.end(), nonce.begin(), nonce.end());
  ScryptParams exact{std::uint64_t{1} << log2Of(kdf.n), kdf.r, kdf.p};
  Bytes key = scryptKey(passphrase, salt, exact);
  Bytes sealed = aesGcmSeal(key, nonce, header, content.dump());
  header.insert(header.end(), sealed.begin(), sealed.end());
  return base64Encode(header);
}

Json openBackup(const std::string& backupB64, const std::string& passphrase) {
  const HttpError notBackup{400, "This is not a Velmora backup."};
  auto data = base64Decode(backupB64);
  if (!data || data->size() < kHeaderSize + 16 ||
      std::memcmp(data->data(), kMagic, kMagicSize) != 0) {
    throw notBackup;
  }
  int logN = (*data)[kMagicSize];
  std::uint32_t r = (*data)[kMagicSize + 1], p = (*data)[kMagicSize + 2];
  // The parameters come from outside: keep the work and memory they ask for bounded.
  if (logN < 10 || logN > 20 || r < 1 || r > 16 || p < 1 || p > 4) throw notBackup;
  auto at = data->begin() + kMagicSize + 3;
  Bytes salt(at, at + kSaltSize);
  Bytes nonce(at + kSaltSize, at + kSaltSize + kNonceSize);
  Bytes header(data->begin(), data->begin() + kHeaderSize);
  Bytes sealed(data->begin() + kHeaderSize, data->end());
  Bytes key = scryptKey(passphrase, salt, ScryptParams{std::uint64_t{1} << logN, r, p});
  auto plain = aesGcmOpen(key, nonce, header, sealed);
  if (!plain) throw HttpError{400, "Wrong passphrase, or the backup has been changed."};
  std::optional<Json> content = parseJson(*plain);
  if (!content || !content->is_object() || content->value("format", Json()) != Json(kFormat) ||
      !content->contains("state")) {
    throw HttpError{400, "The backup was made by an agent this one cannot read."};
  }
  return std::move(*content);
}

void BackupService::registerRoutes(Router& router) {
  router.add("POST", "/api/v1/system/backup", Access::admin,
             [this](const Request& r) { return create(r); });
  router.add("POST", "/api/v1/system/restore", Access::admin,
             [this](const Request& r) { return restore(r); });
  router.add("POST", "/api/v1/system/factory-reset", Access::admin,
             [this](const Request& r) { return factoryReset(r); });
}

Response BackupService::create(const Request& r) {
  std::string passphrase = requireText(requireBody(r), "passphrase");
  if (passphrase.size() < kMinPassphraseLength) {
    throw HttpError{400, "The passphrase must have at least 8 characters."};
  }
  Json content = {{"format", kFormat},
                  {"created_at", isoTime(agent_.clock().now())},
                  {"agent_version", agent_.system().agentVersion()},
                  {"state", agent_.exportState()}};
  std::string backup = sealBackup(content, passphrase, agent_.options().backupKdf);
  agent_.log("backup: made by " + r.caller->username);
  return Response::json({{"backup_b64", backup}, {"created_at", content["created_at"]}});
}

Response BackupService::restore(const Request& r) {
  Json body = requireBody(r);
  std::string backup = requireText(body, "backup_b64");
  std::string passphrase = requireText(body, "passphrase");
  if (passphrase.empty()) throw HttpError{400, "The passphrase is missing."};
  Json content = openBackup(backup, passphrase);
  agent_.importState(content["state"]);
  agent_.log("backup: restored by " + r.caller->username + "; the agent restarts");
  agent_.simulateRestart();
  return Response::json({{"status", "restoring"}});
}

Response BackupService::factoryReset(const Request& r) {
  std::string password = requireText(requireBody(r), "password");
  if (!agent_.auth().checkPassword(r.caller->userId, password)) {
    throw HttpError{403, "The password is wrong."};
  }
  agent_.factoryReset();
  agent_.log("factory reset by " + r.caller->username + "; the agent restarts");
  agent_.simulateRestart();
  return Response::json({{"status", "resetting"}});
}

}  // namespace velmora::agent
