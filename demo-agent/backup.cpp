#include "backup.h"

#include <cstring>
#include <memory>
#include <stdexcept>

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

namespace {
// The decoded backup, its header checked.
Bytes decodeBackup(const std::string& backupB64) {
  const HttpError notBackup{400, "This is not a Velmora backup."};
  auto data = base64Decode(backupB64);
  if (!data || data->size() < kHeaderSize + 16 ||
      std::memcmp(data->data(), kMagic, kMagicSize) != 0) {
    throw notBackup;
  }
  int logN = (*data)[kMagicSize];
  std::uint32_t r = (*data)[kMagicSize + 1], p = (*data)[kMagicSize + 2];
  // The parameters come from outside: keep the work and memory they ask for bounded.
  if (logN < kMinBackupLogN || logN > kMaxBackupLogN || r < 1 || r > kMaxBackupR || p < 1 ||
      p > kMaxBackupP) {
    throw HttpError{400, "The backup asks for more work to open than this agent allows."};
  }
  return std::move(*data);
}
}  // namespace

void checkBackupHeader(const std::string& backupB64) {
  decodeBackup(backupB64);
}

Json openBackup(const std::string& backupB64, const std::string& passphrase) {
  const Bytes bytes = decodeBackup(backupB64);
  const Bytes* data = &bytes;
  int logN = (*data)[kMagicSize];
  std::uint32_t r = (*data)[kMagicSize + 1], p = (*data)[kMagicSize + 2];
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
  router.addAsync("POST", "/api/v1/system/backup", Access::admin,
                  [this](const Request& r, Reply reply) { create(r, std::move(reply)); });
  router.addAsync("POST", "/api/v1/system/restore", Access::admin,
                  [this](const Request& r, Reply reply) { restore(r, std::move(reply)); });
  router.addAsync("POST", "/api/v1/system/factory-reset", Access::admin,
                  [this](const Request& r, Reply reply) { factoryReset(r, std::move(reply)); });
}

void BackupService::offload(std::function<void()> work, std::function<Response()> answer,
                            Reply reply) {
  const bool accepted =
      agent_.offload()(std::move(work), [alive = std::weak_ptr<bool>(alive_), answer, reply] {
        if (alive.expired()) return;
        try {
          reply(answer());
        } catch (const HttpError& e) {
          reply(Response::text(e.status, e.message));
        } catch (const std::exception& e) {
          reply(Response::text(500, std::string("Internal error: ") + e.what()));
        }
      });
  if (!accepted) {
    Response busy = Response::text(503, "The agent is busy; try again in a moment.");
    busy.headers.emplace("Retry-After", "1");
    reply(std::move(busy));
  }
}

void BackupService::create(const Request& r, Reply reply) {
  std::string passphrase = requireText(requireBody(r), "passphrase");
  if (passphrase.size() < kMinPassphraseLength) {
    throw HttpError{400, "The passphrase must have at least 8 characters."};
  }
  auto content =
      std::make_shared<const Json>(Json{{"format", kFormat},
                                        {"created_at", isoTime(agent_.clock().now())},
                                        {"agent_version", agent_.system().agentVersion()},
                                        {"state", agent_.exportState()}});
  auto backup = std::make_shared<std::string>();
  offload(
      [content, backup, passphrase, kdf = agent_.options().backupKdf] {
        *backup = sealBackup(*content, passphrase, kdf);
      },
      [this, content, backup, user = r.caller->username] {
        if (backup->empty()) throw std::runtime_error("the backup could not be sealed");
        agent_.log("backup: made by " + user);
        return Response::json({{"backup_b64", *backup}, {"created_at", (*content)["created_at"]}});
      },
      std::move(reply));
}

void BackupService::restore(const Request& r, Reply reply) {
  Json body = requireBody(r);
  std::string backup = requireText(body, "backup_b64");
  std::string passphrase = requireText(body, "passphrase");
  if (passphrase.empty()) throw HttpError{400, "The passphrase is missing."};
  checkBackupHeader(backup);  // before any work is queued for it
  // Opening it throws for the user: the error is carried to the loop and thrown there.
  auto content = std::make_shared<Json>();
  auto refusal = std::make_shared<std::optional<HttpError>>();
  offload(
      [content, refusal, backup = std::move(backup), passphrase] {
        try {
          *content = openBackup(backup, passphrase);
        } catch (const HttpError& e) {
          *refusal = e;
        }
      },
      [this, content, refusal, user = r.caller->username] {
        if (*refusal) throw **refusal;
        if (content->is_null()) throw std::runtime_error("the backup could not be opened");
        agent_.importState((*content)["state"]);
        agent_.log("backup: restored by " + user + "; the agent restarts");
        agent_.simulateRestart();
        return Response::json({{"status", "restoring"}});
      },
      std::move(reply));
}

void BackupService::factoryReset(const Request& r, Reply reply) {
  std::string password = requireText(requireBody(r), "password");
  auto adminRecord = std::make_shared<std::string>();
  const std::string adminPassword = agent_.options().adminPassword;
  const int iterations = agent_.options().passwordIterations;
  agent_.auth().confirmPassword(
      r, password,
      [adminRecord, adminPassword, iterations] {
        *adminRecord = hashPassword(adminPassword, iterations);
      },
      [this, adminRecord, user = r.caller->username](bool matched) {
        if (!matched) throw HttpError{403, "The password is wrong."};
        agent_.factoryReset(*adminRecord);
        agent_.log("factory reset by " + user + "; the agent restarts");
        agent_.simulateRestart();
        return Response::json({{"status", "resetting"}});
      },
      std::move(reply));
}

}  // namespace velmora::agent
