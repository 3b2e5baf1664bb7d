// The interface editor against the demo agent: each dialog's save path ends in the
// candidate the agent holds; switching, deleting, adding a reported card, renewing a lease,
// and host mode.
#include "app/ui/views/interfaces/interfaces_screen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/views/interfaces/zone_menu.h"
#include "config_store.h"
#include "faults.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

class InterfacesScreenTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<InterfacesScreen>(*provider, timers);
    notices.add(*screen);
    show(notices);
    settle();
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }

  // Runs the loop until the store has ended and the view has rebuilt.
  void settle() {
    waitForStore();
    ASSERT_TRUE(testing::runUntil([this] { return !screen->rebuildPending(); }));
  }
  static const Json& byId(const Json& list, const std::string& id) {
    for (const Json& item : list) {
      if (item.value("id", "") == id) return item;
    }
    static const Json none;
    return none;
  }
  std::size_t indexOf(const std::string& id) const {
    const auto& list = provider->workingConfig()->interfaces;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].id == id) return i;
    }
    return list.size();
  }

  NoticeArea notices{timers};
  std::unique_ptr<InterfacesScreen> screen;
};

TEST_F(InterfacesScreenTest, ListsEveryInterfaceAndOffersTheSpareCard) {
  EXPECT_EQ(screen->cardList().get_children().size(), provider->workingConfig()->interfaces.size());
  EXPECT_FALSE(screen->stateText().get_visible());
  ASSERT_TRUE(testing::runUntil([this] { return !screen->offered().empty(); }));
  ASSERT_EQ(screen->offered().size(), 1u);  // lo, the configured cards and VLANs are left out
  EXPECT_EQ(screen->offered()[0].name, "eth3");
  EXPECT_TRUE(screen->discoveredSection().get_visible());
  EXPECT_TRUE(screen->manageZonesButton().get_sensitive());
}

TEST_F(InterfacesScreenTest, EditDialogStoresAddressingZoneAndANewZone) {
  const std::size_t office = indexOf("if_1714550400102");
  screen->showEditInterfaceDialog(office);
  InterfaceEditDialog& dialog = *screen->editDialog();
  EXPECT_EQ(dialog.heading(), "Edit Office LAN");
  EXPECT_EQ(dialog.zone->choice(), "LAN");
  EXPECT_TRUE(dialog.addressField->get_visible());
  EXPECT_FALSE(dialog.zone->customField().get_visible());
  dialog.name->set_text("  Office ");
  dialog.dhcpChoice.set_active(true);
  EXPECT_FALSE(dialog.addressField->get_visible());  // redrawn at once
  dialog.dns->set_text(" 9.9.9.9 ,, 1.1.1.1 ");
  dialog.mac->set_text(" 02:00:00:00:00:01 ");
  ASSERT_TRUE(dialog.zone->choose("CUSTOM"));
  EXPECT_TRUE(dialog.zone->customField().get_visible());
  dialog.zone->customText->set_text("  lab ");
  dialog.save();
  EXPECT_FALSE(dialog.get_visible());  // closes without waiting for the store
  settle();

  const Json doc = agentCandidate();
  const Json& saved = byId(doc["interfaces"], "if_1714550400102");
  EXPECT_EQ(saved["name"], "Office");
  EXPECT_EQ(saved["address_type"], "dhcp");
  EXPECT_EQ(saved["ipv4"], "");
  EXPECT_EQ(saved["dns_servers"], Json({"9.9.9.9", "1.1.1.1"}));
  EXPECT_EQ(saved["mac_address"], "02:00:00:00:00:01");
  EXPECT_EQ(saved["zone"], "LAB");
  EXPECT_EQ(saved["dhcp"]["lease_time_sec"], 86400);  // the scope untouched
  EXPECT_EQ(doc["zones"].back(), Json({{"name", "LAB"}, {"description", "Custom zone"}}));
}

TEST_F(InterfacesScreenTest, EditDialogMovesAVlanToAnotherParent) {
  const std::size_t guest = indexOf("vlan20");
  screen->showEditInterfaceDialog(guest);
  InterfaceEditDialog& dialog = *screen->editDialog();
  EXPECT_EQ(dialog.parentChoice.get_active_id(), "eth1");
  dialog.parentChoice.set_active_id("eth2");
  EXPECT_NE(dialog.parentNote.get_text().raw().find("\"eth2.20\""), std::string::npos);
  dialog.save();
  settle();
  const Json doc1 = agentCandidate();
  const Json& saved = byId(doc1["interfaces"], "vlan20");
  EXPECT_EQ(saved["parent"], "eth2");
  EXPECT_EQ(saved["device"], "eth2.20");
  EXPECT_EQ(saved["ipv4"], "192.168.20.1/24");
}

TEST_F(InterfacesScreenTest, VlanDialogCreatesTheVlanAndItsZoneInOneCandidate) {
  const std::size_t before = provider->workingConfig()->interfaces.size();
  screen->showAddVlanDialog();
  VlanDialog& dialog = *screen->vlanDialog();
  EXPECT_EQ(dialog.heading(), "Create new Linux VLAN");
  EXPECT_EQ(dialog.zone->choice(), "CUSTOM");  // SERVERS is not a zone of the document yet
  dialog.parent->set_text("eth1");
  dialog.vlanId->set_text("forty");
  dialog.zone->customText->set_text("servers");
  dialog.save();
  settle();
  const Json doc = agentCandidate();
  ASSERT_EQ(doc["interfaces"].size(), before + 1);
  const Json& vlan = doc["interfaces"].back();
  EXPECT_EQ(vlan["id"], "vlan10");
  EXPECT_EQ(vlan["device"], "eth1.10");
  EXPECT_EQ(vlan["vlan_id"], 10);
  EXPECT_EQ(vlan["zone"], "SERVERS");
  EXPECT_EQ(vlan["enabled"], true);
  EXPECT_EQ(vlan["ipv4"], "192.168.10.1/24");
  EXPECT_EQ(vlan["dns_servers"], Json({"1.1.1.1", "8.8.8.8"}));
  EXPECT_EQ(doc["zones"].back(), Json({{"name", "SERVERS"}, {"description", "Custom zone"}}));
  EXPECT_EQ(screen->cardList().get_children().size(), before + 1);
}

TEST_F(InterfacesScreenTest, DhcpScopeDialogKeepsTheLeaseTimeAndReservations) {
  const std::size_t guest = indexOf("vlan20");
  screen->showDhcpDialog(guest);
  DhcpScopeDialog& dialog = *screen->dhcpDialog();
  EXPECT_EQ(dialog.heading(), "DHCP settings for vlan20");
  EXPECT_EQ(dialog.rangeStart->get_text(), "192.168.20.50");
  dialog.rangeEnd->set_text("192.168.20.150");
  dialog.dns->set_text(" 192.168.20.1 ,9.9.9.9");
  dialog.save();
  settle();
  const Json doc2 = agentCandidate();
  const Json& scope = byId(doc2["interfaces"], "vlan20")["dhcp"];
  EXPECT_EQ(scope["range_end"], "192.168.20.150");
  EXPECT_EQ(scope["dns_servers"], Json({"192.168.20.1", "9.9.9.9"}));
  EXPECT_EQ(scope["lease_time_sec"], 3600);
  EXPECT_EQ(scope["enabled"], true);

  // An interface without a scope gets the defaults, switched on.
  const std::size_t dmz = indexOf("if_1714550400105");
  screen->showDhcpDialog(dmz);
  EXPECT_EQ(screen->dhcpDialog()->rangeStart->get_text(), "192.168.10.100");
  screen->dhcpDialog()->save();
  settle();
  const Json doc3 = agentCandidate();
  const Json& fresh = byId(doc3["interfaces"], "if_1714550400105")["dhcp"];
  EXPECT_EQ(fresh["enabled"], true);
  EXPECT_EQ(fresh["lease_time_sec"], 86400);
  EXPECT_EQ(fresh["reservations"], Json::array());
}

TEST_F(InterfacesScreenTest, SwitchesAndDeleteStoreTheList) {
  const std::size_t iot = indexOf("vlan30");
  screen->toggleInterface(iot, false);
  settle();
  EXPECT_EQ(byId(agentCandidate()["interfaces"], "vlan30")["enabled"], false);
  screen->setDhcpEnabled(iot, false);
  settle();
  const Json doc4 = agentCandidate();
  const Json& scope = byId(doc4["interfaces"], "vlan30")["dhcp"];
  EXPECT_EQ(scope["enabled"], false);
  EXPECT_EQ(scope["reservations"].size(), 2u);

  const std::size_t before = provider->workingConfig()->interfaces.size();
  screen->deleteInterface(iot);
  EXPECT_EQ(screen->deleteDialog()->get_title(), "Delete interface \"IoT\"?");
  screen->deleteDialog()->response(Gtk::RESPONSE_CANCEL);
  EXPECT_EQ(provider->workingConfig()->interfaces.size(), before);
  screen->deleteInterface(iot);
  screen->deleteDialog()->response(Gtk::RESPONSE_OK);
  settle();
  const Json doc = agentCandidate();
  EXPECT_EQ(doc["interfaces"].size(), before - 1);
  EXPECT_TRUE(byId(doc["interfaces"], "vlan30").is_null());
  // Zones and rules that name it stay.
  EXPECT_EQ(provider->workingConfig()->zones.size(), 6u);
}

Gtk::Switch* firstSwitch(Gtk::Widget& root) {
  for (Gtk::Widget* widget : testing::widgetsBelow(root)) {
    if (auto* toggle = dynamic_cast<Gtk::Switch*>(widget)) return toggle;
  }
  return nullptr;
}

TEST_F(InterfacesScreenTest, AnEditRebuildsOnlyTheChangedCard) {
  const std::size_t iot = indexOf("vlan30");
  const auto onlyThatCardIsNew = [&](const std::vector<Gtk::Widget*>& before) {
    const std::vector<Gtk::Widget*> after = screen->cardList().get_children();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i] == before[i], i != iot) << "card " << i;
    }
  };
  std::vector<Gtk::Widget*> before = screen->cardList().get_children();
  screen->toggleInterface(iot, false);
  settle();
  onlyThatCardIsNew(before);
  // Opening a card's details rebuilds that card alone too.
  before = screen->cardList().get_children();
  screen->setExpanded("vlan30", true);
  settle();
  onlyThatCardIsNew(before);
}

TEST_F(InterfacesScreenTest, ASwitchTheAgentRefusesShowsTheDocumentAgain) {
  agent::Fault refusing;
  refusing.path = "/api/v1/config/candidate";
  refusing.method = "POST";
  refusing.status = 500;
  agent.run([&refusing](agent::Agent& a) { a.faults().add(refusing); });
  const std::size_t iot = indexOf("vlan30");
  auto* card = dynamic_cast<Gtk::Container*>(screen->cardList().get_children()[iot]);
  Gtk::Switch* toggle = firstSwitch(*card);
  ASSERT_NE(toggle, nullptr);
  ASSERT_TRUE(toggle->get_active());
  toggle->set_active(false);  // as a click does: the view stores the change
  ASSERT_TRUE(testing::runUntil([this] { return notices.showing(); }));
  EXPECT_EQ(notices.color(), NoticeColor::error);
  settle();
  EXPECT_TRUE(provider->workingConfig()->interfaces[iot].enabled);
  card = dynamic_cast<Gtk::Container*>(screen->cardList().get_children()[iot]);
  EXPECT_TRUE(firstSwitch(*card)->get_active());
}

TEST_F(InterfacesScreenTest, ALongListArrivesInBatchesWithEveryCardInOrder) {
  std::vector<InterfaceModel> list;
  for (int i = 0; i < 60; ++i) {
    InterfaceModel ifc;
    ifc.id = "if_many_" + std::to_string(i);
    ifc.device = "ens" + std::to_string(i);
    ifc.name = "Net " + std::to_string(i);
    list.push_back(std::move(ifc));
  }
  testing::blockOn(provider->updateCandidate(provider->workingConfig()->copyWith(
      {.interfaces = ImmutableList<InterfaceModel>(std::move(list))})));
  EXPECT_TRUE(screen->rebuildPending());
  settle();
  const std::vector<Gtk::Widget*> cards = screen->cardList().get_children();
  ASSERT_EQ(cards.size(), 60u);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(testing::accessibleName(*cards[i]), "Net " + std::to_string(i)) << i;
  }
}

TEST_F(InterfacesScreenTest, AddingAReportedCardAppendsItSwitchedOff) {
  ASSERT_TRUE(testing::runUntil([this] { return !screen->offered().empty(); }));
  screen->addDiscoveredCard(screen->offered()[0]);
  EXPECT_TRUE(notices.showing());
  EXPECT_EQ(notices.text(),
            "eth3 tillagt (inaktiverat) — öppna det för att aktivera och konfigurera.");
  settle();
  const Json after = agentCandidate();
  const Json& added = after["interfaces"].back();
  EXPECT_EQ(added["device"], "eth3");
  EXPECT_EQ(added["enabled"], false);
  EXPECT_EQ(added["zone"], "LAN");
  EXPECT_EQ(added["address_type"], "dhcp");
  EXPECT_EQ(added["id"].get<std::string>().rfind("if_", 0), 0u);
  // Now configured: no longer offered once the new list has come.
  ASSERT_TRUE(testing::runUntil([this] { return !screen->discovering(); }));
  EXPECT_TRUE(screen->offered().empty());
  EXPECT_FALSE(screen->discoveredSection().get_visible());
}

TEST_F(InterfacesScreenTest, RenewReportsTheAgentsAnswerAndReloads) {
  // The WAN card has a static address: the agent refuses.
  const std::size_t wan = indexOf("if_1714550400101");
  screen->renewDhcp(wan);
  EXPECT_EQ(notices.text(), "Renewing DHCP for eth0...");
  EXPECT_EQ(notices.color(), NoticeColor::progress);
  ASSERT_TRUE(testing::runUntil([this] { return notices.color() != NoticeColor::progress; }));
  EXPECT_EQ(notices.color(), NoticeColor::error);
  EXPECT_NE(notices.text().raw().find("Failed: "), std::string::npos);
  EXPECT_NE(notices.text().raw().find("static address"), std::string::npos);

  // On DHCP and applied, the lease is renewed.
  const ConfigModel& doc = *provider->workingConfig();
  testing::blockOn(provider->updateCandidate(
      doc.copyWith({.interfaces = doc.interfaces.with(
                        wan, doc.interfaces[wan].copyWith({.addressType = "dhcp"}))})));
  ASSERT_TRUE(testing::blockOn(provider->applyChanges()));
  ASSERT_TRUE(testing::blockOn(provider->confirmChanges()));
  settle();
  const int reads = agent.requestsTo("GET", "/api/v1/config/running");
  screen->renewDhcp(wan);
  ASSERT_TRUE(testing::runUntil([this] { return notices.color() != NoticeColor::progress; }));
  EXPECT_EQ(notices.text(), "eth0: DHCP renewed.");
  EXPECT_EQ(notices.color(), NoticeColor::info);
  ASSERT_TRUE(
      testing::runUntil([&] { return agent.requestsTo("GET", "/api/v1/config/running") > reads; }));
  settle();
}

TEST_F(InterfacesScreenTest, HostModeOffersOnlyHostAndNoZoneManagement) {
  const ConfigModel& doc = *provider->workingConfig();
  testing::blockOn(provider->updateCandidate(
      doc.copyWith({.settings = share(doc.settings->copyWith({.mode = "host"}))})));
  settle();
  EXPECT_FALSE(screen->manageZonesButton().get_sensitive());
  screen->showManageZonesDialog();
  EXPECT_EQ(screen->zonesDialog(), nullptr);
  screen->showAddVlanDialog();
  EXPECT_EQ(screen->vlanDialog()->zone->choice(), "HOST");
  screen->showEditInterfaceDialog(indexOf("if_1714550400105"));
  EXPECT_EQ(screen->editDialog()->zone->choice(), "HOST");
  screen->editDialog()->save();
  settle();
  EXPECT_EQ(byId(agentCandidate()["interfaces"], "if_1714550400105")["zone"], "HOST");
}

TEST_F(InterfacesScreenTest, NoDocumentShowsTheCouldNotLoadState) {
  window.reset();
  screen.reset();
  provider = std::make_unique<ConfigProvider>(prefs, timers);
  InterfacesScreen empty(*provider, timers);
  EXPECT_FALSE(empty.manageZonesButton().get_sensitive());
  EXPECT_FALSE(empty.createVlanButton().get_sensitive());
  EXPECT_TRUE(empty.stateText().get_visible());
  EXPECT_EQ(empty.stateText().get_text(),
            emptyListText(ListState::noDocument, "iface.inga_konfigurerade_granssnitt_annu"));
  EXPECT_NE(empty.stateText().get_text(), "No configured interfaces yet.");
}

}  // namespace
}  // namespace velmora
