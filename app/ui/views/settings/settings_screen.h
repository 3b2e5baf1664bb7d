#pragma once
// The settings page: the appliance's administration in cards, top to bottom — updates,
// language, time zone and NTP, one's own password, users, configuration history, syslog,
// notifications, backup and restore, factory reset, theme and login. Which cards show
// depends on the session (settings_rules.h); each card has a slot of its own in that
// order, and a slot without a card is left empty.
//
// The page owns the cards' state: it ends when another destination is chosen.

#include <map>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/base/timer_source.h"
#include "app/core/views/settings/settings_rules.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class UpdateService;
class UpdatesCard;
class ConfigHistoryCard;
class BackupCard;
class FactoryResetCard;
class LoginCard;
class ChangePasswordCard;
class UsersCard;
class LanguageCard;
class ThemeCard;
class TimeZoneCard;
class NtpCard;
class SyslogCard;
class NotificationsCard;

class SettingsScreen : public Gtk::ScrolledWindow {
 public:
  // Without an update service the page makes one for the manifest address in the
  // preferences (kManifestUrlKey), or the default address.
  SettingsScreen(ConfigProvider& provider, TimerSource& timers);
  SettingsScreen(ConfigProvider& provider, TimerSource& timers,
                 std::unique_ptr<UpdateService> updates);
  ~SettingsScreen() override;

  // The slot of a card (empty for the cards not built yet); its visibility follows the
  // session.
  Gtk::Box& slot(SettingsCard card) { return *slots_.at(card); }
  // The cards shown now, in page order.
  std::vector<SettingsCard> shownCards() const;
  UpdatesCard* updatesCard() { return updatesCard_.get(); }
  ConfigHistoryCard* historyCard() { return historyCard_.get(); }
  BackupCard* backupCard() { return backupCard_.get(); }
  FactoryResetCard* resetCard() { return resetCard_.get(); }
  LoginCard* loginCard() { return loginCard_.get(); }
  ChangePasswordCard* passwordCard() { return passwordCard_.get(); }
  UsersCard* usersCard() { return usersCard_.get(); }
  LanguageCard* languageCard() { return languageCard_.get(); }
  ThemeCard* themeCard() { return themeCard_.get(); }
  TimeZoneCard* timeZoneCard() { return timeZoneCard_.get(); }
  NtpCard* ntpCard() { return ntpCard_.get(); }
  SyslogCard* syslogCard() { return syslogCard_.get(); }
  NotificationsCard* notificationsCard() { return notificationsCard_.get(); }

 private:
  void rebuild();
  // Puts `card` into its slot.
  void place(SettingsCard slot, Gtk::Widget& card);

  ConfigProvider& provider_;
  TimerSource& timers_;
  std::unique_ptr<UpdateService> updates_;
  Gtk::Box page_;
  Gtk::Box header_;
  Gtk::Label title_;
  std::map<SettingsCard, Gtk::Box*> slots_;
  std::unique_ptr<UpdatesCard> updatesCard_;
  std::unique_ptr<ConfigHistoryCard> historyCard_;
  std::unique_ptr<BackupCard> backupCard_;
  std::unique_ptr<FactoryResetCard> resetCard_;
  std::unique_ptr<LoginCard> loginCard_;
  std::unique_ptr<ChangePasswordCard> passwordCard_;
  std::unique_ptr<UsersCard> usersCard_;
  std::unique_ptr<LanguageCard> languageCard_;
  std::unique_ptr<ThemeCard> themeCard_;
  std::unique_ptr<TimeZoneCard> timeZoneCard_;
  std::unique_ptr<NtpCard> ntpCard_;
  std::unique_ptr<SyslogCard> syslogCard_;
  std::unique_ptr<NotificationsCard> notificationsCard_;
  bool timeZonesRequested_ = false;
  bool loadedForAdmin_ = false;
  ViewBinding binding_;
};

}  // namespace velmora
