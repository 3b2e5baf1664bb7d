// The DHCP view's rules: address sort keys, the lease table's filter and order, the
// reservation order and cross-checks, what a reservation save or delete writes, and the
// time texts.
#include "app/core/views/dhcp/dhcp_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

#include "tests/support/document_of.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

using testing::documentOf;

DhcpLeaseModel lease(std::string hostname, std::string ip, std::string mac,
                     std::string interface = "eth1", std::int64_t start = 0,
                     std::int64_t expire = 0) {
  DhcpLeaseModel l;
  l.hostname = std::move(hostname);
  l.ip = std::move(ip);
  l.mac = std::move(mac);
  l.interface = std::move(interface);
  l.startTs = start;
  l.expireTs = expire;
  return l;
}

// Two scopes and an interface without one.
Json scopes() {
  return {
      {"interfaces",
       {{{"id", "a"},
         {"device", "eth1"},
         {"zone", "LAN"},
         {"dhcp",
          {{"enabled", true},
           {"range_start", "192.168.10.100"},
           {"reservations",
            {{{"hostname", "nas"}, {"mac", "00:11:32:4A:7C:01"}, {"ip", "192.168.10.20"}},
             {{"hostname", "printer"}, {"mac", "3c:2a:f4:10:88:5e"}, {"ip", "192.168.10.3"}}}}}}},
        {{"id", "b"}, {"device", "eth0"}, {"zone", "WAN"}},
        {{"id", "c"},
         {"device", "eth2"},
         {"zone", ""},
         {"dhcp",
          {{"enabled", false},
           {"reservations",
            {{{"hostname", "Front cam"},
              {"mac", "ec:71:db:22:41:0a"},
              {"ip", "192.168.30.10"}}}}}}}}}};
}

const DHCPReservationModel* findMac(const ConfigModel& doc, const std::string& device,
                                    const std::string& mac) {
  for (const auto& ifc : doc.interfaces) {
    if (ifc.device != device || !ifc.dhcp) continue;
    for (const auto& r : ifc.dhcp->reservations) {
      if (r.mac == mac) return &r;
    }
  }
  return nullptr;
}

TEST(AddressKeys, LeaseKeyReadsEveryPartAndReservationKeyOnlyRealAddresses) {
  const struct {
    const char* text;
    std::int64_t lease;
    std::int64_t reservation;
  } cases[] = {
      {"10.0.0.9", 167772169, 167772169},
      {"10.0.0.10", 167772170, 167772170},
      {"10.0.x.10", 167772160 + 10, 0},  // a part that does not read counts 0 / nothing
      {"10.0.0", 0, 0},                  // not four parts
      {"", 0, 0},
      {"1.2.3.4.5", 0, 0},
      {"0.0.1.300", 556, 0},  // no range check for the lease key
      {"255.255.255.255", 4294967295, 4294967295},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(leaseIpKey(c.text), c.lease) << c.text;
    EXPECT_EQ(ipSortKey(c.text), c.reservation) << c.text;
  }
  // Huge parts wrap instead of overflowing.
  (void)leaseIpKey("99999999999999999.99999999999999999.9.-9223372036854775807");
}

TEST(LeaseTable, SortsByEachColumnAndFlipsOnTheSameHeader) {
  const std::vector<DhcpLeaseModel> leases = {
      lease("b-phone", "10.0.0.10", "aa:00", "eth1", 300, 900),
      lease("", "10.0.0.9", "CC:00", "eth2", 100, 700),
      lease("A-laptop", "10.0.x.1", "bb:00", "eth1", 200, 800),
      lease("c", "10.0.0", "dd:00", "ETH0", 400, 600)};
  auto order = [&](LeaseColumn column, bool ascending) {
    std::string out;
    for (const auto& l : visibleLeases(leases, {}, column, ascending))
      out += l.ip + " ";
    return out;
  };
  EXPECT_EQ(order(LeaseColumn::name, true), "10.0.0.9 10.0.x.1 10.0.0.10 10.0.0 ");
  EXPECT_EQ(order(LeaseColumn::ip, true), "10.0.0 10.0.x.1 10.0.0.9 10.0.0.10 ");
  EXPECT_EQ(order(LeaseColumn::ip, false), "10.0.0.10 10.0.0.9 10.0.x.1 10.0.0 ");
  EXPECT_EQ(order(LeaseColumn::mac, true), "10.0.0.10 10.0.x.1 10.0.0.9 10.0.0 ");
  EXPECT_EQ(order(LeaseColumn::interface, true), "10.0.0 10.0.0.10 10.0.x.1 10.0.0.9 ");
  EXPECT_EQ(order(LeaseColumn::leasedAt, true), "10.0.0.9 10.0.x.1 10.0.0.10 10.0.0 ");
  EXPECT_EQ(order(LeaseColumn::expires, false), "10.0.0.10 10.0.x.1 10.0.0.9 10.0.0 ");

  LeaseColumn column = LeaseColumn::name;
  bool ascending = true;
  clickSort(LeaseColumn::name, column, ascending);
  EXPECT_FALSE(ascending);
  clickSort(LeaseColumn::ip, column, ascending);
  EXPECT_EQ(column, LeaseColumn::ip);
  EXPECT_TRUE(ascending);
}

TEST(LeaseTable, FilterBySearchAndInterfaceAndTheCount) {
  const std::vector<DhcpLeaseModel> leases = {lease("Cam-Door", "192.168.30.10", "ec:71", "eth2"),
                                              lease("laptop", "192.168.10.140", "A4:83", "eth1"),
                                              lease("", "192.168.10.101", "02:aa", "eth1")};
  const struct {
    const char* search;
    const char* interface;
    std::size_t shown;
    bool active;
  } cases[] = {{"", "ALL", 3, false},     {"  ", "ALL", 3, false},        {" cam ", "ALL", 1, true},
               {"a4:83", "ALL", 1, true}, {"192.168.10", "ALL", 2, true}, {"", "eth1", 2, true},
               {"cam", "eth1", 0, true}};
  for (const auto& c : cases) {
    const LeaseFilter filter{c.search, c.interface};
    EXPECT_EQ(filter.active(), c.active) << c.search << "/" << c.interface;
    EXPECT_EQ(visibleLeases(leases, filter, LeaseColumn::name, true).size(), c.shown)
        << c.search << "/" << c.interface;
  }
  EXPECT_EQ(leaseInterfaces(leases), (std::vector<std::string>{"eth1", "eth2"}));
  EXPECT_EQ(leaseCountText(1, 3, true), "1 av 3 klienter");
  EXPECT_EQ(leaseCountText(3, 3, false), "3 klienter");
}

TEST(Reservations, CollectedFromEveryScopeAndCrossCheckedWithLeases) {
  const ConfigModel doc = documentOf(scopes());
  const auto all = allReservations(doc);
  ASSERT_EQ(all.size(), 3u);  // a switched-off scope counts
  EXPECT_EQ(all[2].device, "eth2");
  const std::vector<DhcpLeaseModel> leases = {lease("x", "192.168.10.20", " 00:11:32:4a:7c:01 ")};
  EXPECT_TRUE(reservationHasLease(all[0].reservation, leases));
  EXPECT_FALSE(reservationHasLease(all[1].reservation, leases));
  EXPECT_TRUE(isReserved("00:11:32:4a:7c:01", doc));
  EXPECT_TRUE(isReserved(" EC:71:DB:22:41:0A", doc));  // any scope, any case
  EXPECT_FALSE(isReserved("   ", doc));
  EXPECT_FALSE(isReserved("02:00:00:00:00:01", doc));
  ASSERT_EQ(dhcpInterfaces(doc).size(), 2u);
  EXPECT_EQ(dhcpInterfaceLabel(dhcpInterfaces(doc)[0]), "eth1 (LAN)");
  EXPECT_EQ(dhcpInterfaceLabel(dhcpInterfaces(doc)[1]), "eth2");
}

TEST(Reservations, OrderAndSearch) {
  const ConfigModel doc = documentOf(scopes());
  const std::vector<DhcpLeaseModel> leases = {lease("x", "1.1.1.1", "3c:2a:f4:10:88:5e")};
  auto names = [&](std::string_view search, ReservationColumn column, bool ascending) {
    std::string out;
    for (const auto& e : visibleReservations(doc, search, column, ascending, leases))
      out += e.reservation.hostname + ";";
    return out;
  };
  EXPECT_EQ(names("", ReservationColumn::ip, true), "printer;nas;Front cam;");
  EXPECT_EQ(names("", ReservationColumn::ip, false), "Front cam;nas;printer;");
  EXPECT_EQ(names("", ReservationColumn::name, true), "Front cam;nas;printer;");
  EXPECT_EQ(names("", ReservationColumn::mac, true), "nas;printer;Front cam;");
  EXPECT_EQ(names("", ReservationColumn::interface, false), "Front cam;nas;printer;");
  // Without a lease first, equal ones by address.
  EXPECT_EQ(names("", ReservationColumn::status, true), "nas;Front cam;printer;");
  EXPECT_EQ(names("", ReservationColumn::status, false), "printer;Front cam;nas;");
  // The search looks at the name, address, MAC and device.
  EXPECT_EQ(names("CAM", ReservationColumn::ip, true), "Front cam;");
  EXPECT_EQ(names("eth1", ReservationColumn::ip, true), "printer;nas;");
  EXPECT_EQ(names("4a:7c", ReservationColumn::ip, true), "nas;");
  EXPECT_EQ(names("nothing", ReservationColumn::ip, true), "");
}

TEST(ReservationSave, RequiresMacAndAddress) {
  EXPECT_EQ(reservationDraftError({"n", " ", "1.2.3.4", "eth1"}), "dhcp.mac_och_ip_maste_anges");
  EXPECT_EQ(reservationDraftError({"n", "aa", "", "eth1"}), "dhcp.mac_och_ip_maste_anges");
  EXPECT_FALSE(reservationDraftError({"", "aa", "1", "eth1"}));
}

TEST(ReservationSave, TheAddressIsAnIpv4AddressInsideItsScopesNetwork) {
  currentLanguage = AppLanguage::en;
  InterfaceModel lan;
  lan.device = "eth1";
  lan.ipv4 = " 192.168.10.1/24 ";
  InterfaceModel unnumbered;
  unnumbered.device = "eth3";  // no address of its own: nothing to compare with
  const struct {
    const char* ip;
    const InterfaceModel* scope;
    std::optional<std::string> error;
  } cases[] = {
      {"192.168.10.77", &lan, std::nullopt},
      {" 192.168.10.254 ", &lan, std::nullopt},
      {"192.168.30.77", &lan, "192.168.30.77 is not in the network of eth1 (192.168.10.1/24)"},
      {"10.0.0.5", &unnumbered, std::nullopt},
      {"10.0.0.5", nullptr, std::nullopt},
      {"192.168.10", &lan, "The reserved address must be an IPv4 address, e.g. 192.168.10.50"},
      {"fe80::5", &lan, "The reserved address must be an IPv4 address, e.g. 192.168.10.50"},
      {"printer", nullptr, "The reserved address must be an IPv4 address, e.g. 192.168.10.50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reservationAddressError({"h", "aa:bb:cc:dd:ee:ff", c.ip, "eth1"}, c.scope), c.error)
        << c.ip;
  currentLanguage = AppLanguage::sv;
}

TEST(ReservationSave, OneMacHasOneReservationPerScopeWhateverTheCase) {
  const ConfigModel doc = documentOf(scopes());
  const ConfigModel next = withReservationSaved(
      doc, {" NAS-2 ", " 00:11:32:4a:7c:01 ", " 192.168.10.21 ", "eth1"}, nullptr);
  const auto& list = next.interfaces[0].dhcp->reservations;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].hostname, "printer");
  EXPECT_EQ(list[1].hostname, "NAS-2");
  EXPECT_EQ(list[1].mac, "00:11:32:4a:7c:01");  // stored as typed, trimmed
  EXPECT_EQ(list[1].ip, "192.168.10.21");
  // The other scopes and every other field are untouched.
  EXPECT_EQ(next.interfaces[0].dhcp->rangeStart, "192.168.10.100");
  EXPECT_TRUE(next.interfaces.sharesElementWith(doc.interfaces, 1));
  EXPECT_TRUE(next.interfaces.sharesElementWith(doc.interfaces, 2));
}

TEST(ReservationSave, EditingMovesOrRenamesWithoutLeavingTheOldEntry) {
  const ConfigModel doc = documentOf(scopes());
  const ReservationEntry printer = allReservations(doc)[1];
  // Moved to the other scope: gone from its own.
  ConfigModel moved =
      withReservationSaved(doc, {"printer", "3c:2a:f4:10:88:5e", "192.168.30.3", "eth2"}, &printer);
  EXPECT_FALSE(findMac(moved, "eth1", "3c:2a:f4:10:88:5e"));
  ASSERT_TRUE(findMac(moved, "eth2", "3c:2a:f4:10:88:5e"));
  EXPECT_EQ(moved.interfaces[0].dhcp->reservations.size(), 1u);
  EXPECT_EQ(moved.interfaces[2].dhcp->reservations.size(), 2u);
  // A new MAC on the same scope: the old MAC's entry is gone.
  ConfigModel renamed =
      withReservationSaved(doc, {"printer", "3c:2a:f4:10:88:ff", "192.168.10.3", "eth1"}, &printer);
  EXPECT_FALSE(findMac(renamed, "eth1", "3c:2a:f4:10:88:5e"));
  ASSERT_TRUE(findMac(renamed, "eth1", "3c:2a:f4:10:88:ff"));
  EXPECT_EQ(renamed.interfaces[0].dhcp->reservations.size(), 2u);
}

TEST(ReservationDelete, RemovesTheExactEntryOfTheFirstScopeOnTheDevice) {
  const ConfigModel doc = documentOf(scopes());
  const ReservationEntry nas = allReservations(doc)[0];
  const auto next = withoutReservation(doc, "eth1", nas.reservation);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->interfaces[0].dhcp->reservations.size(), 1u);
  EXPECT_EQ(next->interfaces[0].dhcp->reservations[0].hostname, "printer");
  EXPECT_FALSE(withoutReservation(doc, "eth9", nas.reservation));
  EXPECT_FALSE(withoutReservation(doc, "eth0", nas.reservation));  // no scope there
  // Exact match: another case of the MAC is another entry.
  DHCPReservationModel other = nas.reservation;
  other.mac = "00:11:32:4a:7c:01";
  EXPECT_EQ(withoutReservation(doc, "eth1", other)->interfaces[0].dhcp->reservations.size(), 2u);
}

TEST(TimeTexts, LeaseTimesAndExpiry) {
  const TimeZone utc = TimeZone::utc();
  const WallTime now{std::chrono::seconds(1'700'000'000)};  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(pad2(5), "05");
  EXPECT_EQ(pad2(12), "12");
  EXPECT_EQ(pad2(123), "123");
  EXPECT_EQ(leaseTimeText(0, utc), "—");
  EXPECT_EQ(leaseTimeText(-5, utc), "—");
  EXPECT_EQ(leaseTimeText(1'700'000'000, utc), "2023-11-14 22:13");
  EXPECT_EQ(leaseTimeText(1, utc), "1970-01-01 00:00");
  const struct {
    std::int64_t in;
    const char* suffix;
  } cases[] = {
      {90, " (om 1m)"},                  // 90 seconds: the minute form
      {5 * 3600 + 59 * 60, " (om 5h)"},  // 5 h 59 min: whole hours
      {3599, " (om 59m)"},
      {3600, " (om 1h)"},
      {0, " (om 0m)"},
      {-1, " (utgången)"},
  };
  for (const auto& c : cases) {
    const std::int64_t at = 1'700'000'000 + c.in;
    EXPECT_EQ(expiryText(at, now, utc), leaseTimeText(at, utc) + c.suffix) << c.in;
  }
  EXPECT_EQ(expiryText(0, now, utc), "—");
}

TEST(TimeTexts, ReleaseLabel) {
  EXPECT_EQ(leaseLabel(lease("nas", "192.168.10.20", "")), "nas (192.168.10.20)");
  EXPECT_EQ(leaseLabel(lease("", "192.168.10.20", "")), "192.168.10.20");
}

}  // namespace
}  // namespace velmora
