// The zone management dialog against the demo agent: renaming and deleting a zone end in
// one candidate with the zones, the interfaces and both zone fields of every rule
// rewritten; "WAN" stays untouchable.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/listboxrow.h>
#include <nlohmann/json.hpp>

#include "app/ui/views/interfaces/interfaces_screen.h"
#include "app/ui/widgets/notice.h"
#include "config_store.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

class ZonesDialogTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<InterfacesScreen>(*provider, timers);
    notices.add(*screen);
    show(notices);
    screen->showManageZonesDialog();
    ASSERT_NE(screen->zonesDialog(), nullptr);
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  void settle() {
    waitForStore();
    ASSERT_TRUE(testing::runUntil([this] { return !screen->rebuildPending(); }));
  }
  // The names listed, and each row's rename and delete buttons.
  struct Row {
    std::string name;
    Gtk::Button* rename = nullptr;
    Gtk::Button* remove = nullptr;
  };
  std::vector<Row> rows() {
    std::vector<Row> out;
    for (Gtk::Widget* child : screen->zonesDialog()->zoneList().get_children()) {
      auto* box = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::ListBoxRow*>(child)->get_child());
      std::vector<Gtk::Widget*> parts = box->get_children();
      auto* texts = dynamic_cast<Gtk::Box*>(parts[0]);
      Row row;
      row.name = dynamic_cast<Gtk::Label*>(texts->get_children()[0])->get_text();
      row.rename = dynamic_cast<Gtk::Button*>(parts[1]);
      row.remove = dynamic_cast<Gtk::Button*>(parts[2]);
      out.push_back(row);
    }
    return out;
  }
  Row rowOf(const std::string& name) {
    for (const Row& row : rows()) {
      if (row.name == name) return row;
    }
    return {};
  }

  NoticeArea notices{timers};
  std::unique_ptr<InterfacesScreen> screen;
};

TEST_F(ZonesDialogTest, ListsEveryZoneInUseWithWanAndUsedZonesGuarded) {
  std::vector<std::string> names;
  for (const Row& row : rows())
    names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DMZ", "GUEST", "IOT", "LAN", "VPN", "WAN"}));
  const Row wan = rowOf("WAN");
  EXPECT_FALSE(wan.rename->get_sensitive());
  EXPECT_FALSE(wan.remove->get_sensitive());
  EXPECT_EQ(wan.rename->get_tooltip_text(), "WAN cannot be renamed");
  const Row lan = rowOf("LAN");
  EXPECT_TRUE(lan.rename->get_sensitive());
  EXPECT_FALSE(lan.remove->get_sensitive());
  EXPECT_EQ(lan.remove->get_tooltip_text(), "The zone is used by 1 interfaces — move them first");
  EXPECT_TRUE(rowOf("VPN").remove->get_sensitive());
}

TEST_F(ZonesDialogTest, RenameRewritesZonesInterfacesAndRulesInOneCandidate) {
  ManageZonesDialog& dialog = *screen->zonesDialog();
  dialog.promptRenameZone("DMZ");
  RenameZoneDialog& rename = *dialog.renameDialog();
  EXPECT_EQ(rename.heading(), "Rename zone \"DMZ\"");
  EXPECT_EQ(rename.newName->get_text(), "DMZ");
  rename.newName->set_text("  edge ");
  rename.save();
  settle();
  const Json doc = agentCandidate();
  bool zoneRenamed = false;
  for (const Json& zone : doc["zones"]) {
    EXPECT_NE(zone["name"], "DMZ");
    if (zone["name"] == "EDGE") {
      zoneRenamed = true;
      EXPECT_EQ(zone["description"], "Servers reachable from the Internet");
    }
  }
  EXPECT_TRUE(zoneRenamed);
  for (const Json& ifc : doc["interfaces"]) {
    if (ifc["id"] == "if_1714550400105") {
      EXPECT_EQ(ifc["zone"], "EDGE");
    }
  }
  int rewritten = 0;
  for (const Json& rule : doc["policies"]) {
    for (const char* field : {"source_zone", "dest_zone"}) {
      const std::string zones = rule[field];
      EXPECT_EQ(zones.find("DMZ"), std::string::npos) << zones;
      if (zones.find("EDGE") != std::string::npos) ++rewritten;
    }
    if (rule["source_zone"] == "GUEST" &&
        rule["dest_zone"].get<std::string>().find(',') != std::string::npos) {
      EXPECT_EQ(rule["dest_zone"], "LAN, IOT, EDGE");
    }
  }
  EXPECT_EQ(rewritten, 4);
  // The list is redrawn from the new document.
  EXPECT_EQ(rowOf("EDGE").name, "EDGE");
  EXPECT_EQ(rowOf("DMZ").name, "");
}

TEST_F(ZonesDialogTest, RenameToWanOrAnyIsRefusedAndChangesNothing) {
  ManageZonesDialog& dialog = *screen->zonesDialog();
  const int posts = agent.requestsTo("POST", "/api/v1/config/candidate");
  dialog.renameTo("DMZ", "wan");
  EXPECT_EQ(notices.text(), "The name WAN is reserved.");
  EXPECT_EQ(notices.color(), NoticeColor::error);
  dialog.renameTo("DMZ", " any ");
  EXPECT_EQ(notices.color(), NoticeColor::error);
  EXPECT_NE(notices.text().raw().find("ANY"), std::string::npos);
  dialog.renameTo("DMZ", "dmz");  // unchanged: nothing happens
  testing::drainMainContext();
  EXPECT_EQ(agent.requestsTo("POST", "/api/v1/config/candidate"), posts);
}

TEST_F(ZonesDialogTest, DeleteRemovesTheZoneAndPullsItOutOfRules) {
  ManageZonesDialog& dialog = *screen->zonesDialog();
  dialog.deleteZone("VPN");
  Gtk::Dialog& question = *dialog.deleteDialog();
  EXPECT_EQ(question.get_title(), "Ta bort zon \"VPN\"?");
  question.response(Gtk::RESPONSE_OK);
  settle();
  const Json doc = agentCandidate();
  for (const Json& zone : doc["zones"])
    EXPECT_NE(zone["name"], "VPN");
  bool sawFormerVpnRule = false;
  for (const Json& rule : doc["policies"]) {
    EXPECT_EQ(rule["source_zone"].get<std::string>().find("VPN"), std::string::npos);
    if (rule["dest_zone"] == "LAN, DMZ") {
      sawFormerVpnRule = true;
      EXPECT_EQ(rule["source_zone"], "ANY");
    }
  }
  EXPECT_TRUE(sawFormerVpnRule);
  EXPECT_EQ(rowOf("VPN").name, "");
}

}  // namespace
}  // namespace velmora
