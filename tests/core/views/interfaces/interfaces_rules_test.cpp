// The interface editor's rules without a display: address texts, the cards worth offering,
// and what the edit, VLAN and DHCP scope dialogs store.
#include "app/core/views/interfaces/interfaces_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/views/interfaces/zone_rules.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

ConfigModel document(const Json& json) {
  return *ConfigModel::fromJson(json);
}

class InEnglish : public ::testing::Test {
 protected:
  void SetUp() override { currentLanguage = AppLanguage::en; }
  void TearDown() override { currentLanguage = AppLanguage::sv; }
};

TEST(Cidr, AddressAndNetmask) {
  struct Case {
    const char* text;
    const char* address;
    const char* mask;
  };
  const Case cases[] = {
      {"192.168.1.1/24", "192.168.1.1", "255.255.255.0"},
      {"10.0.0.1/0", "10.0.0.1", "0.0.0.0"},
      {"10.0.0.1/32", "10.0.0.1", "255.255.255.255"},
      {"10.0.0.1/17", "10.0.0.1", "255.255.128.0"},
      {"10.0.0.1/33", "10.0.0.1", ""},
      {"10.0.0.1", "10.0.0.1", ""},
      {"10.0.0.1/x", "10.0.0.1", ""},
      {"10.0.0.1/-1", "10.0.0.1", ""},
      {"10.0.0.1/24/1", "10.0.0.1", ""},
      {"10.0.0.1/", "10.0.0.1", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cidrAddress(c.text), c.address) << c.text;
    EXPECT_EQ(cidrNetmask(c.text), c.mask) << c.text;
  }
}

TEST(ListTexts, JoinKeepsEverySeparator) {
  struct Case {
    ImmutableList<std::string> items;
    const char* joined;
  };
  const Case cases[] = {
      {{}, ""},
      {{"1.1.1.1"}, "1.1.1.1"},
      {{"1.1.1.1", "8.8.8.8"}, "1.1.1.1, 8.8.8.8"},
      {{""}, ""},
      {{"", "1.1.1.1"}, ", 1.1.1.1"},
      {{"", "", "8.8.8.8"}, ", , 8.8.8.8"},
      {{"1.1.1.1", ""}, "1.1.1.1, "},
      {{"1.1.1.1", "", "8.8.8.8"}, "1.1.1.1, , 8.8.8.8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinList(c.items), c.joined) << c.joined;
    // Read back keeping the empty parts, the text gives the same items.
    if (!c.items.empty()) {
      EXPECT_EQ(splitCommaList(c.joined, true),
                std::vector<std::string>(c.items.begin(), c.items.end()))
          << c.joined;
    }
  }
}

TEST(CardTexts, TitleSubtitleAndRenew) {
  currentLanguage = AppLanguage::en;
  InterfaceModel plain{.name = "", .device = "eth3", .zone = "lan", .addressType = "dhcp"};
  EXPECT_EQ(interfaceTitle(plain), "eth3");
  EXPECT_EQ(interfaceSubtitle(plain), "Card: eth3  |  Zone: lan  |  Type: DHCP client");
  plain.ipv4 = "10.1.2.3/24";
  EXPECT_EQ(interfaceSubtitle(plain),
            "Card: eth3  |  Zone: lan  |  Type: DHCP client (10.1.2.3/24)");
  EXPECT_TRUE(offersDhcpRenew(plain));
  plain.enabled = false;
  EXPECT_FALSE(offersDhcpRenew(plain));
  const InterfaceModel vlan{.name = "Guest",
                            .device = "eth1.20",
                            .vlanId = 20,
                            .zone = "GUEST",
                            .addressType = "static",
                            .ipv4 = "192.168.20.1/24"};
  EXPECT_EQ(interfaceTitle(vlan), "Guest [VLAN 20]");
  EXPECT_EQ(interfaceSubtitle(vlan),
            "Card: eth1.20  |  Zone: GUEST  |  Type: Static IP (192.168.20.1/24)");
  EXPECT_FALSE(offersDhcpRenew(vlan));
  // Only the exact stored "WAN" is drawn as the outside.
  EXPECT_TRUE(isWanCard(InterfaceModel{.zone = "WAN"}));
  EXPECT_FALSE(isWanCard(InterfaceModel{.zone = "wan"}));
  currentLanguage = AppLanguage::sv;
}

TEST(DiscoveredCards, OffersOnlyUnconfiguredPhysicalCards) {
  const ConfigModel doc = document({{"interfaces", {{{"id", "a"}, {"device", "eth0"}}}}});
  std::vector<Json> records = {
      {{"name", "lo"}, {"is_loopback", true}},
      {{"name", "eth0"}, {"mac", "aa"}},
      {{"name", "eth1.20"}, {"is_vlan", true}},
      {{"name", "eth3"}, {"mac", "52:54:00:01:02:03"}, {"is_up", true}},
      {{"name", "ens20"}, {"mac", nullptr}, {"is_up", "true"}},
      {{"name", nullptr}},
      {{"mac", "no name"}},
      Json::array({"not", "an", "object"}),
      "text",
      {{"name", 5}},
  };
  for (const char* virtualName : {"wg0", "tun1", "tap0", "docker0", "veth12ab", "br-5f2c", "virbr0",
                                  "bond0", "kube-ipvs0", "cni0", "flannel.1"}) {
    records.push_back({{"name", virtualName}});
  }
  const std::vector<DiscoveredCard> cards = offeredCards(records, doc);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].name, "eth3");
  EXPECT_EQ(cards[0].mac, "52:54:00:01:02:03");
  EXPECT_TRUE(cards[0].isUp);
  EXPECT_EQ(cards[1].name, "ens20");
  EXPECT_EQ(cards[1].mac, "");
  EXPECT_FALSE(cards[1].isUp);  // only the value true counts
}

TEST(DiscoveredCards, AddedCardIsADisabledDhcpClientInLan) {
  const InterfaceModel ifc =
      interfaceForCard({.name = "eth3"}, WallTime{std::chrono::milliseconds(1714550400123)});
  EXPECT_EQ(ifc.id, "if_1714550400123");
  EXPECT_EQ(ifc.device, "eth3");
  EXPECT_EQ(ifc.name, "");
  EXPECT_EQ(ifc.zone, "LAN");
  EXPECT_FALSE(ifc.enabled);
  EXPECT_EQ(ifc.addressType, "dhcp");
  EXPECT_EQ(ifc.mtu, 1500);
  EXPECT_EQ(ifc.vlanId, 0);
  EXPECT_EQ(ifc.dhcp, nullptr);
}

const Json kOffice = {
    {"zones", {{{"name", "LAN"}, {"description", "Office"}}, {{"name", "WAN"}}}},
    {"interfaces",
     {{{"id", "if_1"},
       {"name", "Office"},
       {"device", "eth1"},
       {"zone", "lan"},
       {"address_type", "static"},
       {"ipv4", "192.168.10.1/24"},
       {"dns_servers", {"1.1.1.1"}},
       {"dhcp",
        {{"enabled", false},
         {"lease_time_sec", 3600},
         {"reservations", {{{"hostname", "nas"}, {"ip", "192.168.10.20"}}}}}}},
      {{"id", "vlan20"},
       {"device", "eth9.20"},
       {"parent", "eth9"},
       {"vlan_id", 20},
       {"zone", "Guest"},
       {"address_type", "static"}},
      {{"id", "if_2"}, {"device", "eth0"}, {"zone", "WAN"}, {"address_type", "dhcp"}},
      {{"id", "if_3"}, {"device", "eth1"}, {"zone", "odd zone"}}}}};

using EditDialog = InEnglish;

TEST_F(EditDialog, OpensWithTheStoredValuesAndTheKnownZone) {
  const ConfigModel doc = document(kOffice);
  const InterfaceDraft office = draftOf(doc.interfaces[0], doc);
  EXPECT_EQ(office.zoneChoice, "LAN");
  EXPECT_EQ(office.customZone, "");
  EXPECT_EQ(office.dnsServers, "1.1.1.1");
  EXPECT_EQ(office.addressType, "static");
  // A parent that no plain card has stays choosable and chosen.
  EXPECT_EQ(parentChoices(doc, doc.interfaces[1]),
            (std::vector<std::string>{"eth0", "eth1", "eth9"}));
  EXPECT_EQ(draftOf(doc.interfaces[1], doc).parent, "eth9");
  const ConfigModel noZone = document({{"interfaces", {{{"id", "x"}, {"zone", ""}}}}});
  const InterfaceDraft fresh = draftOf(noZone.interfaces[0], noZone);
  EXPECT_EQ(fresh.zoneChoice, "CUSTOM");  // LAN is only the fallback of an empty menu
  EXPECT_EQ(fresh.customZone, "");
  const ConfigModel host = document(
      {{"settings", {{"mode", "host"}}}, {"interfaces", {{{"id", "x"}, {"zone", "LAN"}}}}});
  EXPECT_EQ(draftOf(host.interfaces[0], host).zoneChoice, "HOST");
}

TEST_F(EditDialog, SaveSwitchingToDhcpClearsTheAddressAndTrimsTheLists) {
  const ConfigModel doc = document(kOffice);
  InterfaceDraft draft = draftOf(doc.interfaces[0], doc);
  draft.name = "  Office LAN ";
  draft.addressType = "dhcp";
  draft.gateway = " 192.168.10.254";
  draft.dnsServers = " 9.9.9.9 , ,1.1.1.1,";
  draft.macAddress = " aa:bb:cc:dd:ee:ff ";
  const ConfigModel next = savedInterface(doc, 0, draft, "Custom zone");
  const InterfaceModel& saved = next.interfaces[0];
  EXPECT_EQ(saved.id, "if_1");
  EXPECT_EQ(saved.name, "Office LAN");
  EXPECT_EQ(saved.addressType, "dhcp");
  EXPECT_EQ(saved.ipv4, "");
  EXPECT_EQ(saved.gateway, " 192.168.10.254");  // as typed
  EXPECT_EQ(saved.dnsServers, (ImmutableList<std::string>{"9.9.9.9", "1.1.1.1"}));
  EXPECT_EQ(saved.macAddress, "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(saved.zone, "LAN");
  EXPECT_EQ(saved.dhcp, doc.interfaces[0].dhcp);  // kept as it was
  EXPECT_EQ(saved.device, "eth1");
  EXPECT_EQ(next.zones.size(), 2u);
}

TEST_F(EditDialog, CustomZoneIsAddedOnceAndAVlanMovesWithItsParent) {
  const ConfigModel doc = document(kOffice);
  InterfaceDraft draft = draftOf(doc.interfaces[1], doc);
  draft.zoneChoice = "CUSTOM";
  draft.customZone = "  dmz ";
  draft.parent = "eth1";
  const ConfigModel next = savedInterface(doc, 1, draft, "Egen skapad zon");
  EXPECT_EQ(next.interfaces[1].zone, "DMZ");
  EXPECT_EQ(next.interfaces[1].parent, "eth1");
  EXPECT_EQ(next.interfaces[1].device, "eth1.20");
  ASSERT_EQ(next.zones.size(), 3u);
  EXPECT_EQ(next.zones[2].name, "DMZ");
  EXPECT_EQ(next.zones[2].description, "Egen skapad zon");
  EXPECT_EQ(savedInterface(next, 1, draft, "x").zones.size(), 3u);
  // A stored zone the menu does not know opens as custom text.
  const InterfaceDraft odd = draftOf(doc.interfaces[3], doc);
  EXPECT_EQ(odd.zoneChoice, "ODD ZONE");
}

TEST_F(EditDialog, AnIndexPastTheListChangesNothing) {
  const ConfigModel doc = document(kOffice);
  const ConfigModel same = savedInterface(doc, 9, InterfaceDraft{}, "x");
  EXPECT_EQ(same.interfaces.size(), doc.interfaces.size());
}

TEST(VlanDialog, NumberParsing) {
  struct Case {
    const char* text;
    std::int64_t id;
  };
  const Case cases[] = {{"10", 10}, {"4094", 4094}, {"5000", 5000}, {"abc", 10},
                        {"", 10},   {" 7", 10},     {"12x", 10},    {"99999999999999999999", 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseVlanId(c.text), c.id) << c.text;
  }
}

TEST(VlanDialog, CreatesAStaticSwitchedOnVlanAndItsZone) {
  const ConfigModel doc = document(kOffice);
  VlanDraft draft;
  draft.parent = "eth1";
  draft.vlanId = "letters";
  draft.zoneChoice = defaultZone(false);
  draft.dnsServers = " 1.1.1.1, , 8.8.8.8 ";
  const ConfigModel next = createdVlan(doc, draft, "Custom zone");
  ASSERT_EQ(next.interfaces.size(), doc.interfaces.size() + 1);
  const InterfaceModel& vlan = next.interfaces.back();
  EXPECT_EQ(vlan.id, "vlan10");
  EXPECT_EQ(vlan.device, "eth1.10");
  EXPECT_EQ(vlan.parent, "eth1");
  EXPECT_EQ(vlan.vlanId, 10);
  EXPECT_EQ(vlan.zone, "SERVERS");
  EXPECT_TRUE(vlan.enabled);
  EXPECT_EQ(vlan.addressType, "static");
  EXPECT_EQ(vlan.ipv4, "192.168.10.1/24");
  EXPECT_EQ(vlan.dnsServers, (ImmutableList<std::string>{"1.1.1.1", "8.8.8.8"}));
  EXPECT_EQ(vlan.dhcp, nullptr);
  EXPECT_EQ(next.zones.back().name, "SERVERS");
  EXPECT_EQ(next.zones.back().description, "Custom zone");

  draft.vlanId = "5000";
  draft.zoneChoice = "CUSTOM";
  draft.customZone = "";
  const ConfigModel big = createdVlan(doc, draft, "Custom zone");
  EXPECT_EQ(big.interfaces.back().id, "vlan5000");
  EXPECT_EQ(big.interfaces.back().zone, "");
  EXPECT_EQ(big.zones.size(), doc.zones.size());  // no blank zone entry
}

TEST(DhcpScope, NewScopeDefaultsAndExistingScopeKeepsWhatTheDialogDoesNotShow) {
  const ConfigModel doc = document(kOffice);
  const DhcpScopeDraft none = dhcpDraftOf(doc.interfaces[2]);
  EXPECT_EQ(none.rangeStart, "192.168.10.100");
  EXPECT_EQ(none.rangeEnd, "192.168.10.200");
  EXPECT_EQ(none.gateway, "192.168.10.1");
  EXPECT_EQ(none.dnsServers, "192.168.10.1, 1.1.1.1");
  const InterfaceModel fresh = withDhcpScope(doc.interfaces[2], none);
  ASSERT_NE(fresh.dhcp, nullptr);
  EXPECT_TRUE(fresh.dhcp->enabled);
  EXPECT_EQ(fresh.dhcp->leaseTimeSec, 86400);
  EXPECT_TRUE(fresh.dhcp->reservations.empty());

  DhcpScopeDraft draft = dhcpDraftOf(doc.interfaces[0]);
  EXPECT_EQ(draft.dnsServers, "192.168.10.1, 1.1.1.1");  // an empty list shows the default
  draft.rangeStart = "192.168.10.50 ";
  draft.dnsServers = " 192.168.10.1 ,, 9.9.9.9";
  const InterfaceModel saved = withDhcpScope(doc.interfaces[0], draft);
  EXPECT_FALSE(saved.dhcp->enabled);
  EXPECT_EQ(saved.dhcp->rangeStart, "192.168.10.50 ");
  EXPECT_EQ(saved.dhcp->dnsServers, (ImmutableList<std::string>{"192.168.10.1", "", "9.9.9.9"}));
  EXPECT_EQ(saved.dhcp->leaseTimeSec, 3600);
  ASSERT_EQ(saved.dhcp->reservations.size(), 1u);
  EXPECT_EQ(saved.ipv4, doc.interfaces[0].ipv4);

  const InterfaceModel on = withDhcpEnabled(doc.interfaces[0], true);
  EXPECT_TRUE(on.dhcp->enabled);
  EXPECT_EQ(on.dhcp->leaseTimeSec, 3600);
  EXPECT_EQ(withDhcpEnabled(doc.interfaces[2], true).dhcp, nullptr);
}

}  // namespace
}  // namespace velmora
