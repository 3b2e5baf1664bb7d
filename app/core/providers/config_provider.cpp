#include "app/core/providers/config_provider.h"

#include <cstdint>
#include <span>
#include <vector>
#include <nlohmann/json.hpp>

#include "app/core/document/config_diff.h"
#include "app/core/services/preferences.h"
#include "app/core/services/tls_trust_io.h"
#include "app/core/base/worker_thread.h"

namespace velmora {

ConfigProvider::ConfigProvider(Preferences& preferences, TimerSource& timers)
    : api(preferences, timers), preferences_(preferences), timers_(timers) {
  api.onTransferProgress = [this](const TransferProgress& progress) {
    onTransferProgress(progress);
  };
  scope_.spawn(startUp());
}

ConfigProvider::~ConfigProvider() {
  // The scope ends the operations still running; they must not notify a closing provider.
  closing_ = true;
}

ConfigProvider::Busy::Busy(ConfigProvider& provider, const char* statusKey) : provider_(provider) {
  provider_.isLoading_ = true;
  provider_.transferProgress_.reset();
  provider_.busySince_ = provider_.timers_.now();
  provider_.statusMessage_ = std::string(tr(statusKey));
  provider_.notify();
}

ConfigProvider::Busy::~Busy() {
  if (!keepStatus_) provider_.statusMessage_.reset();
  provider_.isLoading_ = false;
  provider_.transferProgress_.reset();
  if (!provider_.closing_) provider_.notify();
}

Task<void> ConfigProvider::startUp() {
  loadLanguage();
  co_await loadSavedUrl();
}

std::optional<std::string> ConfigProvider::errorMessage() const {
  if (!error_) return std::nullopt;
  if (error_->key.empty()) return error_->literal;
  std::vector<Placeholder> values;
  for (const auto& [name, value] : error_->params)
    values.emplace_back(name, value);
  return trp(error_->key, std::span<const Placeholder>(values));
}

void ConfigProvider::setError(std::string key, std::map<std::string, std::string> params) {
  error_ = ErrorText{std::move(key), std::move(params), {}};
}

void ConfigProvider::setErrorText(std::string text) {
  error_ = ErrorText{{}, {}, std::move(text)};
}

void ConfigProvider::clearError() {
  if (!error_) return;
  error_.reset();
  notify();
}

namespace {
bool policyOrderDiffers(const ConfigModel& a, const ConfigModel& b) {
  if (a.policies.size() != b.policies.size()) return false;  // the list of changes shows it
  for (std::size_t i = 0; i < a.policies.size(); ++i) {
    if (a.policies[i].id != b.policies[i].id) return true;
  }
  return false;
}
}  // namespace

void ConfigProvider::setPendingChanges(bool pending) {
  ++pendingGeneration_;  // a comparison still running for older documents is dropped
  hasPendingChanges_ = pending;
}

Task<void> ConfigProvider::updatePendingChanges() {
  // A candidate that cannot be compared (no running document read) counts as pending. The
  // list of changes does not show rules moved to another place, yet their order decides
  // which rule matches: a new order is pending too.
  if (!candidateConfig_ || !runningConfig_) {
    setPendingChanges(candidateConfig_.has_value());
    co_return;
  }
  const std::uint64_t generation = ++pendingGeneration_;
  // Compared on a worker thread: two documents of a large appliance take long enough to
  // stall the window. The copies share everything and nobody changes them.
  std::function<bool()> compare = [running = *runningConfig_, candidate = *candidateConfig_]() {
    return policyOrderDiffers(running, candidate) || !diffConfigs(&running, &candidate).empty();
  };
  Task<bool> comparing = onWorkerThread<bool>(std::move(compare));
  const bool pending = co_await comparing;
  if (generation == pendingGeneration_) hasPendingChanges_ = pending;
}

// --- Start-up --------------------------------------------------------------------------

void ConfigProvider::loadLanguage() {
  auto stored = preferences_.getString(kLanguageKey);
  if (stored && *stored == "en") {
    language_ = AppLanguage::en;
    currentLanguage = AppLanguage::en;
  }
}

Task<void> ConfigProvider::loadSavedUrl() {
  std::optional<std::string> url = preferences_.getString(kUrlKey);
  if (url && !url->empty()) {
    static constexpr std::string_view kHttp = "http://";
    if (url->starts_with(kHttp)) {
      *url = "https://" + url->substr(kHttp.size());
      preferences_.setString(kUrlKey, *url);
    }
    api.setBaseUrl(*url);
    std::optional<std::string> token = preferences_.getString(kTokenKey);
    if (token && !token->empty()) {
      api.token = token;
      api.role = preferences_.getString(kRoleKey);
      api.user = preferences_.getString(kUserKey);
      if (auto key = addressKeyForUrl(api.baseUrl)) {
        if (auto pin = getTrustedFingerprint(preferences_, *key)) {
          api.trustedFingerprints[*key] = *pin;
        }
      }
      std::optional<nlohmann::json> status = co_await api.getSystemStatus(kSessionCheckLimit);
      if (!status) {
        api.token.reset();
        api.role.reset();
        api.user.reset();
        clearSession();
      } else {
        isLoggedIn_ = true;
        statusMessage_ = std::string(tr("provider.status.logged_in"));
        systemStatus_ = std::move(status);
        scope_.spawn(doFetchAll());
      }
    }
  }
  isRestoringSession_ = false;
  notify();
}

// --- Session ----------------------------------------------------------------------------

Task<void> ConfigProvider::doLogin(std::string username, std::string password, bool remember) {
  error_.reset();
  Busy busy(*this, "provider.status.connecting");
  const bool ok = co_await api.login(username, std::move(password), remember);
  if (ok) {
    isLoggedIn_ = true;
    statusMessage_ = std::string(tr("provider.status.logged_in"));
    busy.keepStatus();
    preferences_.setString(kUrlKey, api.baseUrl);
    preferences_.setBool(kRememberKey, remember);
    if (remember) {
      preferences_.setString(kRememberUserKey, username);
      saveSession();
    } else {
      preferences_.remove(kRememberUserKey);
      clearSession();
    }
    co_await doFetchAll();
  } else {
    isLoggedIn_ = false;
    setError("provider.error.login_failed", {{"url", api.baseUrl}});
  }
}

void ConfigProvider::saveSession() {
  if (api.token) preferences_.setString(kTokenKey, *api.token);
  if (api.role) preferences_.setString(kRoleKey, *api.role);
  if (api.user) preferences_.setString(kUserKey, *api.user);
}

void ConfigProvider::clearSession() {
  preferences_.remove(kTokenKey);
  preferences_.remove(kRoleKey);
  preferences_.remove(kUserKey);
}

Task<void> ConfigProvider::doLogout() {
  co_await api.logout();
  isLoggedIn_ = false;
  api.token.reset();
  api.role.reset();
  api.user.reset();
  runningConfig_.reset();
  candidateConfig_.reset();
  systemStatus_.reset();
  failedServices_.clear();
  // What belonged to this session ends with it: its pending state, a countdown, errors.
  stopRollbackTimer();
  applyStatus_ = ApplyStatus::idle;
  setPendingChanges(false);
  agentAnswering_ = true;
  error_.reset();
  statusMessage_.reset();
  clearSession();
  notify();
}

void ConfigProvider::onTransferProgress(const TransferProgress& progress) {
  // Only an operation the user waits for shows it; the views' own polls do not.
  if (!isLoading_ && !isRestoringSession_) return;
  transferProgress_ = progress;
  // Told only once the wait is long enough to be noticed, and then at most twice a second:
  // every notification rebuilds the views that listen, and a quick answer needs none.
  const WallTime now = timers_.now();
  if (now - busySince_ < Millis(1000) || now - progressToldAt_ < Millis(500)) return;
  progressToldAt_ = now;
  notify();
}

void ConfigProvider::changeAgentUrl(const std::string& address) {
  const std::string before = api.baseUrl;
  api.setBaseUrl(address);
  if (api.baseUrl != before) error_.reset();
}

void ConfigProvider::setLanguage(AppLanguage language) {
  language_ = language;
  currentLanguage = language;
  preferences_.setString(kLanguageKey, std::string(languageName(language)));
  notify();
}

Task<void> ConfigProvider::doRefreshSystemStatus() {
  if (!isLoggedIn_) co_return;
  systemStatus_ = co_await api.getSystemStatus();
  agentAnswering_ = systemStatus_.has_value();
  notify();
}

void ConfigProvider::noteServiceStates(const std::vector<ServiceStatusModel>& services) {
  std::vector<std::string> failed;
  for (const ServiceStatusModel& service : services) {
    if (service.active == "failed") failed.push_back(service.name);
  }
  if (failed == failedServices_) return;
  failedServices_ = std::move(failed);
  notify();
}

Task<void> ConfigProvider::doRefreshAll() {
  if (!isLoggedIn_ || isLoading_) co_return;
  Busy busy(*this, "provider.status.updating");
  co_await doFetchAll();
}

Task<void> ConfigProvider::doFetchAll() {
  systemStatus_ = co_await api.getSystemStatus();
  agentAnswering_ = systemStatus_.has_value();
  Fetched<ConfigModel> running = co_await api.fetchRunningConfig();
  Fetched<ConfigModel> candidate = co_await api.fetchCandidateConfig();
  // A document the agent gave but this client cannot read names the member at fault,
  // instead of every view saying only that there is no configuration.
  for (const Fetched<ConfigModel>* fetched : {&running, &candidate}) {
    if (!fetched->ok() && fetched->failure.unreadable) {
      const std::string& part = fetched->failure.unreadablePart;
      setError(part.empty() ? "provider.error.config_unreadable_plain"
                            : "provider.error.config_unreadable",
               {{"why", part}});
      break;
    }
  }
  runningConfig_ = std::move(running.value);
  candidateConfig_ = std::move(candidate.value);
  // What is pending follows what the agent holds, not what this client stored before.
  Task<void> comparing = updatePendingChanges();
  co_await comparing;
  notify();
}

bool ConfigProvider::loadRemember(const Preferences& preferences) {
  return preferences.getBool(kRememberKey).value_or(false);
}

std::optional<std::string> ConfigProvider::loadRememberedUsername(const Preferences& preferences) {
  if (!loadRemember(preferences)) return std::nullopt;
  return preferences.getString(kRememberUserKey);
}

// --- Change workflow ----------------------------------------------------------------------

Task<bool> ConfigProvider::doUpdateCandidate(ConfigModel document) {
  Busy busy(*this, "provider.status.saving_candidate");
  Task<std::optional<std::string>> storing = api.storeCandidateConfig(document);
  const std::optional<std::string> failure = co_await storing;
  const bool stored = !failure;
  if (stored) {
    candidateConfig_ = std::move(document);
    // Switching a route off and on again leaves nothing to apply.
    Task<void> comparing = updatePendingChanges();
    co_await comparing;
  } else {
    setErrorText(*failure);
  }
  co_return stored;
}

Task<bool> ConfigProvider::doDiscardChanges() {
  Busy busy(*this, "provider.status.discarding");
  std::optional<ConfigModel> running = co_await api.getRunningConfig();
  if (!running) {
    setError("provider.error.get_running_failed");
    co_return false;
  }
  const bool stored = co_await api.setCandidateConfig(*running);
  if (stored) {
    runningConfig_ = running;
    candidateConfig_ = std::move(running);
    setPendingChanges(false);
    error_.reset();
  } else {
    setError("provider.error.discard_failed");
  }
  co_return stored;
}

Task<std::vector<ConfigChange>> ConfigProvider::reviewChanges() const {
  // Copies of the documents: they share everything and nobody changes them.
  std::function<std::vector<ConfigChange>()> compare = [running = runningConfig_,
                                                        candidate = candidateConfig_]() {
    return diffConfigs(running ? &*running : nullptr, candidate ? &*candidate : nullptr);
  };
  Task<std::vector<ConfigChange>> comparing =
      onWorkerThread<std::vector<ConfigChange>>(std::move(compare));
  std::vector<ConfigChange> changes = co_await comparing;
  co_return changes;
}

int ConfigProvider::clampRollbackSeconds(std::optional<std::int64_t> timeoutSec) {
  if (!timeoutSec) return 30;
  const std::int64_t value = *timeoutSec;
  if (value <= 0) return 30;
  if (value < 10) return 10;
  if (value > 600) return 600;
  return static_cast<int>(value);
}

Task<bool> ConfigProvider::doApplyChanges() {
  if (!candidateConfig_) co_return false;
  Busy busy(*this, "provider.status.applying");
  std::optional<std::string> failure = co_await api.applyConfig();
  if (failure) {
    setErrorText(std::move(*failure));
    co_return false;
  }
  applyStatus_ = ApplyStatus::unconfirmed;
  setPendingChanges(false);
  error_.reset();
  const auto& document = candidateConfig_ ? candidateConfig_ : runningConfig_;
  std::optional<std::int64_t> timeout;
  if (document) timeout = document->settings->rollbackTimeoutSec;
  startRollbackTimer(clampRollbackSeconds(timeout));
  co_return true;
}

void ConfigProvider::startRollbackTimer(int seconds) {
  stopRollbackTimer();
  rollbackSecondsLeft_ = seconds;
  rollbackTimer_.startPeriodic(timers_, std::chrono::seconds(1), [this]() { onRollbackTick(); });
}

void ConfigProvider::stopRollbackTimer() {
  rollbackTimer_.cancel();
  rollbackSecondsLeft_ = 0;
}

void ConfigProvider::onRollbackTick() {
  if (rollbackSecondsLeft_ <= 1) {
    // The agent has rolled back on its own by now; reload what it holds.
    stopRollbackTimer();
    applyStatus_ = ApplyStatus::idle;
    setPendingChanges(false);
    scope_.spawn(doFetchAll());
    return;
  }
  --rollbackSecondsLeft_;
  notify();
}

Task<bool> ConfigProvider::doConfirmChanges() {
  Busy busy(*this, "provider.status.confirming");
  const bool confirmed = co_await api.confirmConfig();
  if (!confirmed) {
    setError("provider.error.confirm_failed");
    co_return false;
  }
  stopRollbackTimer();
  applyStatus_ = ApplyStatus::idle;
  setPendingChanges(false);
  statusMessage_.reset();
  co_await doFetchAll();
  co_return true;
}

Task<bool> ConfigProvider::doRollbackChanges() {
  Busy busy(*this, "provider.status.rolling_back");
  const bool answer = co_await api.rollbackConfig();
  stopRollbackTimer();
  applyStatus_ = ApplyStatus::idle;
  setPendingChanges(false);
  statusMessage_.reset();
  co_await doFetchAll();
  co_return answer;
}

}  // namespace velmora
