// The DNS devices view against the demo agent: manual records are added and deleted in the
// candidate the agent holds, and the devices registered from leases are listed with their
// names in the local domain.
#include "app/ui/views/dns_devices/dns_devices_screen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/ui/views/dns/dns_view_fixture.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

class DnsDevicesScreenTest : public DnsViewTest<DnsDevicesScreen> {
 protected:
  // The view, once its first look-up of the leases has been answered.
  void open() {
    DnsViewTest::open();
    ASSERT_TRUE(testing::runUntil([this] { return !screen->loading(); }));
  }
};

TEST_F(DnsDevicesScreenTest, ListsRegisteredDevicesInTheLocalDomainAndSearches) {
  open();
  const std::vector<std::string> names = screen->shownNames();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const std::string& name : names)
    EXPECT_EQ(name.substr(name.size() - 4), ".lan") << name;
  EXPECT_NE(std::find(names.begin(), names.end(), "nas.lan"), names.end());
  const std::string heading = screen->devicesHeading().get_text();
  EXPECT_EQ(heading, "Automatiskt registrerade enheter (" + std::to_string(names.size()) + ")");
  EXPECT_FALSE(screen->registrationNote().get_visible());  // registration is on

  screen->search().set_text("NAS");
  ASSERT_TRUE(testing::runUntil([this] { return screen->shownNames().size() == 1; }));
  EXPECT_EQ(screen->shownNames()[0], "nas.lan");
  EXPECT_EQ(screen->devicesHeading().get_text(), heading);  // the count stays
  screen->search().set_text("no-such-device");
  ASSERT_TRUE(testing::runUntil([this] { return screen->shownNames().empty(); }));
  EXPECT_TRUE(screen->devicesEmpty().get_visible());
  EXPECT_EQ(screen->devicesEmpty().get_text(), "No DHCP devices with a hostname were found.");
}

TEST_F(DnsDevicesScreenTest, AddDialogAppendsARecordAndDeleteRemovesOnlyThatOne) {
  open();
  const Json before = agentCandidate()["dns"]["static_records"];
  screen->showAddStaticRecordDialog();
  StaticRecordDialog& dialog = *screen->recordDialog();
  dialog.hostname->set_text(" camera.lan ");
  EXPECT_FALSE(dialog.add());  // no address: nothing happens
  EXPECT_TRUE(dialog.get_visible());
  dialog.ip->set_text(" 192.168.30.10 ");
  EXPECT_TRUE(dialog.add());
  EXPECT_FALSE(dialog.get_visible());
  waitForStore();
  // A second, identical record.
  screen->showAddStaticRecordDialog();
  screen->recordDialog()->hostname->set_text("camera.lan");
  screen->recordDialog()->ip->set_text("192.168.30.10");
  screen->recordDialog()->add();
  waitForStore();
  Json records = agentCandidate()["dns"]["static_records"];
  ASSERT_EQ(records.size(), before.size() + 2);
  EXPECT_EQ(records.back(), Json({{"hostname", "camera.lan"}, {"ip", "192.168.30.10"}}));
  EXPECT_EQ(screen->recordsHeading().get_text(),
            "Manuella DNS-poster (" + std::to_string(records.size()) + ")");
  EXPECT_EQ(screen->recordRows().get_children().size(), records.size());

  screen->deleteStaticRecord(before.size());
  waitForStore();
  records = agentCandidate()["dns"]["static_records"];
  ASSERT_EQ(records.size(), before.size() + 1);
  EXPECT_EQ(records.back()["hostname"], "camera.lan");
}

TEST_F(DnsDevicesScreenTest, WithoutASectionAddingARecordWritesTheDefaultSection) {
  dropDnsSection();
  open();
  EXPECT_EQ(screen->recordsEmpty().get_text(), "No manual records added yet.");
  EXPECT_TRUE(screen->registrationNote().get_visible());
  // Without a local domain, devices are listed by their bare names.
  for (const std::string& name : screen->shownNames())
    EXPECT_EQ(name.find('.'), std::string::npos) << name;
  screen->showAddStaticRecordDialog();
  screen->recordDialog()->hostname->set_text("fw");
  screen->recordDialog()->ip->set_text("192.168.10.1");
  screen->recordDialog()->add();
  waitForStore();
  const Json dns = agentCandidate()["dns"];
  EXPECT_EQ(dns["static_records"], Json::array({{{"hostname", "fw"}, {"ip", "192.168.10.1"}}}));
  EXPECT_EQ(dns["upstream_servers"], Json({"1.1.1.1", "1.0.0.1"}));
  EXPECT_EQ(dns["enabled"], false);
}

}  // namespace
}  // namespace velmora
