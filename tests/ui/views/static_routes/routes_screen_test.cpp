// The static-route editor against the demo agent: the dialog's checks and save rules,
// switching a route and deleting one.
#include "app/ui/views/static_routes/routes_screen.h"

#include <gtest/gtest.h>

#include "faults.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class RoutesScreenTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<RoutesScreen>(*provider, timers);
    show(*screen);
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  const ImmutableList<StaticRouteModel>& routes() const {
    return provider->workingConfig()->staticRoutes;
  }
  std::unique_ptr<RoutesScreen> screen;
};

TEST_F(RoutesScreenTest, RefusesANetworkWithoutPrefixThenAMissingGatewayThenAppends) {
  const std::size_t before = routes().size();
  screen->showEditRouteDialog(std::nullopt);
  RouteDialog& dialog = *screen->routeDialog();
  EXPECT_EQ(dialog.get_title(), "New static route");
  EXPECT_TRUE(dialog.enabled.get_active());
  EXPECT_EQ(dialog.interfaceChoice.get_active_id(), "");  // the kernel chooses
  dialog.network->set_text("10.0.0.0");
  EXPECT_FALSE(dialog.save());
  EXPECT_EQ(dialog.errorText(), "The network must be given as CIDR, e.g. 192.168.113.0/24");
  dialog.network->set_text("10.77.0.0/16");
  EXPECT_FALSE(dialog.save());
  EXPECT_EQ(dialog.errorText(), "A gateway is required, e.g. 10.0.0.1");
  dialog.gateway->set_text(" 192.168.10.1 ");
  EXPECT_TRUE(dialog.save());
  EXPECT_TRUE(dialog.get_visible());  // open, with what was typed, until the agent took it
  waitForStore();
  EXPECT_FALSE(dialog.get_visible());
  ASSERT_EQ(routes().size(), before + 1);
  const StaticRouteModel& added = routes()[before];
  EXPECT_EQ(added.network, "10.77.0.0/16");
  EXPECT_EQ(added.gateway, "192.168.10.1");
  EXPECT_EQ(added.interface, "");
  EXPECT_EQ(added.id.rfind("route_", 0), 0u);
  EXPECT_TRUE(provider->hasPendingChanges());
  EXPECT_EQ(screen->routeList().get_children().size(), before + 1);
}

// What the agent would refuse is said beside its field, and Enter in a field saves.
TEST_F(RoutesScreenTest, AnImpossiblePrefixIsCaughtInTheDialogAndEnterSaves) {
  const std::size_t before = routes().size();
  screen->showEditRouteDialog(std::nullopt);
  RouteDialog& dialog = *screen->routeDialog();
  dialog.network->set_text("10.99.0.0/33");
  dialog.gateway->set_text("10.0.0.1");
  EXPECT_FALSE(dialog.save());
  EXPECT_EQ(dialog.errorText(), "The network must be given as CIDR, e.g. 192.168.113.0/24");
  dialog.network->set_text("10.99.0.0/24");
  dialog.gateway->set_text("router");
  EXPECT_FALSE(dialog.save());
  EXPECT_EQ(dialog.errorText(), "The gateway must be an IP address, e.g. 10.0.0.1");
  dialog.gateway->set_text("10.0.0.1");
  Gtk::Entry* field = dynamic_cast<Gtk::Entry*>(dialog.get_focus());
  ASSERT_NE(field, nullptr);  // the field at fault has the keyboard
  field->activate();          // Enter: the save button's press, then its click
  ASSERT_TRUE(testing::runUntil([&] { return dialog.saving().busy(); }));
  waitForStore();
  EXPECT_FALSE(dialog.get_visible());
  ASSERT_EQ(routes().size(), before + 1);
  EXPECT_EQ(routes()[before].network, "10.99.0.0/24");
}

// The agent refuses the store: its reason shows inside the dialog, which stays open with
// everything typed; the next save that the agent takes closes it.
TEST_F(RoutesScreenTest, ARefusalIsShownInTheDialogAndNothingTypedIsLost) {
  agent::Fault refusing;
  refusing.path = "/api/v1/config/candidate";
  refusing.method = "POST";
  refusing.status = 400;
  refusing.body = "static_routes[9].gateway: unreachable";
  refusing.count = 1;
  agent.run([&refusing](agent::Agent& a) { a.faults().add(refusing); });
  const std::size_t before = routes().size();
  screen->showEditRouteDialog(std::nullopt);
  RouteDialog& dialog = *screen->routeDialog();
  dialog.name->set_text("Branch");
  dialog.network->set_text("10.88.0.0/16");
  dialog.gateway->set_text("192.168.10.254");
  ASSERT_TRUE(dialog.save());
  EXPECT_FALSE(dialog.save());  // a second save while the first runs does nothing
  waitForStore();
  ASSERT_TRUE(dialog.get_visible());
  EXPECT_NE(dialog.errorText().raw().find("static_routes[9].gateway: unreachable"),
            std::string::npos)
      << dialog.errorText();
  EXPECT_EQ(dialog.draft().name, "Branch");
  EXPECT_EQ(dialog.draft().network, "10.88.0.0/16");
  EXPECT_EQ(routes().size(), before);
  ASSERT_TRUE(dialog.save());
  waitForStore();
  EXPECT_FALSE(dialog.get_visible());
  EXPECT_EQ(routes().size(), before + 1);
}

TEST_F(RoutesScreenTest, EditKeepsPlaceAndIdAndTheChosenDevice) {
  ASSERT_FALSE(routes().empty());
  const StaticRouteModel original = routes()[0];
  screen->showEditRouteDialog(0);
  RouteDialog& dialog = *screen->routeDialog();
  EXPECT_EQ(dialog.get_title(), "Edit route");
  EXPECT_EQ(dialog.network->get_text(), original.network);
  EXPECT_EQ(dialog.interfaceChoice.get_active_id(), original.interface);
  dialog.name->set_text("  Renamed  ");
  dialog.interfaceChoice.set_active_id("");
  EXPECT_TRUE(dialog.save());
  waitForStore();
  EXPECT_EQ(routes()[0].id, original.id);
  EXPECT_EQ(routes()[0].name, "Renamed");
  EXPECT_EQ(routes()[0].interface, "");
}

TEST_F(RoutesScreenTest, SwitchAndDeleteStoreTheList) {
  ASSERT_FALSE(routes().empty());
  const bool was = routes()[0].enabled;
  screen->setRouteEnabled(0, !was);
  waitForStore();
  EXPECT_EQ(routes()[0].enabled, !was);

  const std::size_t before = routes().size();
  // Unnamed: the question names the network.
  screen->showEditRouteDialog(0);
  screen->routeDialog()->name->set_text("");
  screen->routeDialog()->save();
  waitForStore();
  screen->deleteRoute(0);
  Gtk::Dialog& question = *screen->deleteDialog();
  EXPECT_EQ(question.get_title(), "Delete the route?");
  bool namesNetwork = false;
  for (Gtk::Widget* child : question.get_content_area()->get_children()) {
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
      namesNetwork =
          label->get_text().find("\"" + routes()[0].network + "\"") != Glib::ustring::npos;
    }
  }
  EXPECT_TRUE(namesNetwork);
  question.response(Gtk::RESPONSE_CANCEL);
  EXPECT_EQ(routes().size(), before);
  screen->deleteRoute(0);
  const std::string secondId = before > 1 ? routes()[1].id : "";
  screen->deleteDialog()->response(Gtk::RESPONSE_OK);
  waitForStore();
  ASSERT_EQ(routes().size(), before - 1);
  if (before > 1) {
    EXPECT_EQ(routes()[0].id, secondId);
  }
}

TEST_F(RoutesScreenTest, NoDocumentDisablesNewRoute) {
  window.reset();
  screen.reset();
  provider = std::make_unique<ConfigProvider>(prefs, timers);
  RoutesScreen empty(*provider, timers);
  EXPECT_FALSE(empty.newRouteButton().get_sensitive());
  EXPECT_TRUE(empty.emptyText().get_visible());
  // Nothing could be read: not the same as a list without routes.
  EXPECT_EQ(empty.emptyText().get_text(), "No configuration could be read from the firewall.");
}

}  // namespace
}  // namespace velmora
