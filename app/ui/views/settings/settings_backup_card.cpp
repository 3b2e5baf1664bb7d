#include "app/ui/views/settings/settings_backup_card.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtkmm/clipboard.h>

#include "app/core/base/platform.h"
#include "app/core/base/save_text_file.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/notice.h"

namespace velmora {

namespace {

constexpr Millis kSavedNoticeDuration{6000};

std::vector<FileTypeFilter> backupFilters(bool withAll) {
  std::vector<FileTypeFilter> filters = {
      {"Velmora backup", {std::string("*.") + kBackupExtension}}};
  if (withAll) filters.push_back({"Alla filer", {"*"}});
  return filters;
}

std::string errorText(int error) {
  return error != 0 ? std::string(std::strerror(error)) : std::string("okänt fel");
}

// Writes `content` at `path` with mode 0600 from its creation, never through a link.
std::optional<std::string> writeBackup(const std::string& path, const std::string& content,
                                       std::string& why) {
  const std::filesystem::path target(path);
  const std::string directory = target.has_parent_path() ? target.parent_path().string() : ".";
  errno = 0;
  std::optional<std::string> written =
      saveTextFileInto({directory}, target.filename().string(), content);
  if (!written) why = errorText(errno);
  return written;
}

// The text of a file the user chose; none (and why) when it could not be read.
std::optional<std::string> readBackupFile(const std::string& path, std::string& why) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    why = ec.message();
    return std::nullopt;
  }
  if (size > kMaxBackupFileBytes) {
    why = "filen är för stor";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in.good() && !in.eof()) {
    why = errorText(errno);
    return std::nullopt;
  }
  return content.str();
}

}  // namespace

// --- Backup and restore ----------------------------------------------------------------

BackupCard::BackupCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      createRow_(Gtk::ORIENTATION_HORIZONTAL, 10),
      passphraseField_(passphrase, "", true),
      create_(Icon::backup, ""),
      backupBox_(Gtk::ORIENTATION_VERTICAL, 6),
      backupButtons_(Gtk::ORIENTATION_HORIZONTAL, 6),
      load_(Icon::folderOpen, ""),
      restoreRow_(Gtk::ORIENTATION_HORIZONTAL, 10),
      restorePassphraseField_(restorePassphrase, "", false),
      restore_(Icon::restore, ""),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  pack_start(*settingsCardHeader(Icon::backup, title_), Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-small", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);

  styleCardText(createHeading_, "settings-subheading");
  pack_start(createHeading_, Gtk::PACK_SHRINK);
  createRow_.pack_start(passphraseField_, Gtk::PACK_EXPAND_WIDGET);
  create_.get_style_context()->add_class("accent");
  create_.set_valign(Gtk::ALIGN_END);
  create_.set_margin_bottom(6);
  create_.signal_clicked().connect([this] { scope_.spawn(createBackup()); });
  createRow_.pack_start(create_, Gtk::PACK_SHRINK);
  pack_start(createRow_, Gtk::PACK_SHRINK);
  passphrase->signal_inserted_text().connect([this](guint, const gchar*, guint) { refresh(); });
  passphrase->signal_deleted_text().connect([this](guint, guint) { refresh(); });

  backupLabel_.set_selectable(true);
  backupLabel_.set_line_wrap(true);
  backupLabel_.set_line_wrap_mode(Pango::WRAP_CHAR);
  backupLabel_.set_xalign(0);
  backupLabel_.set_yalign(0);
  backupLabel_.get_style_context()->add_class("settings-backup-text");
  backupScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  backupScroll_.set_size_request(-1, 120);
  backupScroll_.add(backupLabel_);
  backupScroll_.get_style_context()->add_class("settings-backup-box");
  backupBox_.pack_start(backupScroll_, Gtk::PACK_SHRINK);
  save_.get_style_context()->add_class("flat");
  save_.signal_clicked().connect([this] { scope_.spawn(saveToFile()); });
  copy_.get_style_context()->add_class("flat");
  copy_.signal_clicked().connect([this] { copyBackup(); });
  backupButtons_.set_halign(Gtk::ALIGN_END);
  backupButtons_.pack_start(save_, Gtk::PACK_SHRINK);
  backupButtons_.pack_start(copy_, Gtk::PACK_SHRINK);
  backupBox_.pack_start(backupButtons_, Gtk::PACK_SHRINK);
  pack_start(backupBox_, Gtk::PACK_SHRINK);

  pack_start(divider_, Gtk::PACK_SHRINK);
  styleCardText(restoreHeading_, "settings-subheading");
  pack_start(restoreHeading_, Gtk::PACK_SHRINK);
  styleCardText(restoreWarning_, "settings-small", "settings-warn");
  pack_start(restoreWarning_, Gtk::PACK_SHRINK);
  load_.get_style_context()->add_class("settings-outlined");
  load_.set_halign(Gtk::ALIGN_START);
  load_.signal_clicked().connect([this] { scope_.spawn(loadFromFile()); });
  pack_start(load_, Gtk::PACK_SHRINK);

  restoreTextLabel_.set_xalign(0);
  restoreTextLabel_.get_style_context()->add_class("field-label");
  pack_start(restoreTextLabel_, Gtk::PACK_SHRINK);
  restoreText_.set_wrap_mode(Gtk::WRAP_CHAR);
  restoreText_.set_accepts_tab(false);
  restoreText_.get_style_context()->add_class("settings-restore-text");
  restoreScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  restoreScroll_.set_size_request(-1, 96);  // four lines
  restoreScroll_.add(restoreText_);
  restoreScroll_.get_style_context()->add_class("settings-restore-frame");
  pack_start(restoreScroll_, Gtk::PACK_SHRINK);
  restoreText_.get_buffer()->signal_changed().connect([this] { refresh(); });

  restoreRow_.pack_start(restorePassphraseField_, Gtk::PACK_EXPAND_WIDGET);
  restore_.get_style_context()->add_class("settings-upgrade");
  restore_.set_valign(Gtk::ALIGN_END);
  restore_.set_margin_bottom(6);
  restore_.signal_clicked().connect([this] { scope_.spawn(restoreBackup()); });
  restoreRow_.pack_start(restore_, Gtk::PACK_SHRINK);
  pack_start(restoreRow_, Gtk::PACK_SHRINK);
  restorePassphrase->signal_inserted_text().connect(
      [this](guint, const gchar*, guint) { refresh(); });
  restorePassphrase->signal_deleted_text().connect([this](guint, guint) { refresh(); });

  show_all();
  backupBox_.set_no_show_all(true);
  refresh();
}

void BackupCard::refresh() {
  title_.set_text(text("settings.backup_aterstallning"));
  body_.set_text(text("settings.backupen_innehaller_konfigurationen_och_alla_nycklar"));
  createHeading_.set_text(text("settings.skapa_backup"));
  passphraseField_.setLabel(text("settings.losenfras_for_backupen"));
  create_.setText(text("settings.skapa_backup"));
  create_.setBusy(creating_);
  create_.set_sensitive(!passphrase->get_text().empty() && !creating_);

  backupBox_.set_visible(!backup_.empty());
  if (!backup_.empty()) {
    backupBox_.show_all();
    if (backupLabel_.get_text() != backup_) backupLabel_.set_text(backup_);
  }
  save_.set_label(text("settings.spara_till_fil"));
  save_.set_sensitive(!fileBusy_);
  copy_.set_label(text("settings.kopiera"));

  restoreHeading_.set_text(text("settings.aterstall_fran_backup"));
  restoreWarning_.set_text(text("settings.brandvaggen_startar_om_automatiskt_vid_lyckad"));
  load_.setText(text("settings.las_fran_fil"));
  load_.set_sensitive(!fileBusy_);
  restoreTextLabel_.set_text(text("settings.klistra_in_backup_text"));
  restoreText_.get_accessible()->set_name(text("settings.klistra_in_backup_text"));
  restorePassphraseField_.setLabel(text("settings.losenfras"));
  restore_.setText(text("settings.aterstall"));
  restore_.setBusy(restoring_);
  restore_.set_sensitive(!restoreText_.get_buffer()->get_text().empty() &&
                         !restorePassphrase->get_text().empty() && !restoring_);
}

Task<void> BackupCard::createBackup() {
  creating_ = true;
  refresh();
  Task<BackupResult> creating = provider_.api.createBackup(passphrase->get_text());
  BackupResult result = co_await creating;
  creating_ = false;
  backup_ = result.backup.value_or("");
  refresh();
  if (!backup_.empty()) {
    showNotice(*this, text("settings.backup_created"), NoticeColor::success);
  } else {
    showNotice(*this, result.error.value_or(std::string(tr("settings.backup_failed"))),
               NoticeColor::error);
  }
}

void BackupCard::copyBackup() {
  if (backup_.empty()) return;
  Gtk::Clipboard::get()->set_text(backup_);
  showNotice(*this, text("settings.backup_kopierad_till_urklipp"), NoticeColor::info);
}

Task<void> BackupCard::saveToFile() {
  if (backup_.empty()) co_return;
  const std::string content = backup_;  // the text as it is now, should a new one come
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = backupFileName(local);
  std::optional<std::string> written;
  std::string why;
  if (PlatformFacilities* platform = platformFacilities()) {
    fileBusy_ = true;
    refresh();
    Task<std::optional<std::string>> choosing = platform->saveFile(
        SaveFileRequest{std::string(tr("settings.spara_till_fil")), name, backupFilters(false)});
    std::optional<std::string> path = co_await choosing;
    fileBusy_ = false;
    refresh();
    if (!path) co_return;  // cancelled
    written = writeBackup(*path, content, why);
  } else {
    // Without a save dialog the file goes into the download directory.
    errno = 0;
    written = saveTextFile(name, content);
    if (!written) why = errorText(errno);
  }
  if (!written) {
    showNotice(*this, text("settings.spara_misslyckades") + ": " + why, NoticeColor::error);
    co_return;
  }
  showNotice(*this, trp("settings.backup_sparad_till", {{"path", *written}}), NoticeColor::info,
             kSavedNoticeDuration);
}

Task<void> BackupCard::loadFromFile() {
  PlatformFacilities* platform = platformFacilities();
  if (!platform) {
    showNotice(*this, text("settings.kunde_inte_lasa_filen") + ": " + "ingen fildialog",
               NoticeColor::error);
    co_return;
  }
  fileBusy_ = true;
  refresh();
  Task<std::optional<std::string>> choosing = platform->openFile(
      OpenFileRequest{std::string(tr("settings.las_fran_fil")), backupFilters(true)});
  std::optional<std::string> path = co_await choosing;
  fileBusy_ = false;
  refresh();
  if (!path) co_return;  // cancelled
  std::string why;
  std::optional<std::string> content = readBackupFile(*path, why);
  if (!content) {
    showNotice(*this, text("settings.kunde_inte_lasa_filen") + ": " + why, NoticeColor::error);
    co_return;
  }
  restoreText_.get_buffer()->set_text(restoreText(*content));
  showNotice(*this,
             trp("settings.backup_last_fran",
                 {{"name", std::filesystem::path(*path).filename().string()}}),
             NoticeColor::info);
}

Task<void> BackupCard::restoreBackup() {
  restoring_ = true;
  refresh();
  const std::string pasted = restoreText_.get_buffer()->get_text().raw();
  Task<std::optional<std::string>> restoring =
      provider_.api.restoreBackup(restoreText(pasted), restorePassphrase->get_text());
  std::optional<std::string> failure = co_await restoring;
  restoring_ = false;
  refresh();
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
  } else {
    showNotice(*this, text("settings.restore_sent"), NoticeColor::success);
  }
}

// --- Factory reset ---------------------------------------------------------------------

FactoryResetCard::FactoryResetCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      passwordField_(password, "", false),
      reset_(Icon::trash, ""),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  get_style_context()->add_class("settings-reset-card");
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* icon = iconLabel(Icon::warning, 22);
  icon->get_style_context()->add_class("settings-red");
  header->pack_start(*icon, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("settings-reset-title");
  header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*header, Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-small", "muted");
  pack_start(body_, Gtk::PACK_SHRINK);
  pack_start(passwordField_, Gtk::PACK_SHRINK);
  acknowledge_.get_style_context()->add_class("settings-danger-check");
  acknowledge_.signal_toggled().connect([this] { refresh(); });
  pack_start(acknowledge_, Gtk::PACK_SHRINK);
  reset_.get_style_context()->add_class("settings-danger");
  reset_.set_halign(Gtk::ALIGN_START);
  reset_.signal_clicked().connect([this] { scope_.spawn(reset()); });
  pack_start(reset_, Gtk::PACK_SHRINK);
  password->signal_inserted_text().connect([this](guint, const gchar*, guint) { refresh(); });
  password->signal_deleted_text().connect([this](guint, guint) { refresh(); });
  show_all();
  refresh();
}

void FactoryResetCard::refresh() {
  title_.set_text(text("settings.fabriksaterstallning"));
  body_.set_text(text("settings.tar_bort_all_konfiguration_alla_nycklar"));
  passwordField_.setLabel(text("settings.ditt_nuvarande_losenord_kravs"));
  acknowledge_.set_label(text("settings.jag_forstar_att_detta_raderar_all"));
  if (auto* label = dynamic_cast<Gtk::Label*>(acknowledge_.get_child())) label->set_line_wrap(true);
  reset_.setText(text("settings.fabriksaterstall_brandvaggen"));
  reset_.setBusy(resetting_);
  reset_.set_sensitive(acknowledge_.get_active() && !password->get_text().empty() && !resetting_);
}

Task<void> FactoryResetCard::reset() {
  resetting_ = true;
  refresh();
  Task<std::optional<std::string>> resetting = provider_.api.factoryReset(password->get_text());
  std::optional<std::string> failure = co_await resetting;
  resetting_ = false;
  refresh();
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
  } else {
    showNotice(*this, text("settings.factory_reset_sent"), NoticeColor::success);
  }
}

}  // namespace velmora
