// The language, theme, time-zone, NTP and syslog cards against the demo agent: each
// change ends in the candidate the agent holds (or in this client's own state).
#include <gtkmm/togglebutton.h>
#include <nlohmann/json.hpp>

#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/views/settings/settings_language_card.h"
#include "app/ui/views/settings/settings_ntp_card.h"
#include "app/ui/views/settings/settings_syslog_card.h"
#include "app/ui/views/settings/settings_theme_card.h"
#include "app/ui/views/settings/settings_timezone_card.h"
#include "tests/ui/views/settings/settings_cards_fixture.h"

namespace velmora {
namespace {

using testing::runUntil;

class SystemCardsTest : public SettingsCardsTest {
 protected:
  ~SystemCardsTest() override { AppTheme::instance().setMode(AppThemeMode::dark); }
};

TEST_F(SystemCardsTest, TheTimeZonePickerFiltersAndStoresInTheCandidate) {
  logIn();
  SettingsScreen& page = open();
  TimeZoneCard& card = *page.timeZoneCard();
  ASSERT_TRUE(runUntil([&] { return card.loaded(); }));
  EXPECT_EQ(card.serverText(), "Europe/Stockholm");
  EXPECT_EQ(card.configuredText(), "Europe/Stockholm");
  EXPECT_FALSE(card.differenceShown());

  click(card.searchButton());
  ASSERT_NE(card.picker(), nullptr);
  EXPECT_EQ(card.picker()->get_focus(), &card.pickerSearch());
  const std::size_t all = card.pickerZones().size();
  EXPECT_GT(all, 10u);
  card.pickerSearch().set_text("STOCKHOLM");
  EXPECT_EQ(card.pickerZones(), std::vector<std::string>{"Europe/Stockholm"});
  card.pickerSearch().set_text("  stockholm ");
  EXPECT_EQ(card.pickerZones(), std::vector<std::string>{"Europe/Stockholm"});
  card.pickerSearch().set_text("no such zone");
  EXPECT_TRUE(card.pickerZones().empty());
  card.pickerSearch().set_text("");
  EXPECT_EQ(card.pickerZones().size(), all);
  card.picker()->response(Gtk::RESPONSE_CANCEL);  // no choice
  testing::drainMainContext();
  EXPECT_EQ(card.picker(), nullptr);

  click(card.searchButton());
  card.pickerSearch().set_text("oslo");
  card.pickZone("Europe/Oslo");
  ASSERT_TRUE(runUntil([&] { return agentCandidate()["settings"]["timezone"] == "Europe/Oslo"; }));
  waitForStore();
  testing::drainMainContext();
  EXPECT_EQ(card.configuredText(), "Europe/Oslo");
  EXPECT_TRUE(card.differenceShown());  // the server still runs UTC until the apply
}

TEST_F(SystemCardsTest, NtpSwitchStoresAndShowsTheNetworks) {
  logIn();
  SettingsScreen& page = open();
  NtpCard& card = *page.ntpCard();
  EXPECT_TRUE(card.detailsShown());
  card.enabledSwitch().set_active(false);
  ASSERT_TRUE(runUntil(
      [&] { return !ntpOf(*provider->workingConfig()).enabled && !provider->isLoading(); }));
  EXPECT_EQ(agentCandidate()["ntp"]["enabled"], false);
  testing::drainMainContext();
  EXPECT_FALSE(card.detailsShown());
  EXPECT_EQ(card.stateText(), "The NTP server is off");
  card.enabledSwitch().set_active(true);
  ASSERT_TRUE(runUntil(
      [&] { return ntpOf(*provider->workingConfig()).enabled && !provider->isLoading(); }));
  EXPECT_EQ(agentCandidate()["ntp"]["enabled"], true);
  testing::drainMainContext();
  EXPECT_TRUE(card.detailsShown());
  EXPECT_EQ(card.stateText(), "The NTP server is on");
  // One chip per enabled interface outside WAN with an address.
  std::vector<std::string> expected;
  for (const InterfaceModel& ifc : provider->workingConfig()->interfaces) {
    if (ifc.enabled && ifc.zone != "WAN" && ifc.zone != "wan" && !ifc.ipv4.empty()) {
      expected.push_back(ifc.ipv4);
    }
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(card.chipTexts(), expected);

  card.unsyncedBox().set_active(false);
  ASSERT_TRUE(runUntil([&] { return agentCandidate()["ntp"]["serve_when_unsynced"] == false; }));
  waitForStore();
}

TEST_F(SystemCardsTest, SyslogSavesTheFieldsAndFallsBackTo514) {
  logIn();
  SettingsScreen& page = open();
  SyslogCard& card = *page.syslogCard();
  EXPECT_EQ(card.host->get_text(), "192.168.10.20");  // filled from the document
  EXPECT_EQ(card.port->get_text(), "514");
  card.host->set_text("");
  EXPECT_EQ(card.protocolChoice().get_active_id(), "udp");
  card.host->set_text("  logs.example.lan ");
  card.port->set_text("not a port");
  card.protocolChoice().set_active_id("tcp");
  click(card.saveButton());
  ASSERT_TRUE(runUntil([&] {
    return agentCandidate().contains("syslog") &&
           agentCandidate()["syslog"]["host"] == "logs.example.lan";
  }));
  waitForStore();
  const nlohmann::json syslog = agentCandidate()["syslog"];
  EXPECT_EQ(syslog["port"], 514);
  EXPECT_EQ(syslog["protocol"], "tcp");
  EXPECT_EQ(syslog["enabled"], true);  // the button keeps the document's switch

  card.port->set_text("1514");
  card.enabledSwitch().set_active(false);
  ASSERT_TRUE(runUntil([&] { return agentCandidate()["syslog"]["enabled"] == false; }));
  waitForStore();
  EXPECT_EQ(agentCandidate()["syslog"]["port"], 1514);
  EXPECT_FALSE(card.enabledSwitch().get_active());
}

TEST_F(SystemCardsTest, LanguageAndThemeChangeThisClient) {
  provider->setLanguage(AppLanguage::en);
  SettingsScreen& page = open();  // shown also when logged out
  EXPECT_EQ(page.shownCards(),
            (std::vector<SettingsCard>{SettingsCard::language, SettingsCard::theme,
                                       SettingsCard::login}));
  LanguageCard& language = *page.languageCard();
  EXPECT_TRUE(language.englishButton().get_active());
  language.swedishButton().set_active(true);
  testing::drainMainContext();
  EXPECT_EQ(provider->language(), AppLanguage::sv);
  EXPECT_FALSE(language.englishButton().get_active());
  // Unpressing the chosen segment keeps it chosen.
  language.swedishButton().set_active(false);
  EXPECT_TRUE(language.swedishButton().get_active());
  EXPECT_EQ(provider->language(), AppLanguage::sv);
  language.englishButton().set_active(true);
  EXPECT_EQ(provider->language(), AppLanguage::en);

  ThemeCard& theme = *page.themeCard();
  EXPECT_EQ(theme.tile(AppThemeMode::light).get_accessible()->get_name(),
            "Classic Light (Warm Cream)");
  theme.tile(AppThemeMode::light).clicked();
  EXPECT_EQ(AppTheme::instance().mode(), AppThemeMode::light);
  theme.tile(AppThemeMode::dark).clicked();
  EXPECT_EQ(AppTheme::instance().mode(), AppThemeMode::dark);
}

}  // namespace
}  // namespace velmora
