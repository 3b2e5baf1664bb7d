#pragma once
// User accounts and sessions. Passwords are kept only as salted PBKDF2 records; a session
// is a 256-bit random bearer token of which only the SHA-256 is kept. A session lasts one
// day, or 30 days with "remember"; logout revokes it.
//
// Every password hash runs through the offload, away from the event loop; a full queue
// answers 503. Every password a client sends to be checked (login, a change of one's own
// password, a factory reset) passes the login guard first (login_guard.h): locked names
// and addresses answer 429, guessing is paced. Sessions change in memory only once the
// state file holds the change: a session that cannot be saved is not given out, and a
// logout that cannot be saved answers 500 and leaves the session as it was.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "http.h"
#include "login_guard.h"
#include "router.h"

namespace velmora::agent {

class Router;
class StateFiles;

inline constexpr auto kSessionLifetime = std::chrono::hours(24);
inline constexpr auto kRememberedSessionLifetime = std::chrono::hours(24 * 30);
inline constexpr int kMinPasswordLength = 8;
// A login with a longer user name is refused before anything of it is kept.
inline constexpr std::size_t kMaxLoginNameBytes = 128;

class AuthService {
 public:
  // Loads "users.json" and "sessions.json"; without users, creates the factory
  // administrator "master" with `adminPassword`. Password hashes run through `offload`.
  AuthService(const StateFiles& files, Clock& clock, int iterations,
              const std::string& adminPassword, Offload offload, LoginLimits limits = {});
  ~AuthService();
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  void registerRoutes(Router& router);

  // The caller behind a token, none when it is unknown, revoked or expired.
  std::optional<Caller> authenticate(const std::string& token);
  // On the calling thread (tests).
  bool checkPassword(const std::string& userId, const std::string& password) const;
  // Work for a worker thread once a password matched (hashing another), and the answer on
  // the loop, given whether it matched.
  using AfterMatch = std::function<void()>;
  using Answer = std::function<Response(bool matched)>;
  // Checks the password of the caller of `r` as a login's is checked (guarded, off the
  // loop), before a grave change; answers `reply` with `answer`'s response, or a refusal.
  void confirmPassword(const Request& r, const std::string& password, AfterMatch afterMatch,
                       Answer answer, Reply reply);

  // Accounts without sessions (backups), and back; importUsers refuses a list that is not
  // one of ours with HttpError 400 and then changes nothing. Both end every session.
  Json exportUsers() const;
  void importUsers(const Json& users);
  // Only "master" with the password of `passwordRecord`; every session ends.
  void resetToFactory(const std::string& passwordRecord);
  void revokeAllSessions();
  std::string newPasswordRecord(const std::string& password) const;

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
    std::string address = {};  // where it logged in from: trusted by the login guard
  };
  using Sessions = std::map<std::string, Session>;  // by token hash

  void login(const Request& r, Reply reply);
  Response newSession(const User& user, bool remember, const std::string& address);
  // Checks `password` of the account `name` for a client at `address`: through the guard,
  // then (perhaps later) on a worker thread; `answer` on the loop gets whether it matched
  // an account that has not changed meanwhile.
  void checkGuarded(const std::string& name, const std::string& address, std::string password,
                    AfterMatch afterMatch, Answer answer, Reply reply);
  // Hashes `password` on a worker thread; `answer` on the loop gets the record.
  void hashThen(std::string password, std::function<Response(const std::string& record)> answer,
                Reply reply);
  Response logout(const Request& r);
  Response listUsers(const Request& r) const;
  void createUser(const Request& r, Reply reply);
  Response deleteUser(const Request& r);
  void resetPassword(const Request& r, Reply reply);
  void changePassword(const Request& r, Reply reply);

  const User* findUser(const std::string& id) const;
  const User* findByName(const std::string& username) const;
  void revokeSessionsOf(const std::string& userId, const std::string& keepTokenHash = "");
  void pruneSessions(Sessions& sessions) const;
  void saveUsers(const std::vector<User>& users);
  // Writes `next` to the state file, then makes it the sessions in force.
  void saveSessions(Sessions next);
  static std::vector<User> parseUsers(const Json& value);
  static Json usersToJson(const std::vector<User>& users);

  const StateFiles& files_;
  Clock& clock_;
  int iterations_;
  std::vector<User> users_;
  Sessions sessions_;
  Offload offload_;
  LoginGuard guard_;
  std::set<Clock::TimerId> timers_;  // checks waiting for their turn
  // Tells a password check still running whether this service is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::agent
