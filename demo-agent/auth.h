#pragma once
// User accounts and sessions. Passwords are kept only as salted PBKDF2 records; a session
// is a 256-bit random bearer token of which only the SHA-256 is kept. A session lasts one
// day, or 30 days with "remember"; logout revokes it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "http.h"
#include "router.h"

namespace velmora::agent {

class Router;
class StateFiles;

inline constexpr auto kSessionLifetime = std::chrono::hours(24);
inline constexpr auto kRememberedSessionLifetime = std::chrono::hours(24 * 30);
inline constexpr int kMinPasswordLength = 8;
// Failed logins lock a user name for one client address (kLoginAttemptsBeforeLock), and a
// client address for every name (kLoginAttemptsPerAddress), for kLoginLockTime each.
inline constexpr int kLoginAttemptsBeforeLock = 5;
inline constexpr int kLoginAttemptsPerAddress = 20;
inline constexpr auto kLoginLockTime = std::chrono::seconds(60);
// A login with a longer user name is refused before anything of it is kept.
inline constexpr std::size_t kMaxLoginNameBytes = 128;
// Failure counters kept at most; room is made from counters without an active lock.
inline constexpr std::size_t kMaxTrackedFailures = 10000;

class AuthService {
 public:
  // Loads "users.json" and "sessions.json"; without users, creates the factory
  // administrator "master" with `adminPassword`.
  // Login password checks run through `offload`.
  AuthService(const StateFiles& files, Clock& clock, int iterations,
              const std::string& adminPassword, Offload offload);

  void registerRoutes(Router& router);

  // The caller behind a token, none when it is unknown, revoked or expired.
  std::optional<Caller> authenticate(const std::string& token);
  bool checkPassword(const std::string& userId, const std::string& password) const;

  // Accounts without sessions (backups), and back; importUsers refuses a list that is not
  // one of ours with HttpError 400 and then changes nothing. Both end every session.
  Json exportUsers() const;
  void importUsers(const Json& users);
  // Only "master" with `adminPassword`; every session ends.
  void resetToFactory(const std::string& adminPassword);
  void revokeAllSessions();

  std::size_t sessionCount() const { return sessions_.size(); }

 private:
  struct User {
    std::string id;
    std::string username;
    std::string role;
    std::string passwordRecord;
    std::string createdAt;
  };
  struct Session {
    std::string userId;
    TimePoint createdAt;
    TimePoint expiresAt;
    bool remember = false;
  };
  struct Failures {
    int count = 0;
    TimePoint lockedUntil{};
    TimePoint last{};  // the latest failure
  };
  using FailureKey = std::pair<std::string, std::string>;  // (user name, client address)

  void login(const Request& r, Reply reply);
  void finishLogin(const std::string& username, const std::string& address,
                   const std::string& userId, const std::string& record, bool remember,
                   bool passwordOk, const Reply& reply);
  // Until when the name is locked at this address, or the address for every name.
  std::optional<TimePoint> lockedUntil(const FailureKey& key, TimePoint now) const;
  // Counts a failure before the password is checked, so that logins running at the same
  // time cannot pass the limit; false when no counter can be kept.
  bool countFailure(const FailureKey& key, TimePoint now);
  bool makeRoom(TimePoint now);
  Response logout(const Request& r);
  Response listUsers(const Request& r) const;
  Response createUser(const Request& r);
  Response deleteUser(const Request& r);
  Response resetPassword(const Request& r);
  Response changePassword(const Request& r);

  const User* findUser(const std::string& id) const;
  const User* findByName(const std::string& username) const;
  std::string newPasswordRecord(const std::string& password) const;
  void revokeSessionsOf(const std::string& userId, const std::string& keepTokenHash = "");
  void pruneSessions();
  void saveUsers(const std::vector<User>& users);
  void saveSessions();
  static std::vector<User> parseUsers(const Json& value);
  static Json usersToJson(const std::vector<User>& users);

  const StateFiles& files_;
  Clock& clock_;
  int iterations_;
  std::vector<User> users_;
  std::map<std::string, Session> sessions_;  // by token hash
  Offload offload_;
  std::map<FailureKey, Failures> failures_;
  std::map<std::string, Failures> addressFailures_;  // by client address
  // Tells a password check still running whether this service is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::agent
