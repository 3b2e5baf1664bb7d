#include "app/ui/views/settings/settings_screen.h"

#include <algorithm>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/settings/settings_backup_card.h"
#include "app/ui/views/settings/settings_history_card.h"
#include "app/ui/views/settings/settings_language_card.h"
#include "app/ui/views/settings/settings_login_card.h"
#include "app/ui/views/settings/settings_notifications_card.h"
#include "app/ui/views/settings/settings_ntp_card.h"
#include "app/ui/views/settings/settings_syslog_card.h"
#include "app/ui/views/settings/settings_theme_card.h"
#include "app/ui/views/settings/settings_timezone_card.h"
#include "app/ui/views/settings/settings_updates_card.h"
#include "app/ui/views/settings/settings_users_card.h"
#include "app/core/services/preferences.h"
#include "app/core/services/update_service_io.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr SettingsCard kAllCards[] = {
    SettingsCard::updates,       SettingsCard::language,       SettingsCard::timeZone,
    SettingsCard::ntp,           SettingsCard::changePassword, SettingsCard::users,
    SettingsCard::configHistory, SettingsCard::syslog,         SettingsCard::notifications,
    SettingsCard::backup,        SettingsCard::factoryReset,   SettingsCard::theme,
    SettingsCard::login,
};

std::string pageStyle(const Palette&) {
  return ".settings-page-title { font-size: 14pt; font-weight: bold; }\n";
}

std::unique_ptr<UpdateService> serviceFor(ConfigProvider& provider, TimerSource& timers) {
  std::string url = provider.preferences().getString(kManifestUrlKey).value_or("");
  if (url.empty()) url = kDefaultManifestUrl;
  return std::make_unique<UpdateService>(url, kReleasePublicKey, nullptr, timers);
}

}  // namespace

SettingsScreen::SettingsScreen(ConfigProvider& provider, TimerSource& timers)
    : SettingsScreen(provider, timers, serviceFor(provider, timers)) {}

SettingsScreen::SettingsScreen(ConfigProvider& provider, TimerSource& timers,
                               std::unique_ptr<UpdateService> updates)
    : provider_(provider),
      timers_(timers),
      updates_(std::move(updates)),
      page_(Gtk::ORIENTATION_VERTICAL, 16),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(pageStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;
  Gtk::Label* icon = iconLabel(Icon::settings, 24);
  icon->get_style_context()->add_class("accent-text");
  header_.pack_start(*icon, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("settings-page-title");
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  page_.pack_start(header_, Gtk::PACK_SHRINK);
  for (SettingsCard card : kAllCards) {
    auto* slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    slot->set_no_show_all(true);
    slots_[card] = slot;
    page_.pack_start(*slot, Gtk::PACK_SHRINK);
  }
  updatesCard_ = std::make_unique<UpdatesCard>(provider_, timers_, *updates_);
  place(SettingsCard::updates, *updatesCard_);
  historyCard_ = std::make_unique<ConfigHistoryCard>(provider_);
  place(SettingsCard::configHistory, *historyCard_);
  backupCard_ = std::make_unique<BackupCard>(provider_);
  place(SettingsCard::backup, *backupCard_);
  resetCard_ = std::make_unique<FactoryResetCard>(provider_);
  place(SettingsCard::factoryReset, *resetCard_);
  loginCard_ = std::make_unique<LoginCard>(provider_);
  place(SettingsCard::login, *loginCard_);
  passwordCard_ = std::make_unique<ChangePasswordCard>(provider_);
  place(SettingsCard::changePassword, *passwordCard_);
  usersCard_ = std::make_unique<UsersCard>(provider_);
  place(SettingsCard::users, *usersCard_);
  languageCard_ = std::make_unique<LanguageCard>(provider_);
  place(SettingsCard::language, *languageCard_);
  themeCard_ = std::make_unique<ThemeCard>(provider_);
  place(SettingsCard::theme, *themeCard_);
  timeZoneCard_ = std::make_unique<TimeZoneCard>(provider_);
  place(SettingsCard::timeZone, *timeZoneCard_);
  ntpCard_ = std::make_unique<NtpCard>(provider_);
  place(SettingsCard::ntp, *ntpCard_);
  syslogCard_ = std::make_unique<SyslogCard>(provider_);
  place(SettingsCard::syslog, *syslogCard_);
  notificationsCard_ = std::make_unique<NotificationsCard>(provider_);
  place(SettingsCard::notifications, *notificationsCard_);
  add(page_);
  show_all();
  rebuild();
}

SettingsScreen::~SettingsScreen() {
  // The card goes before the service it uses.
  updatesCard_.reset();
}

void SettingsScreen::place(SettingsCard slot, Gtk::Widget& card) {
  slots_.at(slot)->pack_start(card, Gtk::PACK_SHRINK);
}

std::vector<SettingsCard> SettingsScreen::shownCards() const {
  std::vector<SettingsCard> shown;
  for (SettingsCard card : kAllCards) {
    if (slots_.at(card)->get_visible()) shown.push_back(card);
  }
  return shown;
}

void SettingsScreen::rebuild() {
  title_.set_text(std::string(tr("settings.page_title")));
  const std::vector<SettingsCard> visible =
      visibleSettingsCards(provider_.isLoggedIn(), provider_.isAdmin());
  for (SettingsCard card : kAllCards) {
    Gtk::Box* slot = slots_.at(card);
    const bool show = std::find(visible.begin(), visible.end(), card) != visible.end() &&
                      !slot->get_children().empty();
    slot->set_visible(show);
    if (show) slot->show_all();
  }
  const bool admin = provider_.isLoggedIn() && provider_.isAdmin();
  // An administrator's page reads what its cards list as soon as it opens.
  if (admin && !loadedForAdmin_) {
    loadedForAdmin_ = true;
    updatesCard_->loadVersions();
    usersCard_->load();
    historyCard_->load();
    notificationsCard_->load();
    // The time zones are read once per page.
    if (!timeZonesRequested_) {
      timeZonesRequested_ = true;
      timeZoneCard_->load();
    }
  }
  if (!admin) loadedForAdmin_ = false;
}

}  // namespace velmora
