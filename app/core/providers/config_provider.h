#pragma once
// The one observable session and change-workflow state that every view shares.
//
// The root view creates it once; it lives until the process ends. Every change of a
// member that a view shows is followed by one change notification (`changes()`); views
// subscribe, keep the Subscription as a member (so they are never called after they are
// gone) and rebuild from the current members. Views change state only through the
// operations below.
//
// Session half: start-up (language, saved address and remembered session), login and
// logout, the agent address, language, system status, remembered user, role test.
// Workflow half: candidate edits, discard, apply with the commit-confirm countdown,
// confirm and rollback. The agent rolls the configuration back by itself unless the
// client confirms in time; the client counts down in step and, when its countdown runs
// out, takes the apply as rolled back and reloads both documents without a call of its
// own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/base/async.h"
#include "app/core/base/change_notifier.h"
#include "app/core/document/config_diff.h"
#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/services/api_service.h"
#include "app/core/base/timer_source.h"

namespace velmora {

class Preferences;

enum class ApplyStatus { idle, unconfirmed };

class ConfigProvider {
 public:
  // Preference keys of the session.
  static constexpr const char* kUrlKey = "firewall_url";
  static constexpr const char* kTokenKey = "firewall_token";
  static constexpr const char* kRoleKey = "firewall_role";
  static constexpr const char* kUserKey = "firewall_user";
  static constexpr const char* kRememberKey = "firewall_remember";
  static constexpr const char* kRememberUserKey = "firewall_remember_user";
  static constexpr const char* kLanguageKey = "app_language";
  // How long start-up waits for the agent to accept a remembered session.
  static constexpr Millis kSessionCheckLimit{6000};

  // Starts restoring the language, the saved address and a remembered session; does not
  // wait for it. `preferences` and `timers` must outlive the provider.
  explicit ConfigProvider(Preferences& preferences, TimerSource& timers = TimerSource::system());
  ~ConfigProvider();
  ConfigProvider(const ConfigProvider&) = delete;
  ConfigProvider& operator=(const ConfigProvider&) = delete;

  // The change notification.
  ChangeNotifier& changes() { return changes_; }

  // The process's only agent client.
  ApiService api;
  // The desktop user's preferences (the settings page reads its own keys there).
  Preferences& preferences() { return preferences_; }

  // --- Members (read-only for views) ------------------------------------------------
  bool isLoggedIn() const { return isLoggedIn_; }
  bool isLoading() const { return isLoading_; }
  bool isRestoringSession() const { return isRestoringSession_; }
  bool hasPendingChanges() const { return hasPendingChanges_; }
  // The error of the last failed attempt, in the language shown now; none once the attempt
  // is over (a logout, a new login, a new agent address).
  std::optional<std::string> errorMessage() const;
  // False after a status read that got no answer (agent stopped, certificate changed,
  // garbage); true again with the next answer.
  bool agentAnswering() const { return agentAnswering_; }
  const std::optional<std::string>& statusMessage() const { return statusMessage_; }
  // While an operation runs (isLoading): how much of the answer it waits for has arrived
  // (the login, the session check, the documents), for a slow link to show that it moves.
  const std::optional<TransferProgress>& transferProgress() const { return transferProgress_; }
  const std::optional<ConfigModel>& runningConfig() const { return runningConfig_; }
  const std::optional<ConfigModel>& candidateConfig() const { return candidateConfig_; }
  const std::optional<nlohmann::json>& systemStatus() const { return systemStatus_; }
  ApplyStatus applyStatus() const { return applyStatus_; }
  int rollbackSecondsLeft() const { return rollbackSecondsLeft_; }
  bool rollbackTimerRunning() const { return rollbackTimer_.active(); }
  AppLanguage language() const { return language_; }

  // The document editors work on: the candidate when there is one, else the running one.
  const std::optional<ConfigModel>& workingConfig() const {
    return candidateConfig_ ? candidateConfig_ : runningConfig_;
  }
  // Unapplied changes: the candidate differs from the running document in what a user
  // edits (the agent's own members "version", "revision" and "updated_at" aside).
  bool hasUnappliedChanges() const { return hasPendingChanges_; }

  // --- Session --------------------------------------------------------------------------
  // Every asynchronous operation runs to its end in the provider, also when the view that
  // awaits it is closed meanwhile (that view then just does not see the result).
  Task<void> login(std::string username, std::string password, bool remember = false) {
    return runIn(scope_, doLogin(std::move(username), std::move(password), remember));
  }
  Task<void> logout() { return runIn(scope_, doLogout()); }
  // Hands the address to the agent client (normalised there; the token is dropped).
  // Nothing is saved or notified: a successful login saves it. An error of an attempt
  // against another address is dropped.
  void changeAgentUrl(const std::string& address);
  // Drops the error of the last attempt (the user started changing what it was about).
  void clearError();
  void setLanguage(AppLanguage language);
  Task<void> refreshSystemStatus() { return runIn(scope_, doRefreshSystemStatus()); }
  // Stores a freshly read status without notifying (the updates card does this).
  void storeSystemStatusQuietly(std::optional<nlohmann::json> status) {
    systemStatus_ = std::move(status);
  }
  // The names of the services the last read of their states found failed, in its order
  // (the main screen's banner). Every read of the states hands them in; a change notifies.
  const std::vector<std::string>& failedServices() const { return failedServices_; }
  void noteServiceStates(const std::vector<ServiceStatusModel>& services);
  Task<void> refreshAll() { return runIn(scope_, doRefreshAll()); }
  Task<void> fetchAll() { return runIn(scope_, doFetchAll()); }
  static bool loadRemember(const Preferences& preferences);
  static std::optional<std::string> loadRememberedUsername(const Preferences& preferences);
  bool isAdmin() const { return api.role && *api.role == "admin"; }

  // --- Change workflow --------------------------------------------------------------------
  // True when the agent stored the document; else errorMessage() says why (the agent's
  // reason when it gave one).
  Task<bool> updateCandidate(ConfigModel document) {
    return runIn(scope_, doUpdateCandidate(std::move(document)));
  }
  Task<bool> discardChanges() { return runIn(scope_, doDiscardChanges()); }
  Task<bool> applyChanges() { return runIn(scope_, doApplyChanges()); }
  Task<bool> confirmChanges() { return runIn(scope_, doConfirmChanges()); }
  Task<bool> rollbackChanges() { return runIn(scope_, doRollbackChanges()); }

  // What the candidate changes against the running document, for the review. Compared on
  // a worker thread (two large documents take a while); none without both documents. The
  // documents are those of the moment of the call.
  Task<std::vector<ConfigChange>> reviewChanges() const;

  // The countdown length for a configured rollback time-out (none: no document).
  static int clampRollbackSeconds(std::optional<std::int64_t> timeoutSec);

 private:
  // The operations themselves; the public ones run them in the provider's own scope, so
  // closing the view that started one never cuts it short.
  Task<void> doLogin(std::string username, std::string password, bool remember);
  Task<void> doLogout();
  Task<void> doRefreshSystemStatus();
  Task<void> doRefreshAll();
  Task<void> doFetchAll();
  Task<bool> doUpdateCandidate(ConfigModel document);
  Task<bool> doDiscardChanges();
  Task<bool> doApplyChanges();
  Task<bool> doConfirmChanges();
  Task<bool> doRollbackChanges();
  void notify() const { changes_.notifyListeners(); }
  // One operation that shows the provider busy: it starts with the status line of
  // `statusKey` and a notification; when it ends, however it ends, the status line goes
  // (unless kept), the provider is idle again and the listeners are told once more.
  class Busy {
   public:
    Busy(ConfigProvider& provider, const char* statusKey);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    void keepStatus() { keepStatus_ = true; }

   private:
    ConfigProvider& provider_;
    bool keepStatus_ = false;
  };
  // Whether the candidate holds changes the running document does not.
  Task<void> updatePendingChanges();
  void setPendingChanges(bool pending);
  void onTransferProgress(const TransferProgress& progress);
  void setError(std::string key, std::map<std::string, std::string> params = {});
  void setErrorText(std::string text);
  void loadLanguage();
  Task<void> loadSavedUrl();
  Task<void> startUp();
  void saveSession();
  void clearSession();
  void startRollbackTimer(int seconds);
  void stopRollbackTimer();
  void onRollbackTick();

  Preferences& preferences_;
  TimerSource& timers_;
  ChangeNotifier changes_;

  bool isLoggedIn_ = false;
  bool isLoading_ = false;
  bool closing_ = false;  // set while the provider is destroyed: nobody is told any more
  bool isRestoringSession_ = true;
  bool hasPendingChanges_ = false;
  std::uint64_t pendingGeneration_ = 0;
  // The error as a key and its values, translated when read, or a text from the agent.
  struct ErrorText {
    std::string key;
    std::map<std::string, std::string> params;
    std::string literal;
  };
  std::optional<ErrorText> error_;
  bool agentAnswering_ = true;
  std::optional<std::string> statusMessage_;
  std::optional<TransferProgress> transferProgress_;
  WallTime busySince_{};       // when the operation now running began
  WallTime progressToldAt_{};  // when its progress was last told
  std::optional<ConfigModel> runningConfig_;
  std::optional<ConfigModel> candidateConfig_;
  std::optional<nlohmann::json> systemStatus_;
  std::vector<std::string> failedServices_;
  ApplyStatus applyStatus_ = ApplyStatus::idle;
  int rollbackSecondsLeft_ = 0;
  AppLanguage language_ = AppLanguage::sv;

  Timer rollbackTimer_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
