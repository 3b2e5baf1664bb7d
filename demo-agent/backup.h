#pragma once
// Backups of the whole appliance state, encrypted under a passphrase, and restore and
// factory reset.
//
// A backup is Base64 text of: the magic "VLMBAK01", the scrypt parameters (log2 N, r, p:
// one byte each), a 16-byte salt and a 12-byte nonce, then the AES-256-GCM sealed JSON
// state with its 16-byte tag. The header is authenticated with the state, so a changed
// byte anywhere, or a wrong passphrase, makes the restore refuse the backup.

#include <optional>
#include <string>

#include "crypto.h"
#include "http.h"

namespace velmora::agent {

class Agent;
class Router;

inline constexpr std::size_t kMinPassphraseLength = 8;

// Seals `content` under `passphrase`.
std::string sealBackup(const Json& content, const std::string& passphrase, const ScryptParams& kdf);
// The content of a backup; throws HttpError 400 with a text for the user when the text is
// not a backup, or the passphrase is wrong, or the backup was changed.
Json openBackup(const std::string& backupB64, const std::string& passphrase);

class BackupService {
 public:
  explicit BackupService(Agent& agent) : agent_(agent) {}
  void registerRoutes(Router& router);

 private:
  Response create(const Request& r);
  Response restore(const Request& r);
  Response factoryReset(const Request& r);

  Agent& agent_;
};

}  // namespace velmora::agent
