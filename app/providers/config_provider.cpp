#include "app/providers/config_provider.h"

#include "app/services/preferences.h"
#include "app/services/tls_trust_io.h"
#include "app/worker_thread.h"

namespace velmora {

ConfigProvider::ConfigProvider(Preferences& preferences, TimerSource& timers)
    : api(preferences, timers), preferences_(preferences), timers_(timers) {
  scope_.spawn(startUp());
}

ConfigProvider::~ConfigProvider() = default;

Task<void> ConfigProvider::startUp() {
  _loadLanguage();
  co_await _loadSavedUrl();
}

bool ConfigProvider::hasUnappliedChanges() const {
  if (hasPendingChanges_) return true;
  return runningConfig_ && candidateConfig_ &&
         runningConfig_->revision < candidateConfig_->revision;
}

// --- Start-up --------------------------------------------------------------------------

void ConfigProvider::_loadLanguage() {
  auto stored = preferences_.getString(kLanguageKey);
  if (stored && *stored == "en") {
    language_ = AppLanguage::en;
    currentLanguage = AppLanguage::en;
  }
}

Task<void> ConfigProvider::_loadSavedUrl() {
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
        _clearSession();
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
  isLoading_ = true;
  errorMessage_.reset();
  statusMessage_ = std::string(tr("provider.status.connecting"));
  notify();

  const bool ok = co_await api.login(username, std::move(password), remember);
  if (ok) {
    isLoggedIn_ = true;
    statusMessage_ = std::string(tr("provider.status.logged_in"));
    preferences_.setString(kUrlKey, api.baseUrl);
    preferences_.setBool(kRememberKey, remember);
    if (remember) {
      preferences_.setString(kRememberUserKey, username);
      _saveSession();
    } else {
      preferences_.remove(kRememberUserKey);
      _clearSession();
    }
    co_await doFetchAll();
  } else {
    isLoggedIn_ = false;
    errorMessage_ = trp("provider.error.login_failed", {{"url", api.baseUrl}});
    statusMessage_.reset();
  }
  isLoading_ = false;
  notify();
}

void ConfigProvider::_saveSession() {
  if (api.token) preferences_.setString(kTokenKey, *api.token);
  if (api.role) preferences_.setString(kRoleKey, *api.role);
  if (api.user) preferences_.setString(kUserKey, *api.user);
}

void ConfigProvider::_clearSession() {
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
  _clearSession();
  notify();
}

void ConfigProvider::changeAgentUrl(const std::string& address) {
  api.setBaseUrl(address);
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
  notify();
}

Task<void> ConfigProvider::doRefreshAll() {
  if (!isLoggedIn_ || isLoading_) co_return;
  isLoading_ = true;
  statusMessage_ = std::string(tr("provider.status.updating"));
  notify();
  co_await doFetchAll();
  isLoading_ = false;
  statusMessage_.reset();
  notify();
}

Task<void> ConfigProvider::doFetchAll() {
  systemStatus_ = co_await api.getSystemStatus();
  runningConfig_ = co_await api.getRunningConfig();
  candidateConfig_ = co_await api.getCandidateConfig();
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

Task<void> ConfigProvider::doUpdateCandidate(ConfigModel document) {
  isLoading_ = true;
  statusMessage_ = std::string(tr("provider.status.saving_candidate"));
  notify();
  const bool stored = co_await api.setCandidateConfig(document);
  if (stored) {
    candidateConfig_ = std::move(document);
    hasPendingChanges_ = true;
    statusMessage_.reset();
  } else {
    errorMessage_ = std::string(tr("provider.error.save_candidate_failed"));
  }
  isLoading_ = false;
  notify();
}

Task<bool> ConfigProvider::doDiscardChanges() {
  isLoading_ = true;
  statusMessage_ = std::string(tr("provider.status.discarding"));
  notify();
  std::optional<ConfigModel> running = co_await api.getRunningConfig();
  if (!running) {
    errorMessage_ = std::string(tr("provider.error.get_running_failed"));
    statusMessage_.reset();
    isLoading_ = false;
    notify();
    co_return false;
  }
  const bool stored = co_await api.setCandidateConfig(*running);
  if (stored) {
    runningConfig_ = running;
    candidateConfig_ = std::move(running);
    hasPendingChanges_ = false;
    statusMessage_.reset();
    errorMessage_.reset();
  } else {
    errorMessage_ = std::string(tr("provider.error.discard_failed"));
    statusMessage_.reset();
  }
  isLoading_ = false;
  notify();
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
  isLoading_ = true;
  statusMessage_ = std::string(tr("provider.status.applying"));
  notify();
  std::optional<std::string> failure = co_await api.applyConfig();
  if (failure) {
    errorMessage_ = std::move(failure);
    statusMessage_.reset();
    isLoading_ = false;
    notify();
    co_return false;
  }
  applyStatus_ = ApplyStatus::unconfirmed;
  hasPendingChanges_ = false;
  statusMessage_.reset();
  errorMessage_.reset();
  const auto& document = candidateConfig_ ? candidateConfig_ : runningConfig_;
  std::optional<std::int64_t> timeout;
  if (document) timeout = document->settings->rollbackTimeoutSec;
  _startRollbackTimer(clampRollbackSeconds(timeout));
  isLoading_ = false;
  notify();
  co_return true;
}

void ConfigProvider::_startRollbackTimer(int seconds) {
  _stopRollbackTimer();
  rollbackSecondsLeft_ = seconds;
  rollbackTimer_.startPeriodic(timers_, std::chrono::seconds(1), [this]() { onRollbackTick(); });
}

void ConfigProvider::_stopRollbackTimer() {
  rollbackTimer_.cancel();
  rollbackSecondsLeft_ = 0;
}

void ConfigProvider::onRollbackTick() {
  if (rollbackSecondsLeft_ <= 1) {
    // The agent has rolled back on its own by now; reload what it holds.
    _stopRollbackTimer();
    applyStatus_ = ApplyStatus::idle;
    hasPendingChanges_ = false;
    scope_.spawn(doFetchAll());
    return;
  }
  --rollbackSecondsLeft_;
  notify();
}

Task<bool> ConfigProvider::doConfirmChanges() {
  isLoading_ = true;
  statusMessage_ = std::string(tr("provider.status.confirming"));
  notify();
  const bool confirmed = co_await api.confirmConfig();
  if (!confirmed) {
    errorMessage_ = std::string(tr("provider.error.confirm_failed"));
    statusMessage_.reset();
    isLoading_ = false;
    notify();
    co_return false;
  }
  _stopRollbackTimer();
  applyStatus_ = ApplyStatus::idle;
  hasPendingChanges_ = false;
  statusMessage_.reset();
  co_await doFetchAll();
  isLoading_ = false;
  notify();
  co_return true;
}

Task<bool> ConfigProvider::doRollbackChanges() {
  isLoading_ = true;
  statusMessage_ = std::string(tr("provider.status.rolling_back"));
  notify();
  const bool answer = co_await api.rollbackConfig();
  _stopRollbackTimer();
  applyStatus_ = ApplyStatus::idle;
  hasPendingChanges_ = false;
  statusMessage_.reset();
  co_await doFetchAll();
  isLoading_ = false;
  notify();
  co_return answer;
}

}  // namespace velmora
