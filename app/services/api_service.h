#pragma once
// The client of the firewall agent's JSON API over HTTPS ("/api/v1/...").
//
// One ApiService per process, owned by the session state. Every operation is one HTTP
// request on one shared libsoup session (one connection pool), and follows the same
// rules:
//  - the address is `baseUrl` followed by the path; query values are percent-encoded;
//  - reads are GET, every change, command and action is POST;
//  - headers: "Content-Type: application/json" and, while a token is held,
//    "Authorization: Bearer <token>"; a request with a body says
//    "application/json; charset=utf-8"; a POST without arguments sends no body;
//  - success is status 200 exactly; 401 and 403 are failures like any other status,
//    nothing is retried;
//  - the reply is decoded as JSON and read into the expected shape; another shape fails;
//  - errors never escape: every operation returns its failure result instead —
//    none for a reader of one object, an empty list for a reader of a list, false for a
//    yes/no action, and an error text for an action that reports one (none = done);
//  - no time limit of its own, except logout (5 seconds).
//
// Operations are coroutines (Task): they start when awaited and read `baseUrl` and
// `token` when they build their request. Destroying the awaiting coroutine cancels the
// request; its answer is dropped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/async.h"
#include "app/models/config_model.h"
#include "app/services/http_client_factory_io.h"
#include "app/services/tls_trust_io.h"
#include "app/services/url_query.h"
#include "app/timer_source.h"

typedef struct _GCancellable GCancellable;
typedef struct _SoupMessage SoupMessage;

namespace velmora {

class Preferences;

class ApiService {
 public:
  static constexpr const char* kDefaultBaseUrl = "https://localhost:8443";
  static constexpr Millis kLogoutLimit{5000};

  // `preferences` keeps the certificate pins; both must outlive the service.
  explicit ApiService(Preferences& preferences, TimerSource& timers = TimerSource::system());
  ~ApiService();
  ApiService(const ApiService&) = delete;
  ApiService& operator=(const ApiService&) = delete;

  // Scheme, host and port of the agent, without a trailing "/".
  std::string baseUrl = kDefaultBaseUrl;
  // The open session: bearer token, and the role and user name the agent gave with it.
  std::optional<std::string> token;
  std::optional<std::string> role;
  std::optional<std::string> user;
  // Certificates the user trusts, by address key; read by the client's pinning hook.
  PinMap trustedFingerprints;

  // Normalises and stores the agent's address and drops the token.
  void setBaseUrl(const std::string& address);

  // --- Authentication --------------------------------------------------------------
  // True once the agent accepted and its reply was read into token, role and user;
  // on failure all three keep their values. Never sends the Authorization header.
  Task<bool> login(std::string username, std::string password, bool remember);
  // Ends the session on the agent, while a token is held. Waits at most 5 seconds; the
  // outcome is ignored and nothing is changed here.
  Task<void> logout();

  // --- Status and configuration ------------------------------------------------------
  // The agent's status object unchanged, or none. `timeLimit`: give up (none) after it.
  Task<std::optional<nlohmann::json>> getSystemStatus(std::optional<Millis> timeLimit = {});
  Task<std::optional<ConfigModel>> getRunningConfig();
  Task<std::optional<ConfigModel>> getCandidateConfig();
  Task<bool> setCandidateConfig(ConfigModel document);
  // None when applied; else the agent's reply body, or a fixed text.
  Task<std::optional<std::string>> applyConfig();
  Task<bool> confirmConfig();
  Task<bool> rollbackConfig();

  // --- Certificate trust -------------------------------------------------------------
  // Reads the agent's certificate at `baseUrl` and compares it with the stored pin
  // (see tls_trust_io.h).
  Task<TlsCheckResult> checkServerCertificate();
  // Trusts the fingerprint for the current address: pins it in `trustedFingerprints` and
  // stores it. Does nothing unless `baseUrl` begins with "https://".
  void trustFingerprint(const std::string& fingerprint);

  // Replaces the system's trust store for every TLS decision (tests). Call before the
  // first request.
  void useTrustDatabase(GTlsDatabase* database);

 private:
  friend class ApiServiceTestAccess;  // tests drive the request mechanism directly

  // --- The request mechanism, shared by every operation ---------------------------------
  enum class Headers {
    standard,         // content type, and the bearer token while one is held
    contentTypeOnly,  // login: an old token is never sent
    none,             // no headers at all
  };

  struct Request {
    const char* method = "GET";
    std::string path;  // begins with "/api/v1/"
    Query query;       // percent-encoded when sent
    // No body at all, a JSON value serialised when sent, or a ready JSON text.
    std::variant<std::monostate, nlohmann::ordered_json, std::string> body;
    Headers headers = Headers::standard;
    std::optional<Millis> timeLimit;  // none: the transport's own defaults

    static Request get(std::string path, Query query = {}) {
      Request r;
      r.path = std::move(path);
      r.query = std::move(query);
      return r;
    }
    static Request post(std::string path) {
      Request r;
      r.method = "POST";
      r.path = std::move(path);
      return r;
    }
    static Request post(std::string path, nlohmann::ordered_json body) {
      Request r = post(std::move(path));
      r.body = std::move(body);
      return r;
    }
    // A body that is already JSON text (a document written by its own writer).
    static Request postText(std::string path, std::string jsonText) {
      Request r = post(std::move(path));
      r.body = std::move(jsonText);
      return r;
    }
  };

  // What one exchange gave: a status with its body, or an error before any answer.
  struct Reply {
    int status = 0;  // 0: no answer
    std::string body;
    std::string error;  // why there was no answer (status 0)
    bool ok() const { return status == 200; }
  };

  // The texts of an action that reports an error text.
  struct ActionTexts {
    // For a failure status with an empty body.
    std::function<std::string(int status)> fallback;
    // Put before an error's text.
    std::string errorPrefix = "Fel: ";
  };

  // Sends one request; never throws.
  Task<Reply> exchange(Request request);
  static void send(SoupSession* session, std::shared_ptr<SoupMessage> message,
                   GCancellable* cancellable, Resolver<Reply> resolve);
  // The reply decoded as JSON after status 200, else none.
  Task<std::optional<nlohmann::json>> fetchJson(Request request);
  // The reply read by `read` (which may throw: the result is then none).
  template <class T>
  Task<std::optional<T>> fetchRecord(Request request,
                                     std::function<std::optional<T>(const nlohmann::json&)> read);
  // A reply that must be a JSON array, each element read by `read`; one element that
  // cannot be read fails the whole list (empty).
  template <class T>
  Task<std::vector<T>> fetchList(Request request,
                                 std::function<std::optional<T>(const nlohmann::json&)> read);
  // Yes/no action: true on status 200.
  Task<bool> postFlag(Request request);
  // Action with error text: none on status 200, else the body or the fallback.
  Task<std::optional<std::string>> postAction(Request request, ActionTexts texts);

  HttpClient& client();
  Task<std::optional<ConfigModel>> fetchConfig(std::string path);

  Preferences& preferences_;
  TimerSource& timers_;
  GTlsDatabase* trustDatabase_ = nullptr;
  std::unique_ptr<HttpClient> client_;  // made at the first request
};

template <class T>
Task<std::optional<T>> ApiService::fetchRecord(
    Request request, std::function<std::optional<T>(const nlohmann::json&)> read) {
  std::optional<nlohmann::json> json = co_await fetchJson(std::move(request));
  if (!json) co_return std::nullopt;
  try {
    co_return read(*json);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

template <class T>
Task<std::vector<T>> ApiService::fetchList(
    Request request, std::function<std::optional<T>(const nlohmann::json&)> read) {
  std::optional<nlohmann::json> json = co_await fetchJson(std::move(request));
  std::vector<T> out;
  if (!json || !json->is_array()) co_return out;
  try {
    for (const auto& element : *json) {
      std::optional<T> item = read(element);
      if (!item) co_return std::vector<T>{};
      out.push_back(std::move(*item));
    }
  } catch (const std::exception&) {
    co_return std::vector<T>{};
  }
  co_return out;
}

}  // namespace velmora
