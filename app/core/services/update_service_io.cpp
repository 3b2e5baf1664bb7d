#include "app/core/services/update_service_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <gio/gio.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "app/core/services/http_client_factory_io.h"
#include "app/core/services/soup_library.h"

namespace velmora {

namespace {

// The process-wide remembered bundle.
std::optional<std::filesystem::path>& rememberedBundle() {
  static std::optional<std::filesystem::path> bundle;
  return bundle;
}

// Writes `bytes` into a new file (never through a symbolic link), flushed to disk.
std::optional<std::string> writeNewFile(const std::filesystem::path& path, const std::string& bytes,
                                        mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string error = std::strerror(errno);
      ::close(fd);
      return error;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::string error = std::strerror(errno);
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

std::filesystem::path ownExecutable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

bool launchDetached(const std::filesystem::path& script) {
  const std::string path = script.string();
  gchar* argv[] = {const_cast<gchar*>("/bin/bash"), const_cast<gchar*>(path.c_str()), nullptr};
  GError* error = nullptr;
  // Its own session, so it outlives the client and no terminal signal reaches it.
  const gboolean ok = g_spawn_async(
      nullptr, argv, nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
      [](gpointer) { setsid(); }, nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return ok;
}

}  // namespace

UpdateService::UpdateService(std::string manifestUrl, std::string publicKeyB64,
                             GTlsDatabase* trustDatabase, TimerSource& timers, Hooks hooks)
    : manifestUrl_(std::move(manifestUrl)),
      publicKeyB64_(std::move(publicKeyB64)),
      trustDatabase_(trustDatabase),
      timers_(timers),
      hooks_(std::move(hooks)) {
  if (trustDatabase_ != nullptr) g_object_ref(trustDatabase_);
  if (!hooks_.launch) hooks_.launch = launchDetached;
  if (!hooks_.exitProcess) hooks_.exitProcess = [] { std::exit(0); };
}

UpdateService::~UpdateService() {
  if (trustDatabase_ != nullptr) g_object_unref(trustDatabase_);
}

std::optional<std::filesystem::path> UpdateService::downloadedBundle() {
  return rememberedBundle();
}

void UpdateService::forgetDownloadedBundle() {
  rememberedBundle().reset();
}

Task<UpdateService::Fetched> UpdateService::fetch(std::string url, Millis limit) {
  Fetched failed;
  if (!isHttpsAddress(url)) {
    failed.error = "Ogiltig adress: " + url;
    co_return failed;
  }
  std::string unavailable;
  const SoupLibrary* soup = soupLibrary(&unavailable);
  if (soup == nullptr) {
    failed.error = kHttpLibraryUnavailable + unavailable;
    co_return failed;
  }
  // A fresh client for every request: no agent headers, no pins, only the trust store.
  std::shared_ptr<SoupSession> session(soup->soup_session_new(), g_object_unref);
  if (trustDatabase_ != nullptr)
    g_object_set(session.get(), "tls-database", trustDatabase_, nullptr);
  std::shared_ptr<SoupMessage> message(soup->soup_message_new("GET", url.c_str()),
                                       g_object_unref);
  if (!message) {
    failed.error = "Ogiltig adress: " + url;
    co_return failed;
  }
  std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), g_object_unref);
  auto timedOut = std::make_shared<bool>(false);
  Timer timer;
  timer.startOnce(timers_, limit, [cancellable, timedOut] {
    *timedOut = true;
    g_cancellable_cancel(cancellable.get());
  });

  struct InFlight {
    Resolver<Fetched> resolve;
    std::shared_ptr<SoupSession> session;
    std::shared_ptr<SoupMessage> message;
  };
  std::function<void(Resolver<Fetched>)> start = [soup, session, message,
                                                  cancellable](Resolver<Fetched> resolve) {
    resolve.onCancel([cancellable] { g_cancellable_cancel(cancellable.get()); });
    soup->soup_session_send_and_read_async(
        session.get(), message.get(), G_PRIORITY_DEFAULT, cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<InFlight> inFlight(static_cast<InFlight*>(data));
          GError* error = nullptr;
          const SoupLibrary& soup = *soupLibrary();
          GBytes* bytes = soup.soup_session_send_and_read_finish(
              reinterpret_cast<SoupSession*>(source), result, &error);
          Fetched fetched;
          if (bytes == nullptr) {
            fetched.error = error != nullptr ? error->message : "okänt fel";
            g_clear_error(&error);
          } else {
            fetched.status =
                static_cast<int>(soup.soup_message_get_status(inFlight->message.get()));
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            if (data != nullptr) fetched.body.assign(data, size);
            g_bytes_unref(bytes);
          }
          inFlight->resolve(std::move(fetched));
        },
        new InFlight{resolve, session, message});
  };
  CallbackAwaiter<Fetched> answer = awaitCallback<Fetched>(std::move(start));
  Fetched fetched = co_await answer;
  if (*timedOut && fetched.status == 0) fetched.error = kTimedOutText;
  co_return fetched;
}

Task<std::optional<DesktopUpdate>> UpdateService::checkDesktopUpdate() {
  Task<Fetched> fetching = fetch(manifestUrl_, kCheckLimit);
  Fetched reply = co_await fetching;
  if (reply.status != 200) co_return std::nullopt;
  try {
    co_return desktopUpdateFromManifest(nlohmann::json::parse(reply.body));
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

Task<std::optional<std::string>> UpdateService::unpack(std::filesystem::path archive,
                                                       std::filesystem::path into) {
  struct Outcome {
    bool started = false;
    int exitStatus = -1;
    std::string errors;
  };
  const std::string archivePath = archive.string();
  const std::string intoPath = into.string();
  std::function<void(Resolver<Outcome>)> start = [archivePath,
                                                  intoPath](Resolver<Outcome> resolve) {
    const gchar* argv[] = {"tar", "-xzf", archivePath.c_str(), "-C", intoPath.c_str(), nullptr};
    GError* error = nullptr;
    GSubprocess* process =
        g_subprocess_newv(argv,
                          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                        G_SUBPROCESS_FLAGS_STDERR_PIPE),
                          &error);
    if (process == nullptr) {
      Outcome failed;
      failed.errors = error != nullptr ? error->message : "tar";
      g_clear_error(&error);
      resolve(std::move(failed));
      return;
    }
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Resolver<Outcome>> resolve(static_cast<Resolver<Outcome>*>(data));
          auto* process = G_SUBPROCESS(source);
          gchar* errors = nullptr;
          GError* error = nullptr;
          Outcome outcome;
          outcome.started = true;
          if (g_subprocess_communicate_utf8_finish(process, result, nullptr, &errors, &error)) {
            outcome.exitStatus =
                g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process) : -1;
          } else {
            outcome.started = false;
          }
          if (errors != nullptr) outcome.errors = errors;
          if (error != nullptr) outcome.errors = error->message;
          g_free(errors);
          g_clear_error(&error);
          g_object_unref(process);
          (*resolve)(std::move(outcome));
        },
        new Resolver<Outcome>(resolve));
  };
  CallbackAwaiter<Outcome> running = awaitCallback<Outcome>(std::move(start));
  Outcome outcome = co_await running;
  if (!outcome.started) co_return "Nedladdning misslyckades: " + outcome.errors;
  if (outcome.exitStatus != 0) co_return "Kunde inte packa upp bunten: " + outcome.errors;
  co_return std::nullopt;
}

Task<std::optional<std::string>> UpdateService::downloadDesktopUpdate(DesktopUpdate update) {
  if (!update.url || !update.sha256 || !update.sig) {
    co_return "Manifestet saknar url/sha256/signatur för desktop-bunten";
  }
  Task<Fetched> fetching = fetch(*update.url, kDownloadLimit);
  Fetched reply = co_await fetching;
  if (reply.status == 0) co_return "Nedladdning misslyckades: " + reply.error;
  if (auto failure = bundleFailure(update, reply.status, reply.body, publicKeyB64_)) {
    co_return failure;
  }

  // A private directory of its own (mode 0700): nobody else can read or swap what the
  // upgrade is about to run.
  std::string pattern = (std::filesystem::path(g_get_tmp_dir()) / "vl-gui-update-XXXXXX").string();
  if (g_mkdtemp_full(pattern.data(), 0700) == nullptr) {
    co_return "Nedladdning misslyckades: " + std::string(std::strerror(errno));
  }
  const std::filesystem::path directory = pattern;
  const std::filesystem::path archive = directory / "bundle.tar.gz";
  if (auto error = writeNewFile(archive, reply.body, 0600)) {
    co_return "Nedladdning misslyckades: " + *error;
  }
  const std::filesystem::path bundle = directory / "bundle";
  if (::mkdir(bundle.c_str(), 0700) != 0) {
    co_return "Nedladdning misslyckades: " + std::string(std::strerror(errno));
  }
  Task<std::optional<std::string>> unpacking = unpack(archive, bundle);
  std::optional<std::string> unpackError = co_await unpacking;
  if (unpackError) co_return unpackError;
  rememberedBundle() = bundle;
  co_return std::nullopt;
}

std::variant<std::filesystem::path, std::string> UpdateService::writeUpgradeScript() const {
  const std::optional<std::filesystem::path> bundle = rememberedBundle();
  if (!bundle) return std::string("Ingen nedladdad och verifierad bunt att installera");
  const std::filesystem::path executable = hooks_.executable.value_or(ownExecutable());
  if (executable.empty()) return std::string("Kunde inte hitta programfilen");
  UpgradePlan plan;
  plan.executable = executable;
  plan.installDir = executable.parent_path();
  plan.bundleRoot = findBundleRoot(*bundle, executable.filename().string());
  plan.pid = static_cast<long>(::getpid());
  // Beside the bundle, in the private directory the download made.
  const std::filesystem::path script = bundle->parent_path() / kScriptName;
  std::error_code ec;
  std::filesystem::remove(script, ec);  // an older one of this directory; never followed
  if (auto error = writeNewFile(script, upgradeScript(plan), 0700)) {
    return "Kunde inte skriva uppgraderingsskriptet: " + *error;
  }
  return script;
}

Task<std::optional<std::string>> UpdateService::applyDesktopUpdate() {
  std::variant<std::filesystem::path, std::string> written = writeUpgradeScript();
  if (auto* error = std::get_if<std::string>(&written)) co_return *error;
  const std::filesystem::path script = std::get<std::filesystem::path>(written);
  if (!hooks_.launch(script)) co_return std::string("Kunde inte starta uppgraderingsskriptet");
  CallbackAwaiter<bool> pause = sleepFor(timers_, kExitDelay);
  co_await pause;
  hooks_.exitProcess();
  co_return std::nullopt;
}

}  // namespace velmora
