// The DHCP view against the demo agent: the lease table polls, filters and sorts; the
// reservation dialog's save paths (from a lease, new, edited, moved) end in the candidate the
// agent holds; releasing a lease asks first; and a reservation made from a lease appears in
// the DNS devices view once the candidate is applied.
#include "app/ui/views/dhcp/dhcp_screen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ui/views/dns_devices/dns_devices_screen.h"
#include "app/ui/widgets/notice.h"
#include "config_store.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

class DhcpScreenTest : public ShownViewTest<DhcpScreen> {
 protected:
  void openLoggedIn() {
    logIn();
    open();
    ASSERT_TRUE(testing::runUntil([this] { return screen->pollsAnswered() >= 1; }));
  }
  static Json reservationsOf(const Json& doc, const std::string& device) {
    for (const Json& ifc : doc["interfaces"]) {
      if (ifc["device"] == device) return ifc["dhcp"]["reservations"];
    }
    return Json();
  }
  // A lease of the office network that carries no name and has no reservation.
  DhcpLeaseModel anonymousLease() {
    for (const DhcpLeaseModel& lease : screen->leases()) {
      if (lease.interface == "eth1" && lease.hostname.empty() &&
          !isReserved(lease.mac, *provider->workingConfig()))
        return lease;
    }
    ADD_FAILURE() << "no anonymous lease";
    return {};
  }
};

TEST_F(DhcpScreenTest, PollsEveryTenSecondsOnlyWithASession) {
  open();
  timers.advance(DhcpScreen::kPollPeriod);
  testing::drainMainContext();
  EXPECT_EQ(screen->pollsAnswered(), 0);  // no session: no request
  EXPECT_EQ(screen->emptyText().get_text(),
            "No active DHCP leases. Devices appear here once they get an address from the DHCP "
            "server.");
  screen.reset();
  window.reset();
  openLoggedIn();
  EXPECT_FALSE(screen->leases().empty());
  const int answered = screen->pollsAnswered();
  timers.advance(DhcpScreen::kPollPeriod);
  ASSERT_TRUE(testing::runUntil([&] { return screen->pollsAnswered() > answered; }));
}

TEST_F(DhcpScreenTest, LeaseTableFiltersSortsAndCounts) {
  openLoggedIn();
  const std::size_t all = screen->leases().size();
  EXPECT_EQ(screen->countText().get_text(), std::to_string(all) + " klienter");
  EXPECT_FALSE(screen->clearButton().get_visible());
  EXPECT_EQ(screen->leasesButton().get_label(), "Leased addresses (" + std::to_string(all) + ")");
  EXPECT_FALSE(screen->leasesButton().get_sensitive());  // the current view

  screen->sortLeases(LeaseColumn::ip);
  std::vector<DhcpLeaseModel> rows = screen->visible();
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LE(leaseIpKey(rows[i - 1].ip), leaseIpKey(rows[i].ip));
  screen->sortLeases(LeaseColumn::ip);  // the same header flips
  rows = screen->visible();
  EXPECT_GE(leaseIpKey(rows.front().ip), leaseIpKey(rows.back().ip));

  ASSERT_TRUE(screen->interfaceChoice().set_active_id("eth1"));
  rows = screen->visible();
  ASSERT_FALSE(rows.empty());
  for (const auto& lease : rows)
    EXPECT_EQ(lease.interface, "eth1");
  EXPECT_EQ(screen->countText().get_text(),
            std::to_string(rows.size()) + " av " + std::to_string(all) + " klienter");
  EXPECT_TRUE(screen->clearButton().get_visible());
  screen->search().set_text("no-such-client");
  ASSERT_TRUE(testing::runUntil([&] { return screen->visible().empty(); }));
  EXPECT_EQ(screen->emptyText().get_text(), "No clients match the filter.");
  screen->clearFilter();
  EXPECT_EQ(screen->visible().size(), all);
  EXPECT_EQ(screen->interfaceChoice().get_active_id(), "ALL");
}

TEST_F(DhcpScreenTest, AReservationMadeFromALeaseAppearsInTheDnsDevicesViewAfterApply) {
  openLoggedIn();
  const DhcpLeaseModel lease = anonymousLease();
  screen->showReservationDialog({lease.hostname, lease.mac, lease.ip, lease.interface});
  ReservationDialog& dialog = *screen->reservationDialog();
  EXPECT_EQ(dialog.heading(), "Reserve IP to MAC");
  EXPECT_EQ(dialog.mac->get_text(), lease.mac);
  EXPECT_EQ(dialog.ip->get_text(), lease.ip);
  EXPECT_EQ(dialog.scopeChoice.get_active_id(), "eth1");
  dialog.hostname->set_text(" door-phone ");
  ASSERT_TRUE(dialog.save());
  ASSERT_TRUE(testing::runUntil([&] { return !dialog.get_visible(); }));
  EXPECT_EQ(notices.text(), "Reservation added. Remember to apply the configuration.");
  const Json saved = reservationsOf(agentCandidate(), "eth1").back();
  EXPECT_EQ(saved, Json({{"hostname", "door-phone"}, {"mac", lease.mac}, {"ip", lease.ip}}));

  ASSERT_TRUE(testing::blockOn(provider->applyChanges()));
  ASSERT_TRUE(testing::blockOn(provider->confirmChanges()));
  screen->showTable(DhcpScreen::Table::reservations);
  const int answered = screen->pollsAnswered();
  screen->refresh();
  ASSERT_TRUE(testing::runUntil([&] { return screen->pollsAnswered() > answered; }));
  ASSERT_TRUE(testing::runUntil([&] {
    for (const auto& entry : screen->visibleReservationEntries()) {
      if (entry.reservation.mac == lease.mac)
        return reservationHasLease(entry.reservation, screen->leases());
    }
    return false;
  }));

  DnsDevicesScreen devices(*provider, timers);
  ASSERT_TRUE(testing::runUntil([&] { return !devices.loading(); }));
  const auto names = devices.shownNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "door-phone.lan"), names.end());
}

TEST_F(DhcpScreenTest, ReservingAMacAgainReplacesItsReservationWhateverTheCase) {
  openLoggedIn();
  const std::size_t before = reservationsOf(agentCandidate(), "eth1").size();
  screen->showReservationDialog({"nas", "00:11:32:4A:7C:01", "192.168.10.21", "eth1"});
  screen->reservationDialog()->save();
  ASSERT_TRUE(testing::runUntil([&] { return !screen->reservationDialog()->get_visible(); }));
  const Json list = reservationsOf(agentCandidate(), "eth1");
  ASSERT_EQ(list.size(), before);
  EXPECT_EQ(list.back()["ip"], "192.168.10.21");
  EXPECT_EQ(list.back()["mac"], "00:11:32:4A:7C:01");
}

TEST_F(DhcpScreenTest, RequiredFieldsKeepTheDialogOpen) {
  openLoggedIn();
  screen->showReservationDialog({});
  ReservationDialog& dialog = *screen->reservationDialog();
  EXPECT_EQ(dialog.heading(), "New DHCP reservation");
  dialog.hostname->set_text("typed");
  dialog.mac->set_text("aa:bb:cc:dd:ee:ff");
  EXPECT_FALSE(dialog.save());
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_EQ(dialog.errorText(), "MAC and IP are required.");
  EXPECT_EQ(dialog.hostname->get_text(), "typed");
}

// An address outside the chosen interface's network is said beside the field; the
// dialog keeps everything and nothing is stored.
TEST_F(DhcpScreenTest, AnAddressOutsideTheScopesNetworkIsCaughtInTheDialog) {
  openLoggedIn();
  const std::size_t before = reservationsOf(agentCandidate(), "eth1").size();
  screen->showReservationDialog({});
  ReservationDialog& dialog = *screen->reservationDialog();
  ASSERT_TRUE(dialog.scopeChoice.set_active_id("eth1"));
  dialog.hostname->set_text("camera");
  dialog.mac->set_text("aa:bb:cc:dd:ee:01");
  dialog.ip->set_text("192.168.30.77");
  EXPECT_FALSE(dialog.save());
  EXPECT_EQ(dialog.errorText().raw().rfind("192.168.30.77 is not in the network of eth1 (", 0), 0u)
      << dialog.errorText();
  dialog.ip->set_text("camera.lan");
  EXPECT_FALSE(dialog.save());
  EXPECT_EQ(dialog.errorText(), "The reserved address must be an IPv4 address, e.g. 192.168.10.50");
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_EQ(dialog.hostname->get_text(), "camera");
  testing::drainMainContext();
  EXPECT_EQ(reservationsOf(agentCandidate(), "eth1").size(), before);
}

TEST_F(DhcpScreenTest, EditingMovesAReservationToAnotherScopeAndDeleteRemovesIt) {
  openLoggedIn();
  screen->showTable(DhcpScreen::Table::reservations);
  EXPECT_TRUE(screen->addReservationButton().get_visible());
  ReservationEntry printer;
  for (const auto& entry : screen->visibleReservationEntries()) {
    if (entry.reservation.hostname == "printer") printer = entry;
  }
  ASSERT_EQ(printer.device, "eth1");
  const DHCPReservationModel& r = printer.reservation;
  screen->showReservationDialog({r.hostname, r.mac, r.ip, printer.device}, printer);
  ReservationDialog& dialog = *screen->reservationDialog();
  ASSERT_TRUE(dialog.scopeChoice.set_active_id("eth1.30") ||
              dialog.scopeChoice.set_active_id("eth2"));
  const std::string target = dialog.scopeChoice.get_active_id();
  dialog.ip->set_text("192.168.30.40");
  dialog.save();
  ASSERT_TRUE(testing::runUntil([&] { return !dialog.get_visible(); }));
  Json doc = agentCandidate();
  for (const Json& res : reservationsOf(doc, "eth1"))
    EXPECT_NE(res["mac"], r.mac);
  EXPECT_EQ(reservationsOf(doc, target).back()["mac"], r.mac);

  ReservationEntry moved;
  for (const auto& entry : screen->visibleReservationEntries()) {
    if (entry.reservation.mac == r.mac) moved = entry;
  }
  ASSERT_EQ(moved.device, target);
  const std::size_t count = reservationsOf(doc, target).size();
  screen->deleteReservation(moved);
  waitForStore();
  EXPECT_EQ(reservationsOf(agentCandidate(), target).size(), count - 1);
}

TEST_F(DhcpScreenTest, ReleasingALeaseAsksFirstAndReloads) {
  openLoggedIn();
  const DhcpLeaseModel lease = anonymousLease();
  screen->confirmDeleteLease(lease);
  ASSERT_NE(screen->releaseDialog(), nullptr);
  EXPECT_EQ(screen->releaseDialog()->get_title(), "Ta bort DHCP-lease?");
  screen->releaseDialog()->response(Gtk::RESPONSE_OK);
  ASSERT_TRUE(testing::runUntil([&] { return notices.showing(); }));
  EXPECT_EQ(notices.text(), "Lease " + lease.ip + " borttagen");
  ASSERT_TRUE(testing::runUntil([&] {
    return std::none_of(screen->leases().begin(), screen->leases().end(),
                        [&](const DhcpLeaseModel& l) { return l.ip == lease.ip; });
  }));
  // The agent has no lease of that address any more: it says so.
  screen->confirmDeleteLease(lease);
  screen->releaseDialog()->response(Gtk::RESPONSE_OK);
  ASSERT_TRUE(testing::runUntil(
      [&] { return notices.text().raw().rfind("Kunde inte ta bort: ", 0) == 0; }));
}

TEST_F(DhcpScreenTest, WithoutAnyScopeNoDialogOpens) {
  logIn();
  Json doc = provider->workingConfig()->toJson();
  for (Json& ifc : doc["interfaces"])
    ifc.erase("dhcp");
  auto bare = ConfigModel::fromJson(doc);
  ASSERT_TRUE(bare);
  ASSERT_TRUE(testing::blockOn(provider->updateCandidate(*bare)));
  open();
  screen->showTable(DhcpScreen::Table::reservations);
  EXPECT_EQ(screen->emptyText().get_text(),
            "No reservations. Add one manually, or click the pin on a row below to reserve an "
            "active lease.");
  screen->showReservationDialog({});
  EXPECT_EQ(screen->reservationDialog(), nullptr);
  EXPECT_EQ(notices.text(), "No interface has DHCP enabled. Enable DHCP on an interface first.");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST_F(DhcpScreenTest, AViewerSeesTheTablesWithoutTheirEditControls) {
  logIn();
  provider->api.role = "viewer";
  open();
  ASSERT_TRUE(testing::runUntil([this] { return screen->pollsAnswered() >= 1; }));
  // Seven sortable columns, no reserve or release column.
  EXPECT_EQ(screen->tableGrid().get_child_at(7, 0), nullptr);
  EXPECT_NE(screen->tableGrid().get_child_at(6, 0), nullptr);
  screen->showTable(DhcpScreen::Table::reservations);
  EXPECT_FALSE(screen->addReservationButton().get_visible());
  EXPECT_EQ(screen->tableGrid().get_child_at(5, 0), nullptr);  // no actions column
}

}  // namespace
}  // namespace velmora
