// How each service state looks and what a restart asks.
#include "app/core/views/services/services_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

class ServicesRules : public ::testing::Test {
 protected:
  ServicesRules() { currentLanguage = AppLanguage::en; }
  ~ServicesRules() override { currentLanguage = AppLanguage::sv; }
};

TEST_F(ServicesRules, StatesHaveTheirLabelColourAndIcon) {
  const struct {
    const char* active;
    ServiceStateLook look;
  } cases[] = {
      {"active", {"Active", Tone::ok, ServiceIcon::check}},
      {"activating", {"Starting...", Tone::warn, ServiceIcon::hourglass}},
      {"reloading", {"Reloading...", Tone::warn, ServiceIcon::hourglass}},
      {"failed", {"Failed", Tone::danger, ServiceIcon::error}},
      {"inactive", {"Inactive", Tone::muted, ServiceIcon::pause}},
      {"deactivating", {"deactivating", Tone::muted, ServiceIcon::pause}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(serviceStateLook(c.active), c.look) << c.active;
}

TEST_F(ServicesRules, ARecordWithoutStatesShowsUnknownMuted) {
  auto service = ServiceStatusModel::fromJson({{"id", "x"}, {"name", "X"}});
  ASSERT_TRUE(service);
  EXPECT_EQ(serviceBadgeText(*service), "unknown (unknown)");
  EXPECT_EQ(serviceBadgeTone(*service), Tone::muted);
  EXPECT_EQ(serviceStateLook(service->active).icon, ServiceIcon::pause);
}

TEST_F(ServicesRules, NotConfiguredIsFaint) {
  ServiceStatusModel service{
      .id = "openvpn", .name = "OpenVPN", .active = "inactive", .sub = "dead", .configured = false};
  EXPECT_EQ(serviceBadgeText(service), "Inactive (dead)");
  EXPECT_EQ(serviceBadgeTone(service), Tone::faint);
}

TEST_F(ServicesRules, TheAgentWarnsThatTheSessionEnds) {
  ServiceStatusModel agent{.id = "agent", .name = "Velmora agent"};
  ServiceStatusModel dns{.id = "dns", .name = "DNS resolver"};
  EXPECT_TRUE(isAgentService(agent));
  EXPECT_FALSE(isAgentService(dns));
  EXPECT_EQ(restartQuestionTitle(dns), "Restart DNS resolver?");
  EXPECT_NE(restartQuestionText(agent).find("log in again"), std::string::npos);
  EXPECT_NE(restartQuestionText(dns).find("clients may briefly lose"), std::string::npos);
}

}  // namespace
}  // namespace velmora
