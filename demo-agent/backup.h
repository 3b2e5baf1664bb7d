#pragma once
// Backups of the whole appliance state, encrypted under a passphrase, and restore and
// factory reset.
//
// A backup is Base64 text of: the magic "VLMBAK01", the scrypt parameters (log2 N, r, p:
// one byte each), a 16-byte salt and a 12-byte nonce, then the AES-256-GCM sealed JSON
// state with its 16-byte tag. The header is authenticated with the state, so a changed
// byte anywhere, or a wrong passphrase, makes the restore refuse the backup. The header's
// parameters are read before the key is derived, so a restore takes only parameters in
// the bounds below (at most twice the work and memory of the agent's own, ScryptParams).
// Keys are derived off the event loop (the agent's offload); a full queue answers 503.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crypto.h"
#include "http.h"
#include "router.h"

namespace velmora::agent {

class Agent;
class Router;

inline constexpr std::size_t kMinPassphraseLength = 8;
// The scrypt parameters a backup to restore may ask for.
inline constexpr int kMinBackupLogN = 10;
inline constexpr int kMaxBackupLogN = 16;
inline constexpr std::uint32_t kMaxBackupR = 8;
inline constexpr std::uint32_t kMaxBackupP = 2;

// Seals `content` under `passphrase`.
std::string sealBackup(const Json& content, const std::string& passphrase, const ScryptParams& kdf);
// The content of a backup; throws HttpError 400 with a text for the user when the text is
// not a backup, asks for parameters out of bounds, or the passphrase is wrong, or the
// backup was changed.
Json openBackup(const std::string& backupB64, const std::string& passphrase);
// Throws as openBackup when `backupB64` is not a backup or its parameters are out of
// bounds; derives no key.
void checkBackupHeader(const std::string& backupB64);

class BackupService {
 public:
  explicit BackupService(Agent& agent) : agent_(agent) {}
  void registerRoutes(Router& router);

 private:
  // Runs `work` off the event loop, then answers `reply` with `answer`'s response (or what
  // it throws); 503 when the queue is full.
  void offload(std::function<void()> work, std::function<Response()> answer, Reply reply);
  void create(const Request& r, Reply reply);
  void restore(const Request& r, Reply reply);
  void factoryReset(const Request& r, Reply reply);

  Agent& agent_;
  // Tells work still running whether this service is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::agent
