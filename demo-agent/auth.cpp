#include "auth.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "agent.h"
#include "crypto.h"
#include "router.h"
#include "state_files.h"

namespace velmora::agent {

namespace {
constexpr std::size_t kMaxPasswordBytes = 1024;

// Length in characters of UTF-8 text (continuation bytes are not counted).
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void checkNewPassword(const std::string& password) {
  if (characters(password) < static_cast<std::size_t>(kMinPasswordLength)) {
    throw HttpError{400, "The password must have at least 8 characters."};
  }
  if (password.size() > kMaxPasswordBytes) throw HttpError{400, "The password is too long."};
}

void checkUsername(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
  if (!ok) {
    throw HttpError{400, "A user name has 1 to 32 letters, digits, dots, dashes or underscores."};
  }
}

void checkRole(const std::string& role) {
  if (role != "admin" && role != "viewer") {
    throw HttpError{400, "The role must be \"admin\" or \"viewer\"."};
  }
}
}  // namespace

AuthService::AuthService(const StateFiles& files, Clock& clock, int iterations,
                         const std::string& adminPassword, Offload offload)
    : files_(files), clock_(clock), iterations_(iterations), offload_(std::move(offload)) {
  if (auto stored = files_.readJson("users.json")) {
    try {
      users_ = parseUsers(*stored);
    } catch (const HttpError& e) {
      throw std::runtime_error("the state file " + files_.path("users.json").string() +
                               " is damaged: " + e.message);
    }
  } else {
    resetToFactory(adminPassword);
  }
  if (auto stored = files_.readJson("sessions.json")) {
    for (const auto& s : stored->value("sessions", Json::array())) {
      auto created = parseIsoTime(s.value("created_at", ""));
      auto expires = parseIsoTime(s.value("expires_at", ""));
      std::string hash = s.value("token_sha256", "");
      if (!created || !expires || hash.size() != 64) continue;
      sessions_[hash] =
          Session{s.value("user_id", ""), *created, *expires, s.value("remember", false)};
    }
    pruneSessions();
  }
}

void AuthService::registerRoutes(Router& router) {
  router.addAsync("POST", "/api/v1/auth/login", Access::open,
                  [this](const Request& r, Reply reply) { login(r, std::move(reply)); });
  router.add("POST", "/api/v1/auth/logout", Access::session,
             [this](const Request& r) { return logout(r); });
  router.add("GET", "/api/v1/auth/users", Access::admin,
             [this](const Request& r) { return listUsers(r); });
  router.add("POST", "/api/v1/auth/users/create", Access::admin,
             [this](const Request& r) { return createUser(r); });
  router.add("POST", "/api/v1/auth/users/delete", Access::admin,
             [this](const Request& r) { return deleteUser(r); });
  router.add("POST", "/api/v1/auth/users/reset-password", Access::admin,
             [this](const Request& r) { return resetPassword(r); });
  router.add("POST", "/api/v1/auth/change-password", Access::session,
             [this](const Request& r) { return changePassword(r); });
}

std::optional<Caller> AuthService::authenticate(const std::string& token) {
  std::string hash = sha256Hex(token);
  auto it = sessions_.find(hash);
  if (it == sessions_.end()) return std::nullopt;
  if (it->second.expiresAt <= clock_.now()) {
    sessions_.erase(it);
    return std::nullopt;
  }
  const User* user = findUser(it->second.userId);
  if (!user) return std::nullopt;
  return Caller{user->id, user->username, user->role, hash};
}

bool AuthService::checkPassword(const std::string& userId, const std::string& password) const {
  const User* user = findUser(userId);
  return user && verifyPassword(password, user->passwordRecord);
}

void AuthService::login(const Request& r, Reply reply) {
  Json body = requireBody(r);
  std::string username = requireText(body, "username");
  std::string password = requireText(body, "password");
  bool remember = optionalFlag(body, "remember", false);
  // No account has such a name; refused before anything of it is kept.
  if (username.size() > kMaxLoginNameBytes) throw HttpError{400, "The user name is too long."};
  TimePoint now = clock_.now();
  FailureKey key{username, r.remoteAddress};

  auto tooMany = [&](TimePoint until) {
    auto wait = std::chrono::ceil<std::chrono::seconds>(until - now);
    reply(Response::text(429, "Too many failed logins; try again in " +
                                  std::to_string(std::max<long long>(wait.count(), 1)) +
                                  " seconds."));
  };
  if (auto until = lockedUntil(key, now)) return tooMany(*until);
  if (!countFailure(key, now)) return tooMany(now + kLoginLockTime);

  const User* user = findByName(username);
  std::string userId = user ? user->id : "";
  std::string record = user ? user->passwordRecord : "";
  auto ok = std::make_shared<bool>(false);
  const int iterations = iterations_;
  std::weak_ptr<bool> alive = alive_;
  offload_(
      [ok, password = std::move(password), record, iterations] {
        if (!record.empty()) {
          *ok = verifyPassword(password, record);
          return;
        }
        // Spend the same time as for a real account, so timing does not reveal user names.
        static const std::string dummy = hashPassword("not a password", iterations);
        verifyPassword(password, dummy);
      },
      [this, alive, ok, username, address = r.remoteAddress, userId, record, remember, reply] {
        if (alive.expired()) return;  // the agent has gone meanwhile
        finishLogin(username, address, userId, record, remember, *ok, reply);
      });
}

void AuthService::finishLogin(const std::string& username, const std::string& address,
                              const std::string& userId, const std::string& record, bool remember,
                              bool passwordOk, const Reply& reply) {
  // The account may have changed while its password was checked.
  const User* user = findUser(userId);
  if (!passwordOk || !user || user->passwordRecord != record) {
    reply(Response::text(401, "Wrong user name or password."));
    return;
  }
  // The failure counted in advance was none.
  failures_.erase(FailureKey{username, address});
  auto perAddress = addressFailures_.find(address);
  if (perAddress != addressFailures_.end() && perAddress->second.count > 0) {
    --perAddress->second.count;
  }

  TimePoint now = clock_.now();
  std::string token = toHex(randomBytes(32));
  Session session{user->id, now, now + (remember ? kRememberedSessionLifetime : kSessionLifetime),
                  remember};
  sessions_[sha256Hex(token)] = session;
  pruneSessions();
  saveSessions();
  reply(Response::json({{"token", token},
                        {"role", user->role},
                        {"user", user->username},
                        {"expires_at", isoTime(session.expiresAt)}}));
}

std::optional<TimePoint> AuthService::lockedUntil(const FailureKey& key, TimePoint now) const {
  TimePoint until{};
  auto named = failures_.find(key);
  if (named != failures_.end()) until = std::max(until, named->second.lockedUntil);
  auto perAddress = addressFailures_.find(key.second);
  if (perAddress != addressFailures_.end()) {
    until = std::max(until, perAddress->second.lockedUntil);
  }
  if (until > now) return until;
  return std::nullopt;
}

bool AuthService::countFailure(const FailureKey& key, TimePoint now) {
  const bool known = failures_.count(key) && addressFailures_.count(key.second);
  if (!known && failures_.size() + addressFailures_.size() + 2 > kMaxTrackedFailures &&
      !makeRoom(now)) {
    return false;
  }
  auto count = [&](Failures& f, int limit) {
    f.last = now;
    if (++f.count >= limit) {
      f.count = 0;
      f.lockedUntil = now + kLoginLockTime;
    }
  };
  count(failures_[key], kLoginAttemptsBeforeLock);
  count(addressFailures_[key.second], kLoginAttemptsPerAddress);
  return true;
}

// Drops the counters without an active lock, the oldest first, down to three quarters of
// the table; an active lock is never dropped. False when nothing could be dropped.
bool AuthService::makeRoom(TimePoint now) {
  std::vector<std::pair<TimePoint, std::function<void()>>> candidates;
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->second.lockedUntil <= now) {
      candidates.emplace_back(it->second.last, [this, it] { failures_.erase(it); });
    }
  }
  for (auto it = addressFailures_.begin(); it != addressFailures_.end(); ++it) {
    if (it->second.lockedUntil <= now) {
      candidates.emplace_back(it->second.last, [this, it] { addressFailures_.erase(it); });
    }
  }
  if (candidates.empty()) return false;
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t target = kMaxTrackedFailures * 3 / 4;
  std::size_t size = failures_.size() + addressFailures_.size();
  for (auto& [last, erase] : candidates) {
    if (size <= target) break;
    erase();
    --size;
  }
  return size + 2 <= kMaxTrackedFailures;
}

Response AuthService::logout(const Request& r) {
  sessions_.erase(r.caller->tokenHash);
  saveSessions();
  return Response::json({{"status", "logged_out"}});
}

Response AuthService::listUsers(const Request&) const {
  Json list = Json::array();
  for (const User& u : users_) {
    list.push_back(
        {{"id", u.id}, {"username", u.username}, {"role", u.role}, {"created_at", u.createdAt}});
  }
  return Response::json(list);
}

Response AuthService::createUser(const Request& r) {
  Json body = requireBody(r);
  std::string username = requireText(body, "username");
  std::string password = requireText(body, "password");
  std::string role = requireText(body, "role");
  checkUsername(username);
  checkNewPassword(password);
  checkRole(role);
  if (findByName(username)) throw HttpError{409, "A user with that name already exists."};
  std::vector<User> users = users_;
  users.push_back(User{"u_" + toHex(randomBytes(8)), username, role, newPasswordRecord(password),
                       isoTime(clock_.now())});
  saveUsers(users);
  return Response::json({{"status", "created"}, {"id", users_.back().id}});
}

Response AuthService::deleteUser(const Request& r) {
  std::string id = requireText(requireBody(r), "id");
  if (!findUser(id)) throw HttpError{404, "No such user."};
  // The caller is an administrator and stays, so an administrator always remains.
  if (id == r.caller->userId) throw HttpError{409, "You cannot delete your own account."};
  std::vector<User> users;
  std::copy_if(users_.begin(), users_.end(), std::back_inserter(users),
               [&](const User& u) { return u.id != id; });
  saveUsers(users);
  revokeSessionsOf(id);
  return Response::json({{"status", "deleted"}});
}

Response AuthService::resetPassword(const Request& r) {
  Json body = requireBody(r);
  std::string id = requireText(body, "id");
  std::string password = requireText(body, "new_password");
  if (!findUser(id)) throw HttpError{404, "No such user."};
  checkNewPassword(password);
  std::vector<User> users = users_;
  for (User& u : users) {
    if (u.id == id) u.passwordRecord = newPasswordRecord(password);
  }
  saveUsers(users);
  // The user's sessions end; an administrator resetting their own keeps this one.
  revokeSessionsOf(id, r.caller->tokenHash);
  return Response::json({{"status", "password_reset"}});
}

Response AuthService::changePassword(const Request& r) {
  Json body = requireBody(r);
  std::string current = requireText(body, "current_password");
  std::string password = requireText(body, "new_password");
  if (!checkPassword(r.caller->userId, current)) {
    throw HttpError{403, "The current password is wrong."};
  }
  checkNewPassword(password);
  std::vector<User> users = users_;
  for (User& u : users) {
    if (u.id == r.caller->userId) u.passwordRecord = newPasswordRecord(password);
  }
  saveUsers(users);
  revokeSessionsOf(r.caller->userId, r.caller->tokenHash);
  return Response::json({{"status", "password_changed"}});
}

Json AuthService::exportUsers() const {
  return usersToJson(users_);
}

Json AuthService::usersToJson(const std::vector<User>& users) {
  Json list = Json::array();
  for (const User& u : users) {
    list.push_back({{"id", u.id},
                    {"username", u.username},
                    {"role", u.role},
                    {"password_hash", u.passwordRecord},
                    {"created_at", u.createdAt}});
  }
  return {{"users", list}};
}

void AuthService::importUsers(const Json& users) {
  std::vector<User> parsed = parseUsers(users);
  saveUsers(parsed);
  revokeAllSessions();
}

void AuthService::resetToFactory(const std::string& adminPassword) {
  saveUsers({User{"u_" + toHex(randomBytes(8)), kFactoryAdminName, "admin",
                  newPasswordRecord(adminPassword), isoTime(clock_.now())}});
  failures_.clear();
  addressFailures_.clear();
  revokeAllSessions();
}

void AuthService::revokeAllSessions() {
  sessions_.clear();
  saveSessions();
}

std::vector<AuthService::User> AuthService::parseUsers(const Json& value) {
  const HttpError damaged{400, "The user list is damaged."};
  if (!value.is_object() || !value.contains("users") || !value["users"].is_array()) {
    throw damaged;
  }
  std::vector<User> users;
  std::set<std::string> ids, names;
  bool admin = false;
  for (const auto& u : value["users"]) {
    if (!u.is_object()) throw damaged;
    User user{requireText(u, "id"), requireText(u, "username"), requireText(u, "role"),
              requireText(u, "password_hash"), optionalText(u, "created_at")};
    checkRole(user.role);
    if (user.id.empty() || passwordRecordIterations(user.passwordRecord) == 0 ||
        !ids.insert(user.id).second || !names.insert(user.username).second) {
      throw damaged;
    }
    admin = admin || user.role == "admin";
    users.push_back(std::move(user));
  }
  if (!admin) throw HttpError{400, "The user list has no administrator."};
  return users;
}

const AuthService::User* AuthService::findUser(const std::string& id) const {
  for (const User& u : users_) {
    if (u.id == id) return &u;
  }
  return nullptr;
}

const AuthService::User* AuthService::findByName(const std::string& username) const {
  for (const User& u : users_) {
    if (u.username == username) return &u;
  }
  return nullptr;
}

std::string AuthService::newPasswordRecord(const std::string& password) const {
  return hashPassword(password, iterations_);
}

void AuthService::revokeSessionsOf(const std::string& userId, const std::string& keepTokenHash) {
  std::erase_if(sessions_, [&](const auto& entry) {
    return entry.second.userId == userId && entry.first != keepTokenHash;
  });
  saveSessions();
}

void AuthService::pruneSessions() {
  TimePoint now = clock_.now();
  std::erase_if(sessions_, [&](const auto& entry) {
    return entry.second.expiresAt <= now || !findUser(entry.second.userId);
  });
}

void AuthService::saveUsers(const std::vector<User>& users) {
  files_.writeJson("users.json", usersToJson(users));
  users_ = users;
}

void AuthService::saveSessions() {
  Json list = Json::array();
  for (const auto& [hash, s] : sessions_) {
    list.push_back({{"token_sha256", hash},
                    {"user_id", s.userId},
                    {"created_at", isoTime(s.createdAt)},
                    {"expires_at", isoTime(s.expiresAt)},
                    {"remember", s.remember}});
  }
  files_.writeJson("sessions.json", {{"sessions", list}});
}

}  // namespace velmora::agent
