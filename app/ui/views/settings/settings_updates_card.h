#pragma once
// The settings page's updates card: one check asks the agent for its update state and the
// release host for the newest desktop client; the firmware is downloaded and verified by
// the agent, installed, and the agent's restart followed until the new version answers;
// the agent versions the appliance keeps are listed and one can be restored; the desktop
// client downloads, verifies and installs its own update.
//
// The card's state is its own and ends with the settings page; a running follow-up stops
// with it (its coroutine lives in the card's scope).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <nlohmann/json.hpp>

#include "app/core/base/async.h"
#include "app/ui/views/settings/settings_card_parts.h"
#include "app/core/views/settings/settings_rules.h"
#include "app/core/services/update_types.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class UpdateService;

class UpdatesCard : public Gtk::Box {
 public:
  // Every agent poll of the restart follow-up waits this long, and asks this long at most.
  static constexpr Millis kPollPause{3000};
  static constexpr Millis kPollLimit{4000};

  // `provider`, `timers` and `updates` outlive the card.
  UpdatesCard(ConfigProvider& provider, TimerSource& timers, UpdateService& updates);
  ~UpdatesCard() override;

  // Reads the retained versions (the page does this when it opens).
  void loadVersions();

  // --- For tests and the page --------------------------------------------------------
  Gtk::Button& checkButton() { return check_; }
  Gtk::Button& firmwareDownloadButton() { return firmwareDownload_; }
  Gtk::Button& firmwareUpgradeButton() { return firmwareUpgrade_; }
  Gtk::Button& desktopDownloadButton() { return desktopDownload_; }
  Gtk::Button& desktopUpgradeButton() { return desktopUpgrade_; }
  Gtk::Button& versionsRefreshButton() { return versionsRefresh_; }
  // The restore button of a retained version; null when the row has none.
  Gtk::Button* restoreButton(const std::string& version);
  Glib::ustring statusText() const { return status_.get_visible() ? status_.get_text() : ""; }
  Glib::ustring agentRowText() const { return agentText_.get_text(); }
  Glib::ustring webuiRowText() const { return webuiText_.get_text(); }
  Glib::ustring desktopRowText() const { return desktopText_.get_text(); }
  bool versionRowsShown() const { return agentRow_.get_visible(); }
  bool desktopRowShown() const { return desktopRow_.get_visible(); }
  bool firmwareVerified() const { return firmwareVerified_; }
  bool desktopVerified() const { return desktopVerified_; }
  bool upgrading() const { return upgrading_; }
  bool restoring() const { return restoring_; }
  bool loadingVersions() const { return loadingVersions_; }
  bool checking() const { return checking_; }
  const std::optional<std::vector<RetainedVersion>>& retainedVersions() const { return versions_; }
  // The open confirmation question, or null.
  Gtk::Dialog* openQuestion() { return question_.get(); }

 private:
  Task<void> check();
  Task<void> downloadFirmware();
  Task<void> upgradeFirmware();
  Task<void> restoreVersion(std::string version);
  Task<void> readVersions();
  Task<void> downloadDesktop();
  Task<void> upgradeDesktop();
  // Polls the agent until it answers with `target` (any version when none), then reads
  // its status; gives up after kRestartPollLimit.
  Task<void> followRestart(std::optional<std::string> target);
  // The card's question: true for "Continue".
  Task<bool> ask(Glib::ustring title, Glib::ustring body);

  void setStatus(std::optional<std::string> text);
  // Shows the state; the version rows are rebuilt on idle (a row's button may be the
  // one whose click changed the state).
  void refresh();
  void rebuildVersionRows();
  void buildLayout();

  ConfigProvider& provider_;
  TimerSource& timers_;
  UpdateService& updates_;

  // State
  bool checking_ = false;
  bool checked_ = false;
  std::optional<nlohmann::json> checkResult_;
  std::optional<DesktopUpdate> desktopUpdate_;
  bool downloading_ = false;
  bool firmwareVerified_ = false;
  bool upgrading_ = false;
  bool desktopDownloading_ = false;
  bool desktopVerified_ = false;
  std::optional<std::string> status_text_;
  std::optional<std::vector<RetainedVersion>> versions_;
  std::optional<std::string> runningVersion_;
  bool loadingVersions_ = false;
  bool restoring_ = false;
  std::optional<std::string> restoreTarget_;

  // Widgets
  Gtk::Box header_;
  Gtk::Label title_;
  ProgressButton check_;
  Gtk::Label intro_;
  Gtk::Box agentRow_;
  Gtk::Label agentName_;
  Gtk::Label agentText_;
  Gtk::Box webuiRow_;
  Gtk::Label webuiName_;
  Gtk::Label webuiText_;
  Gtk::Box firmwareButtons_;
  ProgressButton firmwareDownload_;
  ProgressButton firmwareUpgrade_;
  Gtk::Label* firmwareBadge_ = nullptr;
  Gtk::Separator desktopDivider_;
  Gtk::Box desktopRow_;
  Gtk::Box desktopLine_;
  Gtk::Label desktopName_;
  Gtk::Label desktopText_;
  Gtk::Box desktopButtons_;
  ProgressButton desktopDownload_;
  ProgressButton desktopUpgrade_;
  Gtk::Label* desktopBadge_ = nullptr;
  Gtk::Separator versionsDivider_;
  Gtk::Box versionsHeader_;
  Gtk::Label versionsTitle_;
  ProgressButton versionsRefresh_;
  Gtk::Label versionsBody_;
  Gtk::Box versionRows_;
  Gtk::Label status_;

  std::unique_ptr<Gtk::Dialog> question_;
  sigc::connection rebuildRows_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
