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

Response withRetryAfter(Response r, long long seconds) {
  r.headers["Retry-After"] = std::to_string(std::max<long long>(seconds, 1));
  return r;
}

Response busy() {
  return withRetryAfter(
      Response::text(503, "The agent is busy checking passwords; try again in a moment."), 1);
}

Response tooMany(TimePoint until, TimePoint now) {
  const long long wait =
      std::max<long long>(std::chrono::ceil<std::chrono::seconds>(until - now).count(), 1);
  return withRetryAfter(Response::text(429, "Too many failed logins; try again in " +
                                                std::to_string(wait) + " seconds."),
                        wait);
}

// `make`'s response; a refusal or a failure it throws, as the router would answer it.
Response answerOf(const std::function<Response()>& make) {
  try {
    return make();
  } catch (const HttpError& e) {
    return Response::text(e.status, e.message);
  } catch (const std::exception& e) {
    return Response::text(500, std::string("Internal error: ") + e.what());
  }
}
}  // namespace

AuthService::AuthService(const StateFiles& files, Clock& clock, int iterations,
                         const std::string& adminPassword, Offload offload, LoginLimits limits)
    : files_(files),
      clock_(clock),
      iterations_(iterations),
      offload_(std::move(offload)),
      guard_(limits) {
  if (auto stored = files_.readJson("users.json")) {
    try {
      users_ = parseUsers(*stored);
    } catch (const HttpError& e) {
      throw std::runtime_error("the state file " + files_.path("users.json").string() +
                               " is damaged: " + e.message);
    }
  } else {
    resetToFactory(newPasswordRecord(adminPassword));
  }
  if (auto stored = files_.readJson("sessions.json")) {
    for (const auto& s : stored->value("sessions", Json::array())) {
      auto created = parseIsoTime(s.value("created_at", ""));
      auto expires = parseIsoTime(s.value("expires_at", ""));
      std::string hash = s.value("token_sha256", "");
      if (!created || !expires || hash.size() != 64) continue;
      sessions_[hash] = Session{s.value("user_id", ""), *created, *expires,
                                s.value("remember", false), s.value("address", "")};
    }
    pruneSessions(sessions_);
    // Where users hold sessions is where they log in from: the guard need not pace them
    // there after a restart either.
    for (const auto& [hash, session] : sessions_) {
      if (const User* user = findUser(session.userId)) {
        guard_.succeeded(user->username, session.address, LoginTurn{});
      }
    }
  }
}

AuthService::~AuthService() {
  for (Clock::TimerId id : timers_)
    clock_.cancel(id);
}

void AuthService::registerRoutes(Router& router) {
  router.addAsync("POST", "/api/v1/auth/login", Access::open,
                  [this](const Request& r, Reply reply) { login(r, std::move(reply)); });
  router.add("POST", "/api/v1/auth/logout", Access::session,
             [this](const Request& r) { return logout(r); });
  router.add("GET", "/api/v1/auth/users", Access::admin,
             [this](const Request& r) { return listUsers(r); });
  router.addAsync("POST", "/api/v1/auth/users/create", Access::admin,
                  [this](const Request& r, Reply reply) { createUser(r, std::move(reply)); });
  router.add("POST", "/api/v1/auth/users/delete", Access::admin,
             [this](const Request& r) { return deleteUser(r); });
  router.addAsync("POST", "/api/v1/auth/users/reset-password", Access::admin,
                  [this](const Request& r, Reply reply) { resetPassword(r, std::move(reply)); });
  router.addAsync("POST", "/api/v1/auth/change-password", Access::session,
                  [this](const Request& r, Reply reply) { changePassword(r, std::move(reply)); });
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
  checkGuarded(
      username, r.remoteAddress, std::move(password), nullptr,
      [this, username, remember, address = r.remoteAddress](bool matched) {
        if (!matched) return Response::text(401, "Wrong user name or password.");
        return newSession(*findByName(username), remember, address);
      },
      std::move(reply));
}

Response AuthService::newSession(const User& user, bool remember, const std::string& address) {
  TimePoint now = clock_.now();
  std::string token = toHex(randomBytes(32));
  Session session{user.id, now, now + (remember ? kRememberedSessionLifetime : kSessionLifetime),
                  remember, address};
  Sessions next = sessions_;
  next[sha256Hex(token)] = session;
  pruneSessions(next);
  try {
    saveSessions(std::move(next));
  } catch (const std::runtime_error& e) {
    throw HttpError{500, std::string("The session cannot be saved: ") + e.what()};
  }
  return Response::json({{"token", token},
                         {"role", user.role},
                         {"user", user.username},
                         {"expires_at", isoTime(session.expiresAt)}});
}

void AuthService::confirmPassword(const Request& r, const std::string& password,
                                  AfterMatch afterMatch, Answer answer, Reply reply) {
  checkGuarded(r.caller->username, r.remoteAddress, password, std::move(afterMatch),
               std::move(answer), std::move(reply));
}

void AuthService::checkGuarded(const std::string& name, const std::string& address,
                               std::string password, AfterMatch afterMatch, Answer answer,
                               Reply reply) {
  const TimePoint now = clock_.now();
  const LoginTurn turn = guard_.admit(name, address, now);
  if (turn.kind == LoginTurn::Kind::refused) {
    reply(tooMany(turn.at, now));
    return;
  }
  auto check = [this, alive = std::weak_ptr<bool>(alive_), name, address,
                password = std::move(password), afterMatch = std::move(afterMatch),
                answer = std::move(answer), reply, turn] {
    if (alive.expired()) return;  // the agent has gone meanwhile
    // The account as it is when the check starts; a change meanwhile fails it.
    const User* user = findByName(name);
    const std::string userId = user ? user->id : "";
    const std::string record = user ? user->passwordRecord : "";
    auto ok = std::make_shared<bool>(false);
    const int iterations = iterations_;
    const bool accepted = offload_(
        [ok, password, record, iterations, afterMatch] {
          if (record.empty()) {
            // As long as for a real account, so that timing does not reveal user names.
            static const std::string dummy = hashPassword("not a password", iterations);
            verifyPassword(password, dummy);
            return;
          }
          *ok = verifyPassword(password, record);
          if (*ok && afterMatch) afterMatch();
        },
        [this, alive, ok, name, address, userId, record, answer, reply, turn] {
          if (alive.expired()) return;
          const User* user = findUser(userId);
          const bool matched = *ok && user && user->passwordRecord == record;
          if (matched) guard_.succeeded(name, address, turn);
          reply(answerOf([&] { return answer(matched); }));
        });
    if (!accepted) {
      guard_.withdrawn(name, address, turn);
      reply(busy());
    }
  };
  if (turn.kind == LoginTurn::Kind::now) {
    check();
    return;
  }
  // Its turn comes later: the answer waits for it.
  auto id = std::make_shared<Clock::TimerId>(0);
  *id = clock_.startOnce(std::chrono::ceil<Millis>(turn.at - now), [this, id, check] {
    timers_.erase(*id);
    check();
  });
  timers_.insert(*id);
}

void AuthService::hashThen(std::string password,
                           std::function<Response(const std::string& record)> answer, Reply reply) {
  auto record = std::make_shared<std::string>();
  const int iterations = iterations_;
  const bool accepted = offload_([record, password = std::move(password),
                                  iterations] { *record = hashPassword(password, iterations); },
                                 [alive = std::weak_ptr<bool>(alive_), record, answer, reply] {
                                   if (alive.expired()) return;
                                   reply(answerOf([&] {
                                     if (record->empty())
                                       throw std::runtime_error("the password could not be hashed");
                                     return answer(*record);
                                   }));
                                 });
  if (!accepted) reply(busy());
}

Response AuthService::logout(const Request& r) {
  Sessions next = sessions_;
  next.erase(r.caller->tokenHash);
  try {
    saveSessions(std::move(next));
  } catch (const std::runtime_error& e) {
    throw HttpError{500, std::string("The logout cannot be saved; the session stays: ") + e.what()};
  }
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

void AuthService::createUser(const Request& r, Reply reply) {
  Json body = requireBody(r);
  std::string username = requireText(body, "username");
  std::string password = requireText(body, "password");
  std::string role = requireText(body, "role");
  checkUsername(username);
  checkNewPassword(password);
  checkRole(role);
  const HttpError taken{409, "A user with that name already exists."};
  if (findByName(username)) throw taken;
  hashThen(
      std::move(password),
      [this, username, role, taken](const std::string& record) {
        if (findByName(username)) throw taken;  // made meanwhile
        std::vector<User> users = users_;
        users.push_back(
            User{"u_" + toHex(randomBytes(8)), username, role, record, isoTime(clock_.now())});
        saveUsers(users);
        return Response::json({{"status", "created"}, {"id", users_.back().id}});
      },
      std::move(reply));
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

void AuthService::resetPassword(const Request& r, Reply reply) {
  Json body = requireBody(r);
  std::string id = requireText(body, "id");
  std::string password = requireText(body, "new_password");
  const HttpError unknown{404, "No such user."};
  if (!findUser(id)) throw unknown;
  checkNewPassword(password);
  hashThen(
      std::move(password),
      [this, id, keep = r.caller->tokenHash, unknown](const std::string& record) {
        if (!findUser(id)) throw unknown;  // deleted meanwhile
        std::vector<User> users = users_;
        for (User& u : users) {
          if (u.id == id) u.passwordRecord = record;
        }
        // The user's sessions end first (an administrator resetting their own keeps this
        // one), so that a failure leaves no session of the old password.
        revokeSessionsOf(id, keep);
        saveUsers(users);
        return Response::json({{"status", "password_reset"}});
      },
      std::move(reply));
}

void AuthService::changePassword(const Request& r, Reply reply) {
  Json body = requireBody(r);
  std::string current = requireText(body, "current_password");
  std::string password = requireText(body, "new_password");
  checkNewPassword(password);
  auto record = std::make_shared<std::string>();
  const int iterations = iterations_;
  confirmPassword(
      r, current, [record, password, iterations] { *record = hashPassword(password, iterations); },
      [this, caller = *r.caller, record](bool matched) {
        if (!matched) throw HttpError{403, "The current password is wrong."};
        std::vector<User> users = users_;
        for (User& u : users) {
          if (u.id == caller.userId) u.passwordRecord = *record;
        }
        revokeSessionsOf(caller.userId, caller.tokenHash);
        saveUsers(users);
        return Response::json({{"status", "password_changed"}});
      },
      std::move(reply));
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

void AuthService::resetToFactory(const std::string& passwordRecord) {
  saveUsers({User{"u_" + toHex(randomBytes(8)), kFactoryAdminName, "admin", passwordRecord,
                  isoTime(clock_.now())}});
  guard_.clear();
  revokeAllSessions();
}

void AuthService::revokeAllSessions() {
  saveSessions({});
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
  Sessions next = sessions_;
  std::erase_if(next, [&](const auto& entry) {
    return entry.second.userId == userId && entry.first != keepTokenHash;
  });
  saveSessions(std::move(next));
}

void AuthService::pruneSessions(Sessions& sessions) const {
  TimePoint now = clock_.now();
  std::erase_if(sessions, [&](const auto& entry) {
    return entry.second.expiresAt <= now || !findUser(entry.second.userId);
  });
}

void AuthService::saveUsers(const std::vector<User>& users) {
  files_.writeJson("users.json", usersToJson(users));
  users_ = users;
}

void AuthService::saveSessions(Sessions next) {
  Json list = Json::array();
  for (const auto& [hash, s] : next) {
    list.push_back({{"token_sha256", hash},
                    {"user_id", s.userId},
                    {"created_at", isoTime(s.createdAt)},
                    {"expires_at", isoTime(s.expiresAt)},
                    {"remember", s.remember},
                    {"address", s.address}});
  }
  files_.writeJson("sessions.json", {{"sessions", list}});
  sessions_ = std::move(next);
}

}  // namespace velmora::agent
