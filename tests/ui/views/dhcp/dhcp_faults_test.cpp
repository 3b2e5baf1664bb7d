// The DHCP view against an agent that fails: a lease table that could not be read says so
// (with the agent's text), counts nothing and claims no lease state for a reservation;
// the next good answer shows the leases again.
#include <gtest/gtest.h>

#include "app/ui/views/dhcp/dhcp_screen.h"
#include "faults.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class DhcpFaultsTest : public ShownViewTest<DhcpScreen> {
 protected:
  void failNextRead(agent::Fault fault) {
    fault.path = "/api/v1/dhcp/leases";
    fault.count = 1;
    agent.run([&fault](agent::Agent& a) { a.faults().add(fault); });
  }
  void openAndWait() {
    open();
    ASSERT_TRUE(testing::runUntil([this] { return screen->pollsAnswered() >= 1; }));
  }
};

TEST_F(DhcpFaultsTest, AFailedReadIsNoEmptyTable) {
  logIn();
  const struct {
    const char* name;
    int status;
    const char* body;
    const char* reason;
  } cases[] = {
      {"a refusal with the agent's text", 500, "lease database locked",
       "The firewall answered: lease database locked"},
      {"garbage", 0, "<html>gateway</html>", "The firewall's answer could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    agent::Fault fault;
    fault.status = c.status;
    fault.body = c.body;
    failNextRead(fault);
    openAndWait();
    ASSERT_TRUE(screen->leaseFailure());
    EXPECT_TRUE(screen->leases().empty());
    EXPECT_EQ(screen->emptyText().get_text(),
              std::string("The data could not be loaded from the firewall.\n") + c.reason);
    EXPECT_TRUE(screen->emptyText().get_visible());
    EXPECT_EQ(screen->leasesButton().get_label(), "Leased addresses");  // no "(0)"
    EXPECT_EQ(screen->countText().get_text(), "");                       // no "0 klienter"

    // The next answer is good: the leases and their count are back.
    screen->refresh();
    ASSERT_TRUE(testing::runUntil([this] { return screen->pollsAnswered() >= 2; }));
    EXPECT_FALSE(screen->leaseFailure());
    EXPECT_FALSE(screen->leases().empty());
    EXPECT_EQ(screen->leasesButton().get_label(),
              "Leased addresses (" + std::to_string(screen->leases().size()) + ")");
    EXPECT_EQ(screen->countText().get_text(),
              std::to_string(screen->leases().size()) + " klienter");
    window.reset();
    screen.reset();
  }
}

// An agent that has no leases says so: that is no failure.
TEST_F(DhcpFaultsTest, NoLeasesIsTheEmptyState) {
  logIn();
  agent::Fault none;
  none.body = "[]";
  failNextRead(none);
  openAndWait();
  EXPECT_FALSE(screen->leaseFailure());
  EXPECT_EQ(screen->emptyText().get_text(),
            "No active DHCP leases. Devices appear here once they get an address from the DHCP "
            "server.");
  EXPECT_EQ(screen->leasesButton().get_label(), "Leased addresses (0)");
  EXPECT_EQ(screen->countText().get_text(), "0 klienter");
}

}  // namespace
}  // namespace velmora
