// The objects view against the demo agent: cards, search and categories, each dialog's
// save ending in the candidate the agent holds, fetching a list, and deleting with the
// names of the rules and groups that use the object.
#include "app/ui/views/objects/objects_screen.h"

#include <gtest/gtest.h>

#include "app/ui/widgets/notice.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class ObjectsScreenTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    area = std::make_unique<NoticeArea>(timers);
    screen = Gtk::make_managed<ObjectsScreen>(*provider, timers);
    area->add(*screen);
    show(*area);
  }
  void TearDown() override {
    window.reset();
    area.reset();
  }
  const ImmutableList<ObjectModel>& objects() const { return provider->workingConfig()->objects; }
  const ObjectModel* named(const std::string& name) const {
    for (const ObjectModel& o : objects()) {
      if (o.name == name) return &o;
    }
    return nullptr;
  }
  // The candidate as the agent holds it.
  ConfigModel agentCandidate() {
    auto candidate = testing::blockOn(provider->api.getCandidateConfig());
    EXPECT_TRUE(candidate);
    return candidate ? *candidate : ConfigModel{};
  }
  std::unique_ptr<NoticeArea> area;
  ObjectsScreen* screen = nullptr;
};

TEST_F(ObjectsScreenTest, CategoryCountsFollowTheSearchAndASecondPressClears) {
  const std::size_t all = objects().size();
  EXPECT_EQ(screen->visibleCount(), all);
  const auto labels = screen->categoryLabels();
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0], "All (" + std::to_string(all) + ")");
  EXPECT_EQ(labels[5], "Threat lists (1)");
  screen->selectCategory(ObjectCategory::host);
  const std::size_t hosts = screen->visibleCount();
  EXPECT_LT(hosts, all);
  EXPECT_EQ(screen->categoryLabels()[0], labels[0]);  // counts ignore the category
  screen->selectCategory(toggledCategory(screen->selectedCategory(), ObjectCategory::host));
  EXPECT_EQ(screen->visibleCount(), all);

  screen->searchField().set_text("server");
  EXPECT_LT(screen->visibleCount(), all);
  EXPECT_NE(screen->categoryLabels()[0], labels[0]);
  screen->searchField().set_text("no object is called this");
  EXPECT_EQ(screen->visibleCount(), 0u);
  EXPECT_TRUE(screen->messageText().get_visible());
  EXPECT_EQ(screen->messageText().get_text(), "No objects match the search");
}

TEST_F(ObjectsScreenTest, ObjectDialogCreatesAndEditsInPlace) {
  const std::size_t before = objects().size();
  screen->showAddObjectDialog(nullptr);
  ObjectDialog& dialog = *screen->objectDialog();
  EXPECT_EQ(dialog.name->get_text(), "WEB-SERVERS");
  dialog.name->set_text("Branch");
  dialog.addresses->set_text("10.0.1.4, , 10.0.1.5");
  EXPECT_TRUE(dialog.save());
  EXPECT_TRUE(dialog.get_visible());  // until the agent took the object
  waitForStore();
  EXPECT_FALSE(dialog.get_visible());
  ASSERT_EQ(objects().size(), before + 1);
  const ObjectModel added = objects()[before];
  EXPECT_EQ(added.type, "host");
  EXPECT_EQ(added.values, (ImmutableList<std::string>{"10.0.1.4", "10.0.1.5"}));
  EXPECT_EQ(added.id.rfind("obj_", 0), 0u);

  screen->editObject(added);
  ObjectDialog& edit = *screen->objectDialog();
  EXPECT_EQ(edit.addresses->get_text(), "10.0.1.4, 10.0.1.5");
  edit.addresses->set_text("10.0.0.0/24");
  edit.save();
  waitForStore();
  const ConfigModel candidate = agentCandidate();
  ASSERT_EQ(candidate.objects.size(), before + 1);
  EXPECT_EQ(candidate.objects[before].id, added.id);
  EXPECT_EQ(candidate.objects[before].type, "network");
}

// A host and a network typed together, or a part that is no address: said beside the
// field, nothing stored, the dialog open with what was typed.
TEST_F(ObjectsScreenTest, AddressesTheAgentWouldRefuseAreCaughtInTheDialog) {
  const std::size_t before = objects().size();
  screen->showAddObjectDialog(nullptr);
  ObjectDialog& dialog = *screen->objectDialog();
  dialog.name->set_text("Mixed");
  const struct {
    const char* addresses;
    const char* error;
  } cases[] = {
      {"10.0.1.4, 10.0.2.0/24",
       "One object holds either addresses or networks: make one object of each and put both "
       "in a group"},
      {"10.0.1.4, fileserver", "\"fileserver\" is neither an IP address nor a network in CIDR form"},
      {"10.0.2.0/33", "\"10.0.2.0/33\" is neither an IP address nor a network in CIDR form"},
  };
  for (const auto& c : cases) {
    dialog.addresses->set_text(c.addresses);
    EXPECT_FALSE(dialog.save()) << c.addresses;
    EXPECT_EQ(dialog.addressError(), c.error);
    EXPECT_TRUE(dialog.get_visible());
    EXPECT_EQ(dialog.addresses->get_text(), c.addresses);
  }
  testing::drainMainContext();
  EXPECT_EQ(agentCandidate().objects.size(), before);
  dialog.addresses->set_text("10.0.2.0/24, 10.0.3.0/24");
  EXPECT_TRUE(dialog.save());
  EXPECT_EQ(dialog.addressError(), "");
  waitForStore();
  EXPECT_EQ(agentCandidate().objects.size(), before + 1);
}

TEST_F(ObjectsScreenTest, GroupDialogNeedsAMemberAndKeepsTheOrder) {
  screen->showAddGroupDialog(nullptr);
  GroupDialog& dialog = *screen->groupDialog();
  EXPECT_FALSE(dialog.saveButton().get_sensitive());
  const std::string nas = named("NAS")->id, printer = named("Printer")->id;
  ASSERT_TRUE(dialog.memberBox(printer));
  dialog.memberBox(printer)->set_active(true);
  dialog.memberBox(nas)->set_active(true);
  EXPECT_TRUE(dialog.saveButton().get_sensitive());
  dialog.name->set_text("  Office devices ");
  dialog.save();
  waitForStore();
  const ConfigModel candidate = agentCandidate();
  const ObjectModel& group = candidate.objects[candidate.objects.size() - 1];
  EXPECT_EQ(group.name, "Office devices");
  EXPECT_EQ(group.type, "group");
  EXPECT_EQ(group.values, (ImmutableList<std::string>{printer, nas}));
}

TEST_F(ObjectsScreenTest, SourceDialogStoresThenFetchesTheList) {
  const std::size_t before = objects().size();
  screen->showAddThreatFeedDialog(nullptr);
  SourceDialog& dialog = *screen->sourceDialog();
  dialog.kind.set_active_id("tor_exit_nodes");
  dialog.name->set_text("   ");
  dialog.save();
  ASSERT_TRUE(testing::runUntil([&] { return !dialog.get_visible(); }));
  ASSERT_EQ(objects().size(), before + 1);
  const std::string id = objects()[before].id;
  EXPECT_EQ(objects()[before].name, "Tor exit nodes");
  ASSERT_TRUE(testing::runUntil([&] { return !screen->fetchRunning(id); }));
  // The agent fetched the list: the reloaded document holds its values.
  const ObjectModel* fetched = named("Tor exit nodes");
  ASSERT_TRUE(fetched);
  EXPECT_FALSE(fetched->values.empty());
  EXPECT_FALSE(fetched->source->lastUpdated.empty());
  ASSERT_TRUE(area->showing());
  EXPECT_EQ(area->text(), "\"Tor exit nodes\" updated");
}

TEST_F(ObjectsScreenTest, AFailedFetchSaysSo) {
  // A GeoIP object with a country code the agent refuses.
  ASSERT_TRUE(named("Country block: RU"));
  const ObjectModel geo = *named("Country block: RU");  // a copy: the document is replaced
  screen->editObject(geo);
  SourceDialog& dialog = *screen->sourceDialog();
  EXPECT_EQ(dialog.kind.get_active_id(), "geoip_country");
  dialog.countryCode->set_text("russia");
  dialog.save();
  ASSERT_TRUE(testing::runUntil([&] { return !dialog.get_visible(); }));
  ASSERT_TRUE(testing::runUntil([&] { return !screen->fetchRunning(geo.id); }));
  EXPECT_EQ(area->text(), "Failed to update \"Country block: RU\" — see the error on the object");
  EXPECT_EQ(area->color(), NoticeColor::error);
  EXPECT_FALSE(named("Country block: RU")->source->lastError.empty());
}

TEST_F(ObjectsScreenTest, RefreshShowsProgressOnTheCard) {
  const ObjectModel drop = *named("Spamhaus DROP");
  screen->refreshSource(drop);
  EXPECT_TRUE(screen->fetchRunning(drop.id));
  ASSERT_TRUE(testing::runUntil([&] { return !screen->fetchRunning(drop.id); }));
  EXPECT_EQ(area->text(), "\"Spamhaus DROP\" updated");
  EXPECT_EQ(area->color(), NoticeColor::info);
}

TEST_F(ObjectsScreenTest, DeleteNamesTheUsersThenRemovesOnlyTheObject) {
  const ObjectModel nas = *named("NAS");
  screen->deleteObject(nas);
  ASSERT_TRUE(screen->deleteDialog());
  // The question names the group holding it.
  bool namesGroup = false;
  for (Gtk::Widget* child : screen->deleteDialog()->get_content_area()->get_children()) {
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
      namesGroup = namesGroup || label->get_text().find("\"Servers\"") != Glib::ustring::npos;
    }
  }
  EXPECT_TRUE(namesGroup);
  const std::size_t before = objects().size();
  const std::size_t rules = provider->workingConfig()->policies.size();
  screen->deleteDialog()->response(Gtk::RESPONSE_OK);
  waitForStore();
  const ConfigModel candidate = agentCandidate();
  EXPECT_EQ(candidate.objects.size(), before - 1);
  EXPECT_EQ(candidate.policies.size(), rules);  // rules keep their references
  EXPECT_FALSE(named("NAS"));
}

TEST_F(ObjectsScreenTest, ManyObjectsBuildCardsAPageAtATime) {
  std::vector<ObjectModel> many;
  for (int i = 0; i < 2000; ++i) {
    ObjectModel o;
    o.id = "obj_bulk_" + std::to_string(i);
    o.name = "Bulk " + std::to_string(i);
    o.values = ImmutableList<std::string>{"10.1." + std::to_string(i / 250) + "." +
                                          std::to_string(i % 250)};
    many.push_back(std::move(o));
  }
  ConfigModel next =
      provider->workingConfig()->copyWith({.objects = ImmutableList<ObjectModel>(many)});
  testing::blockOn(provider->updateCandidate(std::move(next)));
  EXPECT_EQ(screen->visibleCount(), 2000u);
  EXPECT_EQ(screen->cardIds().size(), ObjectsScreen::kCardPage);
  screen->showMoreCards();
  EXPECT_EQ(screen->cardIds().size(), 2 * ObjectsScreen::kCardPage);
}

}  // namespace
}  // namespace velmora
