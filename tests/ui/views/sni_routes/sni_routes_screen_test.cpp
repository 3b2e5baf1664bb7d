// The SNI routes view against the demo agent: its cards, the rule dialog's target editors,
// and each change ending in the candidate the agent holds.
#include "app/ui/views/sni_routes/sni_routes_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/expander.h>

#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class SniRoutesTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<SniRoutesScreen>(*provider, timers);
    show(*screen);
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  const ImmutableList<SNIRouteModel>& routes() const {
    return provider->workingConfig()->sniRoutes;
  }
  ImmutableList<SNIRouteModel> candidateRoutes() {
    const auto candidate = testing::blockOn(provider->api.getCandidateConfig());
    EXPECT_TRUE(candidate);
    return candidate ? candidate->sniRoutes : ImmutableList<SNIRouteModel>{};
  }
  void saveDialog() {
    screen->routeDialog()->response(Gtk::RESPONSE_OK);
    testing::drainMainContext();
    waitForStore();
  }
  std::unique_ptr<SniRoutesScreen> screen;
};

TEST_F(SniRoutesTest, CardsShowTheRules) {
  ASSERT_EQ(routes().size(), 1u);
  EXPECT_FALSE(screen->stateText().get_visible());
  const auto cards = screen->cards().get_children();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]->get_accessible()->get_name(), "Public HTTPS");
  EXPECT_EQ(cards[0]->get_accessible()->get_description(),
            "Public HTTPS  ·  TCP 443 @ 203.0.113.24");
  EXPECT_TRUE(screen->newRuleButton().get_sensitive());
}

TEST_F(SniRoutesTest, ANewRuleWithTargetsAndFallback) {
  screen->showEditDialog(std::nullopt);
  SniRouteDialog* dialog = screen->routeDialog();
  ASSERT_TRUE(dialog && dialog->get_visible());
  EXPECT_EQ(dialog->get_title(), "New SNI rule");
  EXPECT_EQ(dialog->listenPort->get_text(), "443");
  ASSERT_EQ(dialog->targetCount(), 1u);
  EXPECT_EQ(dialog->target(0).port->get_text(), "443");
  EXPECT_EQ(dialog->removeButtonCount(), 0u);  // one target: no remove button
  EXPECT_FALSE(dialog->fallbackSwitch.get_active());

  dialog->name->set_text("Lab servers");
  dialog->target(0).hostnames->set_text("pve.lab.example, *.lab.example, ");
  dialog->target(0).ip->set_text("192.168.60.10");
  dialog->target(0).port->set_text("8006");
  dialog->addTarget();
  EXPECT_EQ(dialog->targetCount(), 2u);
  EXPECT_EQ(dialog->removeButtonCount(), 2u);                    // both have one now
  EXPECT_EQ(dialog->target(0).ip->get_text(), "192.168.60.10");  // typed text kept
  dialog->target(1).hostnames->set_text("vpn.lab.example");
  dialog->target(1).ip->set_text("10.9.9.9");  // hidden once the type is OpenVPN
  dialog->setTargetType(1, "openvpn");
  EXPECT_FALSE(dialog->openVpnNoteShown());  // the demo's OpenVPN is on and runs on TCP
  dialog->setFallback(true);
  EXPECT_EQ(dialog->fallback().type, "openvpn");  // the fallback offers OpenVPN first
  dialog->setTargetType(2, "internal");
  dialog->fallback().ip->set_text("192.168.60.20");

  saveDialog();
  EXPECT_FALSE(dialog->get_visible());
  const auto stored = candidateRoutes();
  ASSERT_EQ(stored.size(), 2u);
  const SNIRouteModel& rule = stored[1];
  EXPECT_EQ(rule.id.rfind("sni_", 0), 0u);
  EXPECT_EQ(rule.name, "Lab servers");
  EXPECT_TRUE(rule.enabled);
  EXPECT_EQ(rule.listenPort, 443);
  ASSERT_EQ(rule.backends.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(rule.backends[0].hostnames.begin(),
                                     rule.backends[0].hostnames.end()),
            (std::vector<std::string>{"pve.lab.example", "*.lab.example"}));
  EXPECT_EQ(rule.backends[0].targetPort, 8006);
  EXPECT_TRUE(rule.backends[1].isLocalOpenVPN());
  EXPECT_EQ(rule.backends[1].targetIp, "");
  EXPECT_EQ(rule.backends[1].targetPort, 0);
  ASSERT_TRUE(rule.defaultBackend);
  EXPECT_EQ(rule.defaultBackend->targetIp, "192.168.60.20");
  EXPECT_EQ(rule.defaultBackend->targetPort, 443);
  EXPECT_EQ(screen->cards().get_children().size(), 2u);
}

TEST_F(SniRoutesTest, EditSwitchAndDelete) {
  screen->showEditDialog(0);
  SniRouteDialog* dialog = screen->routeDialog();
  EXPECT_EQ(dialog->get_title(), "Edit SNI rule");
  ASSERT_EQ(dialog->targetCount(), 2u);
  EXPECT_EQ(dialog->target(1).type, "openvpn");
  EXPECT_TRUE(dialog->fallbackSwitch.get_active());
  dialog->listenPort->set_text("8443");
  dialog->removeTarget(1);
  EXPECT_EQ(dialog->removeButtonCount(), 0u);
  dialog->setFallback(false);
  saveDialog();
  auto stored = candidateRoutes();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, "sni_1714550400701");
  EXPECT_EQ(stored[0].listenPort, 8443);
  EXPECT_EQ(stored[0].externalIp, "203.0.113.24");
  EXPECT_EQ(stored[0].backends.size(), 1u);
  EXPECT_FALSE(stored[0].defaultBackend);

  screen->setRouteEnabled(0, false);
  waitForStore();
  EXPECT_FALSE(candidateRoutes()[0].enabled);

  screen->deleteRoute(0);  // at once, without a question
  waitForStore();
  EXPECT_TRUE(candidateRoutes().empty());
  EXPECT_TRUE(screen->stateText().get_visible());
  EXPECT_EQ(screen->stateText().get_text(), "Inga regler ännu. Skapa en med \"+ Ny regel\".");
}

TEST_F(SniRoutesTest, ExpandedTargetsStayOpenAcrossRebuilds) {
  screen->setExpanded(0, true);
  testing::drainMainContext();
  auto findExpander = [this]() -> Gtk::Expander* {
    std::function<Gtk::Expander*(Gtk::Widget*)> walk = [&walk](Gtk::Widget* w) -> Gtk::Expander* {
      if (auto* e = dynamic_cast<Gtk::Expander*>(w)) return e;
      if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        for (Gtk::Widget* child : c->get_children())
          if (Gtk::Expander* e = walk(child)) return e;
      }
      return nullptr;
    };
    return walk(&screen->cards());
  };
  Gtk::Expander* expander = findExpander();
  ASSERT_TRUE(expander);
  EXPECT_TRUE(expander->get_expanded());
  EXPECT_EQ(expander->get_label(), "2 name targets  ·  fallback: 192.168.50.10:443");
  screen->setRouteEnabled(0, false);
  waitForStore();
  testing::drainMainContext();
  expander = findExpander();
  ASSERT_TRUE(expander);
  EXPECT_TRUE(expander->get_expanded());
}

TEST_F(SniRoutesTest, AViewerSeesTheRulesWithoutControls) {
  provider->api.role = "viewer";
  SniRoutesScreen viewer(*provider, timers);
  EXPECT_FALSE(viewer.newRuleButton().get_visible());
  std::function<int(Gtk::Widget*)> buttons = [&buttons](Gtk::Widget* w) {
    int n = dynamic_cast<Gtk::Button*>(w) || dynamic_cast<Gtk::Switch*>(w) ? 1 : 0;
    if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
      for (Gtk::Widget* child : c->get_children())
        n += buttons(child);
    }
    return n;
  };
  EXPECT_EQ(viewer.cards().get_children().size(), 1u);
  EXPECT_EQ(buttons(&viewer.cards()), 0);
  EXPECT_GT(buttons(&screen->cards()), 0);  // the administrator's view has them
}

}  // namespace
}  // namespace velmora
