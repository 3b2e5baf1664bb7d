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
//    yes/no action, an error text for an action that reports one (none = done), and a
//    fixed or error text in place of a command's output;
//  - an answer holds at most 64 MiB; a larger one fails its operation once the limit is
//    passed (it is never held whole);
//  - an operation waits at most a minute for its whole answer (logout 5 seconds); the
//    diagnostics tools and the long transfers (update download, backup, restore) have
//    limits of their own. Past its limit the operation fails like one without an answer;
//  - an answer nested deeper than json_read::kMaxDepth is refused while it is parsed and
//    fails like any answer that is not JSON.
//
// The operations are grouped by family: authentication, status and configuration here
// (api_service.cpp), the editors' calls in api_config_ops.cpp, monitoring in
// api_monitoring.cpp, diagnostics tools in api_tools.cpp, administration in api_admin.cpp.
//
// Operations are coroutines (Task): they start when awaited and read `baseUrl` and
// `token` when they build their request. Destroying the awaiting coroutine cancels the
// request; its answer is dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"
#include "app/core/models/editor_models.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/services/api_results.h"
#include "app/core/services/http_client_factory_io.h"
#include "app/core/services/tls_trust_io.h"
#include "app/core/services/url_query.h"
#include "app/core/base/timer_source.h"

typedef struct _GCancellable GCancellable;
typedef struct _SoupMessage SoupMessage;

namespace velmora {

class Preferences;

class ApiService {
 public:
  static constexpr const char* kDefaultBaseUrl = "https://localhost:8443";
  static constexpr Millis kLogoutLimit{5000};
  // How long an operation waits for its answer to begin, and then for each next piece of
  // it: an answer that keeps arriving, however slowly, is never cut short.
  static constexpr Millis kAnswerLimit{60 * 1000};
  // The diagnostics tools: a full port scan on the appliance runs for minutes.
  static constexpr Millis kToolLimit{15 * 60 * 1000};
  // Long transfers: the update download, a backup and its restore.
  static constexpr Millis kTransferLimit{10 * 60 * 1000};
  // The largest answer read; far above any real document.
  static constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;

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

  // Told of every piece of an answer that the user waits for (the login, the session
  // check and the two documents): the bytes received so far and, when the agent announced
  // it, the answer's length. Called on the main loop; empty to be told nothing.
  std::function<void(const TransferProgress&)> onTransferProgress;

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
  // The same, with the failure: a document that cannot be read names the member.
  Task<Fetched<ConfigModel>> fetchRunningConfig();
  Task<Fetched<ConfigModel>> fetchCandidateConfig();
  Task<bool> setCandidateConfig(ConfigModel document);
  // The same, with the reason of a refusal: none when stored; else the agent's reply body
  // (it names the member it could not read), or a fixed text.
  Task<std::optional<std::string>> storeCandidateConfig(ConfigModel document);
  // None when applied; else the agent's reply body, or a fixed text.
  Task<std::optional<std::string>> applyConfig();
  Task<bool> confirmConfig();
  Task<bool> rollbackConfig();

  // --- Services and interfaces ---------------------------------------------------------
  // The appliance's services with their state; empty on failure.
  Task<std::vector<ServiceStatusModel>> getServicesStatus();
  // Restarts one service by its id. None when done, else an error text.
  Task<std::optional<std::string>> restartService(std::string id);
  // The network cards the appliance sees, as the agent describes them; empty on failure.
  Task<std::vector<nlohmann::json>> discoverInterfaces();
  // Renews the DHCP lease of the interface with this id. None when done, else a text.
  Task<std::optional<std::string>> renewDhcp(std::string id);

  // --- Policies and objects ------------------------------------------------------------
  // Packet and byte counters by rule key; empty on failure.
  Task<HitCounts> getHitCounts();
  // The rules the agent generates for traffic to the firewall itself; empty on failure.
  Task<std::vector<ImplicitRuleModel>> getImplicitRules();
  // Asks the agent to fetch an object's source list now; true when it accepted.
  Task<bool> refreshObjectSource(std::string objectId);

  // --- VPN and DNS -----------------------------------------------------------------------
  // The OpenVPN CA certificate in PEM form; none when there is none yet, or on failure.
  Task<std::optional<std::string>> getOpenVPNCACertPem();
  // Issues an OpenVPN client certificate: "serial", "cert_pem", "ovpn_config" (every value
  // as text); none on failure.
  Task<std::optional<TextMap>> generateOpenVPNClient(std::string name);
  // The running WireGuard server's information ("public_key"); none on failure.
  Task<std::optional<nlohmann::json>> getWireGuardServerInfo();
  // A fresh key pair for one peer: "public_key" and "private_key" (every value as text);
  // none on failure or when either key is missing.
  Task<std::optional<TextMap>> generateWireGuardPeerKeys();
  // Asks the agent to fetch a DNS blocklist now; true when it accepted.
  Task<bool> refreshDNSBlocklist(std::string blocklistId);
  // The domains of one blocklist; empty on failure and for a null answer.
  Task<std::vector<std::string>> getDNSBlocklistDomains(std::string id);

  // --- DHCP ------------------------------------------------------------------------------
  // The active leases; empty on failure.
  Task<std::vector<DhcpLeaseModel>> getDhcpLeases();
  // Releases the lease of this address. None when done, else an error text.
  Task<std::optional<std::string>> deleteDhcpLease(std::string ip);

  // --- IDS -------------------------------------------------------------------------------
  // The engine's rule categories and silenced signatures; none on failure.
  Task<std::optional<IdsRulesModel>> getIdsRules();
  // Sends a rule change ({"silence_sid": 2001}, {"enable_category": "x"}...) as it is.
  // None when the agent took it (200 or 202); else its trimmed answer, "HTTP <status>"
  // for a blank one, or the error's own text.
  Task<std::optional<std::string>> postIdsRuleChange(nlohmann::ordered_json change);

  // --- Monitoring ------------------------------------------------------------------------
  // The firewall log of a time window ("5m", "15m", "1h", "6h", "24h", "7d"); no entries
  // and not truncated on failure.
  Task<FirewallLogResult> getFirewallLog(std::string window);
  // The same, with none on failure, for a view that tells a failure from an empty log.
  Task<std::optional<FirewallLogResult>> fetchFirewallLog(std::string window);
  // IDS alerts from "live" or "history", at most `limit`; `severity` "" for all, "1".."3",
  // or "blocking". Empty on failure.
  Task<std::vector<SecurityEventModel>> getSecurityEvents(std::int64_t limit, std::string severity,
                                                          std::string source);
  // One network-health snapshot; unsupported (404) when this agent does not offer it.
  // The reads behind the views that must tell "could not be loaded" from "there is none":
  // the same requests as the get* operations above, with the failure and its reason.
  Task<Fetched<std::vector<ServiceStatusModel>>> fetchServicesStatus();
  Task<Fetched<std::vector<DhcpLeaseModel>>> fetchDhcpLeases();
  Task<Fetched<IdsRulesModel>> fetchIdsRules();
  Task<Fetched<std::vector<SecurityEventModel>>> fetchSecurityEvents(std::int64_t limit,
                                                                     std::string severity,
                                                                     std::string source);
  Task<Fetched<nlohmann::json>> fetchWireGuardServerInfo();
  // The CA certificate; "" while the appliance has none yet.
  Task<Fetched<std::string>> fetchOpenVPNCACertPem();
  Task<NetworkHealthResult> getNetworkHealth();
  // Byte counters per kernel network device; empty on failure.
  Task<std::vector<nlohmann::json>> fetchBandwidthStats();
  // Traffic per device for a resolution ("1m", "5m", "1h", "1d") with `spark` sparkline
  // samples; `live` asks for current rates only. None on failure.
  Task<std::optional<DashboardDataModel>> getDashboardDevices(std::string resolution,
                                                              std::int64_t spark,
                                                              bool live = false);
  // Traffic by category, device and domain (the 20 busiest) for a resolution; none on
  // failure.
  Task<std::optional<TrafficTypesModel>> getTrafficTypes(std::string resolution);

  // --- Diagnostics tools (each gives the tool's output text, or a failure text) ----------
  // Pings a host from the appliance. A failure says what happened: "Ingen kontakt: " and
  // the error when the request never reached the agent, its own text (or "Fel: HTTP
  // <status>") when it refused, "Fel: " and the error when its answer broke off.
  Task<std::string> ping(std::string host);
  // Traces the route to a host; failures as for ping.
  Task<std::string> traceroute(std::string host);
  // A DNS lookup of `host` for a record `type` ("A", "MX"...), at `server` ("" for the
  // appliance's own resolver).
  Task<std::string> dig(std::string host, std::string server, std::string type);
  // A port scan of `host` with the chosen switches.
  Task<std::string> nmap(std::string host, NmapOptions options);
  // A packet capture on `interface` for at most `durationSec` seconds and `packetCount`
  // packets, with an optional capture filter.
  Task<std::string> tcpdumpCapture(std::string interface, std::int64_t durationSec,
                                   std::string filter, std::int64_t packetCount);
  // The appliance's ARP (neighbour) table.
  Task<std::string> arpTable();

  // --- Administration: updates and retained versions --------------------------------------
  // The agent's version, asked without any headers; none on failure. `timeLimit`: give up
  // (none) after it.
  Task<std::optional<std::string>> getAgentVersion(std::optional<Millis> timeLimit = {});
  // The agent's update check ("agent", "webui", "update_available"); none on failure.
  Task<std::optional<nlohmann::json>> updateCheck();
  // Downloads and verifies the update bundle. None when downloaded and verified.
  Task<std::optional<std::string>> updateDownload();
  // Installs the downloaded update. A connection lost after the request was sent counts as
  // done (the agent restarts); one that never reached the agent is a failure.
  Task<std::optional<std::string>> updateApply();
  // The retained agent versions ("versions", "current"); none on failure.
  Task<std::optional<nlohmann::json>> listRetainedVersions();
  // Goes back to a retained version; connection errors as for updateApply.
  Task<std::optional<std::string>> rollbackToVersion(std::string version);

  // --- Administration: backup, history and factory reset ----------------------------------
  // A backup encrypted with the passphrase, as Base64 text; or an error text.
  Task<BackupResult> createBackup(std::string passphrase);
  // Restores a backup; connection errors as for updateApply (the appliance restarts).
  Task<std::optional<std::string>> restoreBackup(std::string backupB64, std::string passphrase);
  // The configuration history ("history", "current_revision"); none on failure.
  Task<std::optional<nlohmann::json>> listConfigHistory();
  // Loads an earlier configuration by its history id. None when done, else a text.
  Task<std::optional<std::string>> restoreConfigFromHistory(std::string id);
  // Resets the appliance to its factory state; connection errors as for updateApply.
  Task<std::optional<std::string>> factoryReset(std::string password);

  // --- Administration: users and passwords --------------------------------------------------
  // The agent's users ("id", "username", "role"); empty on failure.
  Task<std::vector<nlohmann::json>> getUsers();
  // Creates a user with a role ("admin" or another). None when done, else a text.
  Task<std::optional<std::string>> createUser(std::string username, std::string password,
                                              std::string role);
  // Deletes the user with this id.
  Task<std::optional<std::string>> deleteUser(std::string id);
  // Gives the user with this id a new password.
  Task<std::optional<std::string>> resetUserPassword(std::string id, std::string newPassword);
  // Changes the logged-in user's own password.
  Task<std::optional<std::string>> changePassword(std::string currentPassword,
                                                  std::string newPassword);

  // --- Administration: system settings and notifications ------------------------------------
  // The time zones offered and the one in use; empty and "" on failure.
  Task<TimezonesResult> getTimezones();
  // The e-mail notification settings; none on failure.
  Task<std::optional<nlohmann::json>> getNotifications();
  // Stores the notification settings, sent as they are (keys in their order).
  Task<std::optional<std::string>> saveNotifications(nlohmann::ordered_json settings);
  // Sends a test mail with these settings.
  Task<std::optional<std::string>> testNotifications(nlohmann::ordered_json settings);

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
    // How long the answer may take to begin, and then each silence within it.
    Millis timeLimit = kAnswerLimit;
    bool reportsProgress = false;  // its pieces go to onTransferProgress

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
    // The whole request was written to the agent's connection. False when it never got
    // there: the address was not valid, the name did not resolve, the connection was
    // refused, or the handshake failed (the certificate was refused).
    bool requestSent = false;
    bool ok() const { return status == 200; }
  };

  // The texts of an action that reports an error text, or of a command with output.
  struct ActionTexts {
    // What the agent's body is worth after a failure status.
    enum class Body {
      verbatim,  // the body when it is not empty, else the fallback
      trimmed,   // the body without blanks at either end, else (blank) the fallback
      ignored,   // always the fallback
    };
    // For a failure status with an empty body.
    std::function<std::string(int status)> fallback;
    // Put before an error's text.
    std::string errorPrefix = "Fel: ";
    // Put before the error when the request never reached the agent (refused, not
    // resolved, the handshake failed); errorPrefix when none.
    std::optional<std::string> noAnswerPrefix = std::nullopt;
    Body body = Body::verbatim;
    // An error after the request was sent counts as done: the agent restarts and drops
    // the connection on its way down. A request that never reached the agent still fails.
    bool errorIsDone = false;
    // The statuses that mean done.
    std::vector<int> success = {200};
  };
  // A fallback that does not depend on the status.
  static std::function<std::string(int)> fixedText(std::string text);
  // The texts of a tool that reaches out from the appliance (ping, traceroute).
  static ActionTexts reachTexts();
  // Said of a status-200 reply that cannot be read.
  static constexpr const char* kUnreadableReply = "oläsbart svar från brandväggen";

  // Said of an answer past the size limit.
  static constexpr const char* kAnswerTooLarge = "svaret från brandväggen är för stort";

  // Sends one request; never throws.
  Task<Reply> exchange(Request request);
  struct InFlight;
  // `received` is told of the answer's beginning and of every piece of it.
  static void send(SoupSession* session, std::shared_ptr<SoupMessage> message,
                   GCancellable* cancellable, std::size_t maxBytes,
                   std::function<void(const TransferProgress&)> received, Resolver<Reply> resolve);
  // An answer's body as JSON; none when it is not JSON or nests too deeply.
  static std::optional<nlohmann::json> parseAnswer(const std::string& body);
  // The reply decoded as JSON after status 200, else none.
  Task<std::optional<nlohmann::json>> fetchJson(Request request);
  // The same, or why there is none.
  Task<Fetched<nlohmann::json>> fetchAnswer(Request request);
  // Why a reply that is not status 200 gave nothing.
  static ReadFailure readFailureOf(const Reply& reply);
  // The reply read by `read` (which may throw), or why there is none; an answer `read`
  // refuses is unreadable.
  template <class T>
  Task<Fetched<T>> readRecord(Request request,
                              std::function<std::optional<T>(const nlohmann::json&)> read);
  // A reply that must be a JSON array, each element read as the record M, or why not.
  template <class M>
  Task<Fetched<std::vector<M>>> readRecords(Request request);
  // The reply read by `read` (which may throw: the result is then none).
  template <class T>
  Task<std::optional<T>> fetchRecord(Request request,
                                     std::function<std::optional<T>(const nlohmann::json&)> read);
  // A reply that must be a JSON array, each element read by `read`; one element that
  // cannot be read fails the whole list (empty).
  template <class T>
  Task<std::vector<T>> fetchList(Request request,
                                 std::function<std::optional<T>(const nlohmann::json&)> read);
  // The reply read by `read` after status 200 (which may throw), else `failure`.
  template <class T>
  Task<T> fetchOr(Request request, std::function<std::optional<T>(const nlohmann::json&)> read,
                  T failure);
  // A reply that must be a JSON object, returned unchanged; else none.
  Task<std::optional<nlohmann::json>> fetchObject(Request request);
  // A reply that must be a JSON array of JSON objects, returned unchanged; else empty.
  Task<std::vector<nlohmann::json>> fetchObjects(Request request);
  // A reply that must be a JSON object, every value taken as text (null as "null"); none
  // when it is not, or when one of the `required` keys is missing or null.
  Task<std::optional<TextMap>> fetchTextMap(Request request,
                                            std::vector<std::string> required = {});
  // A reply that must be a JSON array, each element read as the record M.
  template <class M>
  Task<std::vector<M>> fetchRecords(Request request);
  // Yes/no action: true on status 200.
  Task<bool> postFlag(Request request);
  // Action with error text: none when done, else the failure text (failureText).
  Task<std::optional<std::string>> postAction(Request request, ActionTexts texts);
  // Command with output: the reply's text member "output" ("" when missing) after status
  // 200, else the failure text.
  Task<std::string> runCommand(Request request, ActionTexts texts);
  // An action whose reply is read after success: the decoded JSON, or the failure text
  // (a reply that is not JSON is an error: the prefix and kUnreadableReply).
  Task<std::variant<nlohmann::json, std::string>> postForJson(Request request, ActionTexts texts);
  // The failure text of a reply that is not a success: none when an error counts as done.
  static std::optional<std::string> failureText(const Reply& reply, const ActionTexts& texts);
  static bool succeeded(const Reply& reply, const ActionTexts& texts);

  // A diagnostics tool's request, with the tools' time limit.
  static Request toolRequest(std::string path, nlohmann::ordered_json body);
  HttpClient& client();
  Task<Fetched<ConfigModel>> fetchConfig(std::string path);

  Preferences& preferences_;
  TimerSource& timers_;
  GTlsDatabase* trustDatabase_ = nullptr;
  std::unique_ptr<HttpClient> client_;            // made at the first request
  std::size_t maxAnswerBytes_ = kMaxAnswerBytes;  // tests use a small one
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
Task<Fetched<T>> ApiService::readRecord(
    Request request, std::function<std::optional<T>(const nlohmann::json&)> read) {
  Task<Fetched<nlohmann::json>> fetching = fetchAnswer(std::move(request));
  Fetched<nlohmann::json> answer = co_await fetching;
  Fetched<T> out;
  if (!answer.value) {
    out.failure = std::move(answer.failure);
    co_return out;
  }
  try {
    out.value = read(*answer.value);
  } catch (const std::exception&) {
    out.value.reset();
  }
  if (!out.value) out.failure.unreadable = true;
  co_return out;
}

template <class M>
Task<Fetched<std::vector<M>>> ApiService::readRecords(Request request) {
  return readRecord<std::vector<M>>(
      std::move(request), [](const nlohmann::json& reply) -> std::optional<std::vector<M>> {
        if (!reply.is_array()) return std::nullopt;
        std::vector<M> out;
        out.reserve(reply.size());
        for (const auto& element : reply) {
          std::optional<M> item = M::fromJson(element);
          if (!item) return std::nullopt;
          out.push_back(std::move(*item));
        }
        return out;
      });
}

template <class T>
Task<T> ApiService::fetchOr(Request request,
                            std::function<std::optional<T>(const nlohmann::json&)> read,
                            T failure) {
  Task<std::optional<T>> fetching = fetchRecord<T>(std::move(request), std::move(read));
  std::optional<T> value = co_await fetching;
  if (!value) co_return failure;
  co_return std::move(*value);
}

template <class M>
Task<std::vector<M>> ApiService::fetchRecords(Request request) {
  return fetchList<M>(std::move(request),
                      [](const nlohmann::json& element) { return M::fromJson(element); });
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
