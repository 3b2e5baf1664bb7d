#pragma once
// User accounts and sessions. Passwords are kept only as salted PBKDF2 records; a session
// is a 256-bit random bearer token of which only the SHA-256 is kept. A session lasts one
// day, or 30 days with "remember"; logout revokes it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Router;
class StateFiles;

inline constexpr auto kSessionLifetime = std::chrono::hours(24);
inline constexpr auto kRememberedSessionLifetime = std::chrono::hours(24 * 30);
inline constexpr int kMinPasswordLength = 8;
inline constexpr int kLoginAttemptsBeforeLock = 5;
inline constexpr auto kLoginLockTime = std::chrono::seconds(60);

class AuthService {
 public:
  // Loads "users.json" and "sessions.json"; without users, creates the factory
  // administrator "master" with `adminPassword`.
  AuthService(const StateFiles& files, Clock& clock, int iterations,
              const std::string& adminPassword);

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
  };

  Response login(const Request& r);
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
  std::map<std::string, Session> sessions_;   // by token hash
  std::map<std::string, Failures> failures_;  // by user name
};

}  // namespace velmora::agent
