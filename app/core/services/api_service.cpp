#include "app/core/services/api_service.h"

#include <string_view>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/models/json_read.h"
#include "app/core/models/record_codec.h"
#include "app/core/services/preferences.h"
#include "app/core/services/soup_library.h"
#include "app/core/base/match_text.h"
#include "app/core/base/worker_thread.h"

namespace velmora {
namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kJsonUtf8 = "application/json; charset=utf-8";

using CancellablePtr = std::shared_ptr<GCancellable>;

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         g_ascii_strncasecmp(text.c_str(), prefix.data(), prefix.size()) == 0;
}

// A text member of the login reply: missing or null is none, another type fails.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();  // throws for another type
}

}  // namespace

ApiService::ApiService(Preferences& preferences, TimerSource& timers)
    : preferences_(preferences), timers_(timers) {}

ApiService::~ApiService() {
  client_.reset();
  if (trustDatabase_ != nullptr) g_object_unref(trustDatabase_);
}

void ApiService::setBaseUrl(const std::string& address) {
  std::string text = trimmed(address);
  // The scheme is compared without regard to case: "HTTP://host" is the http scheme.
  if (startsWithNoCase(text, "http://")) {
    text = "https://" + text.substr(7);
  } else if (startsWithNoCase(text, "https://")) {
    text = "https://" + text.substr(8);
  } else {
    text = "https://" + text;
  }
  if (text.back() == '/') text.pop_back();
  baseUrl = std::move(text);
  token.reset();  // the session belongs to the old address
}

void ApiService::useTrustDatabase(GTlsDatabase* database) {
  if (database != nullptr) g_object_ref(database);
  if (trustDatabase_ != nullptr) g_object_unref(trustDatabase_);
  trustDatabase_ = database;
  client_.reset();
}

HttpClient& ApiService::client() {
  if (!client_) client_ = createHttpClient(trustedFingerprints, trustDatabase_);
  return *client_;
}

// --- The request mechanism ----------------------------------------------------------

// One exchange on its way: the message, then the answer's body read piece by piece, so
// that an answer larger than the limit fails once the limit is passed instead of being
// held whole.
struct ApiService::InFlight {
  Resolver<Reply> resolve;
  std::shared_ptr<SoupMessage> message;
  GCancellable* cancellable;
  std::size_t maxBytes;
  std::function<void(const TransferProgress&)> received;
  GInputStream* stream = nullptr;
  std::optional<std::size_t> announced;  // the answer's length, when the agent gave it
  Reply reply;
  bool sent = false;  // the request's body (or its end) was written
  gulong wroteBody = 0;
  gulong restarted = 0;

  InFlight(Resolver<Reply> r, std::shared_ptr<SoupMessage> m, GCancellable* c, std::size_t limit,
           std::function<void(const TransferProgress&)> onReceived)
      : resolve(std::move(r)),
        message(std::move(m)),
        cancellable(c),
        maxBytes(limit),
        received(std::move(onReceived)) {
    g_object_ref(cancellable);
  }
  ~InFlight() {
    if (stream != nullptr) g_object_unref(stream);
    g_object_unref(cancellable);
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  static void finish(InFlight* self, std::string error) {
    std::unique_ptr<InFlight> owned(self);
    g_signal_handler_disconnect(owned->message.get(), owned->wroteBody);
    g_signal_handler_disconnect(owned->message.get(), owned->restarted);
    owned->reply.requestSent = owned->sent;
    if (!error.empty()) {
      owned->reply.status = 0;  // a part of an answer is no answer
      owned->reply.body.clear();
      owned->reply.error = std::move(error);
    }
    owned->resolve(std::move(owned->reply));  // dropped when the caller is gone
  }

  static std::string errorText(GError* error) {
    std::string text = error != nullptr ? error->message : "okänt fel";
    g_clear_error(&error);
    return text;
  }

  // Whole pieces: libsoup's reader of chunked bodies cannot read a very short one. At
  // most one piece past the limit is ever held.
  void readNext() {
    constexpr std::size_t kPiece = 64 * 1024;
    g_input_stream_read_bytes_async(stream, kPiece, G_PRIORITY_DEFAULT, cancellable,
                                    &InFlight::onRead, this);
  }

  static void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<InFlight*>(data);
    const SoupLibrary& soup = *soupLibrary();
    GError* error = nullptr;
    self->stream =
        soup.soup_session_send_finish(reinterpret_cast<SoupSession*>(source), result, &error);
    if (self->stream == nullptr) return finish(self, errorText(error));
    SoupMessage* msg = self->message.get();
    self->reply.status = static_cast<int>(soup.soup_message_get_status(msg));
    SoupMessageHeaders* headers = soup.soup_message_get_response_headers(msg);
    if (soup.soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      const goffset length = soup.soup_message_headers_get_content_length(headers);
      if (length > static_cast<goffset>(self->maxBytes)) return finish(self, kAnswerTooLarge);
      self->announced = static_cast<std::size_t>(length);
    }
    self->received({0, self->announced});
    self->readNext();
  }

  static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<InFlight*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (bytes == nullptr) return finish(self, errorText(error));
    gsize size = 0;
    const auto* piece = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size > 0) self->reply.body.append(piece, size);
    g_bytes_unref(bytes);
    if (size == 0) return finish(self, "");
    if (self->reply.body.size() > self->maxBytes) return finish(self, kAnswerTooLarge);
    self->received({self->reply.body.size(), self->announced});
    self->readNext();
  }
};

void ApiService::send(SoupSession* session, std::shared_ptr<SoupMessage> message,
                      GCancellable* cancellable, std::size_t maxBytes,
                      std::function<void(const TransferProgress&)> received,
                      Resolver<Reply> resolve) {
  SoupMessage* msg = message.get();
  auto* inFlight = new InFlight(std::move(resolve), std::move(message), cancellable, maxBytes,
                                std::move(received));
  // Whether the request reached the agent tells a dropped connection (the agent went down
  // after it took the request) from one that never carried it. A message sent again on a
  // fresh connection (the pooled one was stale) starts over.
  inFlight->wroteBody = g_signal_connect_swapped(
      msg, "wrote-body", G_CALLBACK(+[](InFlight* f) { f->sent = true; }), inFlight);
  inFlight->restarted = g_signal_connect_swapped(
      msg, "restarted", G_CALLBACK(+[](InFlight* f) { f->sent = false; }), inFlight);
  soupLibrary()->soup_session_send_async(session, msg, G_PRIORITY_DEFAULT, cancellable,
                                         &InFlight::onSent, inFlight);
}

Task<ApiService::Reply> ApiService::exchange(Request request) {
  Reply failed;
  // The base address alone must name a host ("https:/" + "/api/..." would otherwise go
  // to a host called "api") and use TLS: tokens and passwords never travel in the clear.
  if (!isHttpsAddress(baseUrl)) {
    failed.error = "Ogiltig adress: " + baseUrl;
    co_return failed;
  }
  std::string url = baseUrl + request.path;
  if (!request.query.empty()) url += "?" + buildQuery(request.query);

  std::optional<std::string> body;
  try {
    if (const auto* json = std::get_if<nlohmann::ordered_json>(&request.body)) {
      body = json->dump();  // UTF-8; throws for a text that is not
    } else if (const auto* text = std::get_if<std::string>(&request.body)) {
      body = *text;
    }
  } catch (const std::exception& e) {
    failed.error = e.what();
    co_return failed;
  }

  GError* error = nullptr;
  GUri* uri = parseHttpUri(url, &error);
  if (uri == nullptr) {
    failed.error = error->message;
    g_error_free(error);
    co_return failed;
  }
  if (!isHttpsAddress(url)) {
    g_uri_unref(uri);
    failed.error = "Ogiltig adress: " + url;
    co_return failed;
  }
  std::string unavailable;
  const SoupLibrary* library = soupLibrary(&unavailable);
  if (library == nullptr) {
    g_uri_unref(uri);
    failed.error = kHttpLibraryUnavailable + unavailable;
    co_return failed;
  }
  const SoupLibrary& soup = *library;
  std::shared_ptr<SoupMessage> message(soup.soup_message_new_from_uri(request.method, uri),
                                       g_object_unref);
  g_uri_unref(uri);
  SoupMessage* msg = message.get();
  // A redirect is a status other than 200 like any other, and the token never follows it.
  soup.soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);

  SoupMessageHeaders* headers = soup.soup_message_get_request_headers(msg);
  if (request.headers != Headers::none)
    soup.soup_message_headers_replace(headers, "Content-Type", kJson);
  if (request.headers == Headers::standard && token) {
    soup.soup_message_headers_replace(headers, "Authorization", ("Bearer " + *token).c_str());
  }
  if (body) {
    GBytes* bytes = g_bytes_new(body->data(), body->size());
    soup.soup_message_set_request_body_from_bytes(msg, kJsonUtf8, bytes);
    g_bytes_unref(bytes);
  }

  CancellablePtr cancellable(g_cancellable_new(), g_object_unref);
  auto timedOut = std::make_shared<bool>(false);
  // One deadline, started again by every piece of the answer: the limit runs until the
  // answer begins and then for each silence within it, so a slow link that still delivers
  // is never cut, and one that went quiet is. Shared with the exchange on its way, which
  // may outlive this frame by a turn of the main loop.
  auto deadline = std::make_shared<Timer>();
  std::function<void()> expire = [cancellable, timedOut]() {
    *timedOut = true;
    g_cancellable_cancel(cancellable.get());
  };
  deadline->startOnce(timers_, request.timeLimit, expire);
  // The deadline ends with this frame, even while the exchange on its way lingers a turn.
  struct StopOnExit {
    std::shared_ptr<Timer> timer;
    ~StopOnExit() { timer->cancel(); }
  } stopDeadline{deadline};
  std::function<void(const TransferProgress&)> report;
  if (request.reportsProgress) report = onTransferProgress;
  std::function<void(const TransferProgress&)> received =
      [deadline, expire, cancellable, timers = &timers_, limit = request.timeLimit,
       report = std::move(report)](const TransferProgress& progress) {
        // A piece read just before the exchange was given up: whoever waited is gone.
        if (g_cancellable_is_cancelled(cancellable.get())) return;
        deadline->startOnce(*timers, limit, expire);
        if (report) report(progress);
      };

  // Named, not temporaries of the co_await expression: GCC 12 destroys such temporaries
  // twice when they have non-trivial destructors.
  SoupSession* session = client().session();
  const std::size_t maxBytes = maxAnswerBytes_;
  std::function<void(Resolver<Reply>)> start = [session, message, cancellable, maxBytes,
                                                received](Resolver<Reply> resolve) {
    resolve.onCancel([cancellable]() { g_cancellable_cancel(cancellable.get()); });
    send(session, message, cancellable.get(), maxBytes, received, std::move(resolve));
  };
  CallbackAwaiter<Reply> answer = awaitCallback<Reply>(std::move(start));
  Reply reply = co_await answer;
  if (*timedOut && reply.status == 0) reply.error = kTimedOutText;
  co_return reply;
}

std::optional<nlohmann::json> ApiService::parseAnswer(const std::string& body) {
  return json_read::parseLimited(body);
}

Task<std::optional<nlohmann::json>> ApiService::fetchJson(Request request) {
  Reply reply = co_await exchange(std::move(request));
  if (!reply.ok()) co_return std::nullopt;
  co_return parseAnswer(reply.body);
}

Task<Fetched<nlohmann::json>> ApiService::fetchAnswer(Request request) {
  Reply reply = co_await exchange(std::move(request));
  Fetched<nlohmann::json> out;
  if (!reply.ok()) {
    out.failure = readFailureOf(reply);
    co_return out;
  }
  out.value = parseAnswer(reply.body);
  if (!out.value) out.failure.unreadable = true;
  co_return out;
}

ReadFailure ApiService::readFailureOf(const Reply& reply) {
  ReadFailure failure;
  failure.status = reply.status;
  if (reply.status == 0) {
    failure.error = reply.error;
    return failure;
  }
  // What the agent said, on one line and not longer than a sentence or two: a foreign
  // server may answer a whole page.
  constexpr std::size_t kMostBytes = 200;
  gchar* valid = g_utf8_make_valid(reply.body.data(), static_cast<gssize>(reply.body.size()));
  std::string line;
  bool blank = false;
  for (const char* c = valid; *c != '\0'; ++c) {
    if (g_ascii_isspace(*c)) {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += *c;
  }
  g_free(valid);
  if (line.size() > kMostBytes) {
    std::size_t cut = kMostBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
      --cut;
    line = line.substr(0, cut) + "…";
  }
  failure.agentText = std::move(line);
  return failure;
}

Task<std::optional<nlohmann::json>> ApiService::fetchObject(Request request) {
  return fetchRecord<nlohmann::json>(
      std::move(request), [](const nlohmann::json& reply) -> std::optional<nlohmann::json> {
        if (!reply.is_object()) return std::nullopt;
        return reply;
      });
}

Task<std::vector<nlohmann::json>> ApiService::fetchObjects(Request request) {
  return fetchList<nlohmann::json>(
      std::move(request), [](const nlohmann::json& element) -> std::optional<nlohmann::json> {
        if (!element.is_object()) return std::nullopt;
        return element;
      });
}

Task<std::optional<TextMap>> ApiService::fetchTextMap(Request request,
                                                      std::vector<std::string> required) {
  return fetchRecord<TextMap>(
      std::move(request),
      [required = std::move(required)](const nlohmann::json& reply) -> std::optional<TextMap> {
        if (!reply.is_object()) return std::nullopt;
        for (const std::string& key : required) {
          auto it = reply.find(key);
          if (it == reply.end() || it->is_null()) return std::nullopt;
        }
        TextMap values;
        for (const auto& [key, value] : reply.items())
          values.emplace(key, records::plainText(value, "null"));
        return values;
      });
}

Task<bool> ApiService::postFlag(Request request) {
  Reply reply = co_await exchange(std::move(request));
  co_return reply.ok();
}

std::function<std::string(int)> ApiService::fixedText(std::string text) {
  return [text = std::move(text)](int) { return text; };
}

bool ApiService::succeeded(const Reply& reply, const ActionTexts& texts) {
  for (int status : texts.success) {
    if (reply.status == status) return true;
  }
  return false;
}

std::optional<std::string> ApiService::failureText(const Reply& reply, const ActionTexts& texts) {
  if (reply.status == 0) {
    if (texts.errorIsDone && reply.requestSent) return std::nullopt;
    // "Could not reach" only for a request that never got to the agent; a time limit that
    // ran out says so itself.
    const bool unreached =
        !reply.requestSent && reply.error != kTimedOutText && texts.noAnswerPrefix;
    return (unreached ? *texts.noAnswerPrefix : texts.errorPrefix) + reply.error;
  }
  switch (texts.body) {
    case ActionTexts::Body::verbatim:
      if (!reply.body.empty()) return reply.body;
      break;
    case ActionTexts::Body::trimmed: {
      std::string body = trimmed(reply.body);
      if (!body.empty()) return body;
      break;
    }
    case ActionTexts::Body::ignored:
      break;
  }
  return texts.fallback(reply.status);
}

Task<std::optional<std::string>> ApiService::postAction(Request request, ActionTexts texts) {
  Reply reply = co_await exchange(std::move(request));
  if (succeeded(reply, texts)) co_return std::nullopt;
  co_return failureText(reply, texts);
}

Task<std::variant<nlohmann::json, std::string>> ApiService::postForJson(Request request,
                                                                        ActionTexts texts) {
  Reply reply = co_await exchange(std::move(request));
  if (!succeeded(reply, texts)) {
    // Operations read this way never count an error as done.
    std::string failure = failureText(reply, texts).value_or(texts.errorPrefix + reply.error);
    co_return std::variant<nlohmann::json, std::string>(std::in_place_index<1>, failure);
  }
  std::optional<nlohmann::json> value = parseAnswer(reply.body);
  if (!value) {
    co_return std::variant<nlohmann::json, std::string>(std::in_place_index<1>,
                                                        texts.errorPrefix + kUnreadableReply);
  }
  co_return std::variant<nlohmann::json, std::string>(std::in_place_index<0>, std::move(*value));
}

Task<std::string> ApiService::runCommand(Request request, ActionTexts texts) {
  const std::string unreadable = texts.errorPrefix + kUnreadableReply;
  Task<std::variant<nlohmann::json, std::string>> running =
      postForJson(std::move(request), std::move(texts));
  std::variant<nlohmann::json, std::string> answer = co_await running;
  if (auto* failure = std::get_if<std::string>(&answer)) co_return std::move(*failure);
  const auto& reply = std::get<nlohmann::json>(answer);
  if (!reply.is_object()) co_return unreadable;
  auto output = reply.find("output");
  if (output == reply.end() || output->is_null()) co_return std::string();
  if (!output->is_string()) co_return unreadable;
  co_return output->get<std::string>();
}

// --- Authentication -----------------------------------------------------------------

Task<bool> ApiService::login(std::string username, std::string password, bool remember) {
  struct Session {
    std::optional<std::string> token, role, user;
  };
  Request request =
      Request::post("/api/v1/auth/login",
                    nlohmann::ordered_json{
                        {"username", username}, {"password", password}, {"remember", remember}});
  request.headers = Headers::contentTypeOnly;
  request.reportsProgress = true;
  // Awaited as a named task: GCC 12 mishandles temporaries inside a co_await expression.
  Task<std::optional<Session>> reading = fetchRecord<Session>(
      std::move(request), [](const nlohmann::json& reply) -> std::optional<Session> {
        if (!reply.is_object()) return std::nullopt;
        return Session{optionalText(reply, "token"), optionalText(reply, "role"),
                       optionalText(reply, "user")};
      });
  std::optional<Session> session = co_await std::move(reading);
  if (!session) co_return false;
  token = std::move(session->token);
  role = std::move(session->role);
  user = std::move(session->user);
  co_return true;
}

Task<void> ApiService::logout() {
  if (!token) co_return;
  Request request = Request::post("/api/v1/auth/logout");
  request.timeLimit = kLogoutLimit;
  co_await exchange(std::move(request));  // every outcome is ignored
}

// --- Status and configuration -------------------------------------------------------

Task<std::optional<nlohmann::json>> ApiService::getSystemStatus(std::optional<Millis> timeLimit) {
  Request request = Request::get("/api/v1/system");
  if (timeLimit) request.timeLimit = *timeLimit;
  request.reportsProgress = true;
  return fetchRecord<nlohmann::json>(
      std::move(request), [](const nlohmann::json& reply) -> std::optional<nlohmann::json> {
        if (!reply.is_object()) return std::nullopt;
        return reply;
      });
}

Task<Fetched<ConfigModel>> ApiService::fetchConfig(std::string path) {
  Request request = Request::get(std::move(path));
  request.reportsProgress = true;
  Reply reply = co_await exchange(std::move(request));
  Fetched<ConfigModel> out;
  if (!reply.ok()) {
    out.failure = readFailureOf(reply);
    co_return out;
  }
  // Read on a worker thread: a large appliance's document would stall the window.
  Task<Fetched<ConfigModel>> reading =
      onWorkerThread<Fetched<ConfigModel>>([body = std::move(reply.body)]() {
        Fetched<ConfigModel> read;
        std::string whyNot;
        read.value = ConfigModel::fromJsonText(body, &whyNot);
        if (!read.value) {
          read.failure.unreadable = true;
          read.failure.unreadablePart = std::move(whyNot);
        }
        return read;
      });
  Fetched<ConfigModel> document = co_await reading;
  co_return document;
}

Task<Fetched<ConfigModel>> ApiService::fetchRunningConfig() {
  return fetchConfig("/api/v1/config/running");
}

Task<Fetched<ConfigModel>> ApiService::fetchCandidateConfig() {
  return fetchConfig("/api/v1/config/candidate");
}

Task<std::optional<ConfigModel>> ApiService::getRunningConfig() {
  Task<Fetched<ConfigModel>> fetching = fetchRunningConfig();
  Fetched<ConfigModel> fetched = co_await std::move(fetching);
  co_return std::move(fetched.value);
}

Task<std::optional<ConfigModel>> ApiService::getCandidateConfig() {
  Task<Fetched<ConfigModel>> fetching = fetchCandidateConfig();
  Fetched<ConfigModel> fetched = co_await std::move(fetching);
  co_return std::move(fetched.value);
}

Task<bool> ApiService::setCandidateConfig(ConfigModel document) {
  // Awaited as a named task: GCC 12 mishandles temporaries inside `co_return co_await`.
  Task<std::optional<std::string>> storing = storeCandidateConfig(std::move(document));
  const std::optional<std::string> failure = co_await std::move(storing);
  co_return !failure.has_value();
}

Task<std::optional<std::string>> ApiService::storeCandidateConfig(ConfigModel document) {
  const std::string fallback(tr("provider.error.save_candidate_failed"));
  std::string text;
  try {
    text = document.toJsonText();
  } catch (const std::exception&) {
    co_return fallback;
  }
  ActionTexts texts{[fallback](int) { return fallback; }};
  texts.body = ActionTexts::Body::trimmed;
  Task<std::optional<std::string>> posting =
      postAction(Request::postText("/api/v1/config/candidate", std::move(text)), std::move(texts));
  std::optional<std::string> failure = co_await std::move(posting);
  co_return failure;
}

Task<std::optional<std::string>> ApiService::applyConfig() {
  return postAction(Request::post("/api/v1/config/apply"), {[](int status) {
                      return "Applicering misslyckades på brandväggen (HTTP " +
                             std::to_string(status) + ")";
                    }});
}

Task<bool> ApiService::confirmConfig() {
  return postFlag(Request::post("/api/v1/config/confirm"));
}

Task<bool> ApiService::rollbackConfig() {
  return postFlag(Request::post("/api/v1/config/rollback"));
}

// --- Certificate trust --------------------------------------------------------------

Task<TlsCheckResult> ApiService::checkServerCertificate() {
  return checkCertificate(baseUrl, trustedFingerprints, preferences_, trustDatabase_);
}

void ApiService::trustFingerprint(const std::string& fingerprint) {
  if (baseUrl.rfind("https://", 0) != 0) return;
  std::optional<std::string> key = addressKeyForUrl(baseUrl);
  if (!key) return;
  trustedFingerprints[*key] = fingerprint;
  setTrustedFingerprint(preferences_, *key, fingerprint);
}

}  // namespace velmora
