#include "app/ui/views/settings/settings_updates_card.h"

#include <glibmm/main.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/services/update_service_io.h"
#include "app/core/format/time_format.h"

namespace velmora {

namespace {

Gtk::Label* badge() {
  Gtk::Label* icon = iconLabel(Icon::verified, 22);
  icon->get_style_context()->add_class("ok-text");
  icon->set_no_show_all(true);
  return icon;
}

void styleSmall(Gtk::Label& label, const char* colourClass) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.get_style_context()->add_class("settings-small");
  if (colourClass) label.get_style_context()->add_class(colourClass);
}

}  // namespace

// --- The card ----------------------------------------------------------------------------

UpdatesCard::UpdatesCard(ConfigProvider& provider, TimerSource& timers, UpdateService& updates)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      timers_(timers),
      updates_(updates),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      check_(Icon::refresh, ""),
      agentRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      webuiRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      firmwareButtons_(Gtk::ORIENTATION_HORIZONTAL, 10),
      firmwareDownload_(Icon::download, ""),
      firmwareUpgrade_(Icon::upgrade, ""),
      desktopRow_(Gtk::ORIENTATION_VERTICAL, 8),
      desktopLine_(Gtk::ORIENTATION_HORIZONTAL, 8),
      desktopButtons_(Gtk::ORIENTATION_HORIZONTAL, 10),
      desktopDownload_(Icon::download, ""),
      desktopUpgrade_(Icon::upgrade, ""),
      versionsHeader_(Gtk::ORIENTATION_HORIZONTAL, 8),
      versionsRefresh_(Icon::refresh, ""),
      versionRows_(Gtk::ORIENTATION_VERTICAL, 6),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  buildLayout();
  refresh();
}

UpdatesCard::~UpdatesCard() {
  rebuildRows_.disconnect();
}

void UpdatesCard::buildLayout() {
  get_style_context()->add_class("card");
  header_.pack_start(*iconLabel(Icon::sync, 22), Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("settings-card-title");
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  check_.get_style_context()->add_class("accent");
  check_.set_valign(Gtk::ALIGN_CENTER);
  check_.signal_clicked().connect([this] { scope_.spawn(check()); });
  header_.pack_end(check_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  styleSmall(intro_, "muted");
  pack_start(intro_, Gtk::PACK_SHRINK);

  for (auto [row, name, value] : {std::tuple{&agentRow_, &agentName_, &agentText_},
                                  std::tuple{&webuiRow_, &webuiName_, &webuiText_}}) {
    name->set_xalign(0);
    name->set_size_request(110, -1);
    name->get_style_context()->add_class("settings-row-name");
    value->set_xalign(0);
    value->set_line_wrap(true);
    value->get_style_context()->add_class("settings-version-text");
    row->pack_start(*name, Gtk::PACK_SHRINK);
    row->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*row, Gtk::PACK_SHRINK);
  }

  firmwareDownload_.get_style_context()->add_class("settings-download");
  firmwareDownload_.signal_clicked().connect([this] { scope_.spawn(downloadFirmware()); });
  firmwareUpgrade_.get_style_context()->add_class("settings-upgrade");
  firmwareUpgrade_.signal_clicked().connect([this] { scope_.spawn(upgradeFirmware()); });
  firmwareBadge_ = badge();
  firmwareButtons_.pack_start(firmwareDownload_, Gtk::PACK_SHRINK);
  firmwareButtons_.pack_start(firmwareUpgrade_, Gtk::PACK_SHRINK);
  firmwareButtons_.pack_start(*firmwareBadge_, Gtk::PACK_SHRINK);
  pack_start(firmwareButtons_, Gtk::PACK_SHRINK);

  pack_start(desktopDivider_, Gtk::PACK_SHRINK);
  desktopName_.set_xalign(0);
  desktopName_.set_size_request(110, -1);
  desktopName_.get_style_context()->add_class("settings-row-name");
  desktopText_.set_xalign(0);
  desktopText_.set_line_wrap(true);
  desktopText_.get_style_context()->add_class("settings-version-text");
  desktopLine_.pack_start(desktopName_, Gtk::PACK_SHRINK);
  desktopLine_.pack_start(desktopText_, Gtk::PACK_EXPAND_WIDGET);
  desktopRow_.pack_start(desktopLine_, Gtk::PACK_SHRINK);
  desktopDownload_.get_style_context()->add_class("settings-download");
  desktopDownload_.signal_clicked().connect([this] { scope_.spawn(downloadDesktop()); });
  desktopUpgrade_.get_style_context()->add_class("settings-upgrade");
  desktopUpgrade_.signal_clicked().connect([this] { scope_.spawn(upgradeDesktop()); });
  desktopBadge_ = badge();
  desktopButtons_.pack_start(desktopDownload_, Gtk::PACK_SHRINK);
  desktopButtons_.pack_start(desktopUpgrade_, Gtk::PACK_SHRINK);
  desktopButtons_.pack_start(*desktopBadge_, Gtk::PACK_SHRINK);
  desktopRow_.pack_start(desktopButtons_, Gtk::PACK_SHRINK);
  pack_start(desktopRow_, Gtk::PACK_SHRINK);

  pack_start(versionsDivider_, Gtk::PACK_SHRINK);
  versionsHeader_.pack_start(*iconLabel(Icon::history, 20), Gtk::PACK_SHRINK);
  versionsTitle_.set_xalign(0);
  versionsTitle_.get_style_context()->add_class("settings-subtitle");
  versionsHeader_.pack_start(versionsTitle_, Gtk::PACK_EXPAND_WIDGET);
  versionsRefresh_.get_style_context()->add_class("flat");
  versionsRefresh_.set_valign(Gtk::ALIGN_CENTER);
  versionsRefresh_.signal_clicked().connect([this] { loadVersions(); });
  versionsHeader_.pack_end(versionsRefresh_, Gtk::PACK_SHRINK);
  pack_start(versionsHeader_, Gtk::PACK_SHRINK);
  styleSmall(versionsBody_, "muted");
  pack_start(versionsBody_, Gtk::PACK_SHRINK);
  pack_start(versionRows_, Gtk::PACK_SHRINK);

  styleSmall(status_, "settings-status");
  status_.set_selectable(true);
  status_.set_no_show_all(true);
  pack_start(status_, Gtk::PACK_SHRINK);
  show_all();
  // Shown only after a check.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
           &agentRow_, &webuiRow_, &firmwareButtons_, &desktopDivider_, &desktopRow_}) {
    w->set_no_show_all(true);
  }
}

void UpdatesCard::setStatus(std::optional<std::string> value) {
  status_text_ = std::move(value);
  refresh();
}

void UpdatesCard::refresh() {
  title_.set_text(text("settings.uppdateringar"));
  check_.setText(text("settings.kontrollera"));
  check_.setBusy(checking_);
  check_.set_sensitive(!checking_);
  intro_.set_text(text("settings.klicka_pa_kontrollera_for_att_se"));
  intro_.set_visible(!checked_);

  const bool rows = checked_ && checkResult_.has_value();
  agentRow_.set_visible(rows);
  webuiRow_.set_visible(rows);
  firmwareButtons_.set_visible(rows);
  if (rows) {
    agentName_.set_text(text("settings.agent_label"));
    webuiName_.set_text(text("settings.webui_label"));
    for (auto [key, label] : {std::pair{"agent", &agentText_}, std::pair{"webui", &webuiText_}}) {
      const ComponentVersions versions = componentVersions(*checkResult_, key);
      label->set_text(nowLatestText(versions.current, versions.available));
      auto style = label->get_style_context();
      style->remove_class("settings-caution-text");
      style->remove_class("muted");
      style->add_class(versions.updatable ? "settings-caution-text" : "muted");
      agentName_.show();
      label->show();
    }
    agentName_.show();
    webuiName_.show();
    firmwareDownload_.setText(text("settings.ladda_ner"));
    firmwareDownload_.setBusy(downloading_);
    firmwareDownload_.set_sensitive(firmwareOffered(*checkResult_) && !downloading_ && !upgrading_);
    firmwareUpgrade_.setText(text("settings.uppgradera"));
    firmwareUpgrade_.setBusy(upgrading_);
    firmwareUpgrade_.set_sensitive(firmwareVerified_ && !upgrading_);
    firmwareDownload_.show_all();
    firmwareUpgrade_.show_all();
    firmwareDownload_.setBusy(downloading_);
    firmwareUpgrade_.setBusy(upgrading_);
    firmwareBadge_->set_visible(firmwareVerified_);
  }

  desktopDivider_.set_visible(checked_);
  desktopRow_.set_visible(checked_);
  if (checked_) {
    desktopName_.set_text(text("settings.desktop_label"));
    const std::optional<std::string> latest =
        desktopUpdate_ ? std::optional<std::string>(desktopUpdate_->latestVersion) : std::nullopt;
    desktopText_.set_text(nowLatestText(std::string(kDesktopVersion), latest));
    const bool available = desktopUpdate_ && desktopUpdate_->available;
    auto style = desktopText_.get_style_context();
    style->remove_class("settings-caution-text");
    style->remove_class("muted");
    style->add_class(available ? "settings-caution-text" : "muted");
    desktopLine_.show_all();
    desktopButtons_.show();
    desktopDownload_.setText(text("settings.ladda_ner"));
    desktopDownload_.set_sensitive(available && !desktopDownloading_);
    desktopUpgrade_.setText(text("settings.uppgradera"));
    desktopUpgrade_.set_sensitive(desktopVerified_);
    desktopDownload_.show_all();
    desktopUpgrade_.show_all();
    desktopDownload_.setBusy(desktopDownloading_);
    desktopUpgrade_.setBusy(false);
    desktopBadge_->set_visible(desktopVerified_);
  }

  versionsTitle_.set_text(text("settings.tidigare_versioner"));
  versionsRefresh_.setBusy(loadingVersions_);
  versionsRefresh_.set_sensitive(!loadingVersions_);
  versionsRefresh_.get_accessible()->set_name(text("settings.refresh_versions"));
  versionsRefresh_.set_tooltip_text(text("settings.refresh_versions"));
  versionsBody_.set_text(text("settings.retained_versions_body"));

  status_.set_text(status_text_.value_or(""));
  status_.set_visible(status_text_.has_value());

  if (!rebuildRows_.connected()) {
    rebuildRows_ = Glib::signal_idle().connect([this] {
      rebuildVersionRows();
      return false;
    });
  }
}

void UpdatesCard::rebuildVersionRows() {
  removeChildren(versionRows_);
  if (!versions_ || versions_->empty()) {
    auto* none =
        Gtk::make_managed<Gtk::Label>(text("settings.inga_tidigare_versioner_sparade_annu"));
    styleSmall(*none, "faint");
    versionRows_.pack_start(*none, Gtk::PACK_SHRINK);
    versionRows_.show_all();
    return;
  }
  for (const RetainedVersion& version : *versions_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_size_request(-1, 38);  // the same height with and without a button
    auto* name = Gtk::make_managed<Gtk::Label>(version.version);
    name->set_xalign(0);
    name->set_size_request(90, -1);
    name->get_style_context()->add_class("settings-row-name");
    row->pack_start(*name, Gtk::PACK_SHRINK);
    const std::string date =
        version.archivedAt.empty()
            ? std::string()
            : trp("settings.saved_at", {{"date", formatServerTime(version.archivedAt)}});
    auto* saved = Gtk::make_managed<Gtk::Label>(date);
    styleSmall(*saved, "muted");
    saved->set_line_wrap(false);
    saved->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*saved, Gtk::PACK_EXPAND_WIDGET);
    if (runningVersion_ && version.version == *runningVersion_) {
      auto* running = Gtk::make_managed<Gtk::Label>(text("settings.kors_nu"));
      running->get_style_context()->add_class("settings-running");
      row->pack_end(*running, Gtk::PACK_SHRINK);
    } else {
      auto* restore = Gtk::make_managed<ProgressButton>(Icon::restore, text("settings.aterstall"));
      restore->get_style_context()->add_class("settings-restore");
      restore->set_name("restore-" + version.version);
      setAccessibleText(*restore, itemActionName(text("settings.aterstall"), version.version));
      restore->set_sensitive(!restoring_);
      const std::string target = version.version;
      restore->signal_clicked().connect([this, target] { scope_.spawn(restoreVersion(target)); });
      row->pack_end(*restore, Gtk::PACK_SHRINK);
      row->show_all();
      restore->setBusy(restoreTarget_ && *restoreTarget_ == version.version);
    }
    versionRows_.pack_start(*row, Gtk::PACK_SHRINK);
    if (runningVersion_ && version.version == *runningVersion_) row->show_all();
  }
}

Gtk::Button* UpdatesCard::restoreButton(const std::string& version) {
  for (Gtk::Widget* row : versionRows_.get_children()) {
    auto* box = dynamic_cast<Gtk::Box*>(row);
    if (!box) continue;
    for (Gtk::Widget* child : box->get_children()) {
      if (child->get_name() == "restore-" + version) return dynamic_cast<Gtk::Button*>(child);
    }
  }
  return nullptr;
}

// --- Operations ------------------------------------------------------------------------

Task<bool> UpdatesCard::ask(Glib::ustring title, Glib::ustring body) {
  Task<bool> asking = askSettingsQuestion(*this, question_, std::move(title), std::move(body));
  const bool answer = co_await asking;
  co_return answer;
}

Task<void> UpdatesCard::check() {
  checking_ = true;
  status_text_.reset();
  firmwareVerified_ = false;
  desktopVerified_ = false;
  refresh();
  Task<std::optional<nlohmann::json>> asking = provider_.api.updateCheck();
  std::optional<nlohmann::json> result = co_await asking;
  Task<std::optional<DesktopUpdate>> desktopAsking = updates_.checkDesktopUpdate();
  std::optional<DesktopUpdate> desktop = co_await desktopAsking;
  checkResult_ = std::move(result);
  desktopUpdate_ = std::move(desktop);
  checked_ = true;
  checking_ = false;
  if (!checkResult_) status_text_ = std::string(tr("settings.update_check_failed"));
  refresh();
  loadVersions();
}

Task<void> UpdatesCard::downloadFirmware() {
  downloading_ = true;
  status_text_.reset();
  refresh();
  Task<std::optional<std::string>> downloading = provider_.api.updateDownload();
  std::optional<std::string> failure = co_await downloading;
  downloading_ = false;
  firmwareVerified_ = !failure.has_value();
  setStatus(failure ? *failure : std::string(tr("settings.firmware_downloaded_verified")));
}

Task<void> UpdatesCard::upgradeFirmware() {
  Task<bool> asking =
      ask(text("settings.upgrade_firewall_title"), text("settings.upgrade_firewall_body"));
  const bool go = co_await asking;
  if (!go) co_return;
  std::optional<std::string> target = upgradeTarget(checkResult_);
  upgrading_ = true;
  setStatus(std::string(tr("settings.starting_install")));
  Task<std::optional<std::string>> applying = provider_.api.updateApply();
  std::optional<std::string> failure = co_await applying;
  if (failure) {
    // The request never reached the agent (or it refused): nothing restarts.
    upgrading_ = false;
    setStatus(*failure);
    co_return;
  }
  Task<void> following = followRestart(std::move(target));
  co_await following;
}

Task<void> UpdatesCard::restoreVersion(std::string version) {
  Task<bool> asking = ask(trp("settings.rollback_confirm_title", {{"version", version}}),
                          trp("settings.rollback_confirm_body", {{"version", version}}));
  const bool go = co_await asking;
  if (!go) co_return;
  restoring_ = true;
  restoreTarget_ = version;
  setStatus(std::string(tr("settings.starting_rollback")));
  Task<std::optional<std::string>> restoring = provider_.api.rollbackToVersion(version);
  std::optional<std::string> failure = co_await restoring;
  if (failure) {
    restoring_ = false;
    restoreTarget_.reset();
    setStatus(*failure);
    co_return;
  }
  Task<void> following = followRestart(version);
  co_await following;
  restoring_ = false;
  restoreTarget_.reset();
  refresh();
  loadVersions();
}

Task<void> UpdatesCard::followRestart(std::optional<std::string> target) {
  int elapsed = kRestartPollStep;
  std::optional<std::string> answered;
  while (true) {
    if (elapsed > kRestartPollLimit) {
      upgrading_ = false;
      setStatus(std::string(tr("settings.upgrade_taking_long")));
      co_return;
    }
    CallbackAwaiter<bool> pause = sleepFor(timers_, kPollPause);
    co_await pause;
    Task<std::optional<std::string>> asking = provider_.api.getAgentVersion(kPollLimit);
    answered = co_await asking;
    if (restartReached(answered, target)) break;
    setStatus(restartProgressText(answered, elapsed));
    elapsed += kRestartPollStep;
  }
  Task<std::optional<nlohmann::json>> reading = provider_.api.getSystemStatus(kPollLimit);
  std::optional<nlohmann::json> status = co_await reading;
  upgrading_ = false;
  firmwareVerified_ = false;
  checkResult_.reset();
  const std::string version = answered.value_or("");
  if (!status) {
    setStatus(trp("settings.upgrade_complete_relogin", {{"ver", version}}));
    Task<void> leaving = provider_.logout();
    co_await leaving;
    co_return;
  }
  provider_.storeSystemStatusQuietly(std::move(status));
  setStatus(trp("settings.upgrade_complete", {{"ver", version}}));
}

void UpdatesCard::loadVersions() {
  scope_.spawn(readVersions());
}

Task<void> UpdatesCard::readVersions() {
  loadingVersions_ = true;
  refresh();
  Task<std::optional<nlohmann::json>> reading = provider_.api.listRetainedVersions();
  std::optional<nlohmann::json> reply = co_await reading;
  loadingVersions_ = false;
  if (reply) {
    RetainedVersions read = readRetainedVersions(*reply);
    versions_ = std::move(read.versions);
    runningVersion_ = std::move(read.current);
  } else {
    versions_.reset();
    runningVersion_.reset();
  }
  refresh();
}

Task<void> UpdatesCard::downloadDesktop() {
  if (!desktopUpdate_) co_return;
  desktopDownloading_ = true;
  status_text_.reset();
  refresh();
  Task<std::optional<std::string>> downloading = updates_.downloadDesktopUpdate(*desktopUpdate_);
  std::optional<std::string> failure = co_await downloading;
  desktopDownloading_ = false;
  if (!failure) desktopVerified_ = true;
  setStatus(failure ? *failure : std::string(tr("settings.desktop_downloaded_verified")));
}

Task<void> UpdatesCard::upgradeDesktop() {
  Task<bool> asking =
      ask(text("settings.upgrade_desktop_title"), text("settings.upgrade_desktop_body"));
  const bool go = co_await asking;
  if (!go) co_return;
  setStatus(std::string(tr("settings.upgrading_app_restart")));
  Task<std::optional<std::string>> applying = updates_.applyDesktopUpdate();
  std::optional<std::string> failure = co_await applying;
  // On success the process has ended; a failure (no script written, bash not started)
  // must not leave the line saying the app restarts.
  if (failure) setStatus(*failure);
}

}  // namespace velmora
