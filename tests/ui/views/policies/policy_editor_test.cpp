// The rule editor, its address picker and the port-forwarding dialog against the demo
// agent: each save ends in the candidate the agent holds.
#include <gtest/gtest.h>

#include "app/ui/views/policies/policies_screen.h"
#include "app/ui/views/policies/policy_editor_dialog.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

class PolicyEditorTest : public ViewTest {
 protected:
  void SetUp() override {
    logIn();
    screen = std::make_unique<PoliciesScreen>(*provider, timers);
    show(*screen);
  }
  void TearDown() override {
    window.reset();
    screen.reset();
  }
  const ConfigModel& document() const { return *provider->workingConfig(); }
  std::size_t indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < document().policies.size(); ++i) {
      if (document().policies[i].name == name) return i;
    }
    ADD_FAILURE() << name;
    return 0;
  }
  PolicyEditorDialog& open(std::optional<std::size_t> index) {
    screen->showEditPolicyDialog(index);
    PolicyEditorDialog* editor = screen->editors().ruleEditor();
    EXPECT_TRUE(editor && editor->get_visible());
    return *editor;
  }
  // Presses OK and waits for the store; the candidate the agent holds afterwards.
  ConfigModel saveAndFetch(PolicyEditorDialog& editor) {
    editor.response(Gtk::RESPONSE_OK);
    testing::drainMainContext();
    waitForStore();
    auto candidate = testing::blockOn(provider->api.getCandidateConfig());
    EXPECT_TRUE(candidate);
    return candidate ? *candidate : ConfigModel{};
  }
  const ObjectModel* objectNamed(const ConfigModel& config, const std::string& name) {
    for (const ObjectModel& object : config.objects) {
      if (object.name == name) return &object;
    }
    return nullptr;
  }
  std::unique_ptr<PoliciesScreen> screen;
};

TEST_F(PolicyEditorTest, ANewRuleSavedUnchanged) {
  const std::size_t count = document().policies.size();
  PolicyEditorDialog& editor = open(std::nullopt);
  EXPECT_EQ(editor.get_title(), "Add Policy Properties");
  EXPECT_EQ(editor.name->get_text(), "New Firewall Rule");
  const ConfigModel candidate = saveAndFetch(editor);
  EXPECT_FALSE(screen->editors().ruleEditor()->get_visible());
  ASSERT_EQ(candidate.policies.size(), count + 1);
  const PolicyModel& rule = candidate.policies.back();
  EXPECT_EQ(rule.name, "New Firewall Rule");
  EXPECT_EQ(rule.sourceZone, "LAN");
  EXPECT_EQ(rule.destZone, "ANY");
  EXPECT_EQ(rule.sourceObj, "ANY");
  EXPECT_EQ(rule.destObj, "ANY");
  EXPECT_EQ(rule.service, "ANY");
  EXPECT_EQ(rule.action, "accept");
  EXPECT_EQ(rule.priority, static_cast<std::int64_t>(count) + 1);
  EXPECT_FALSE(rule.schedule);
  EXPECT_EQ(rule.id.rfind("pol_", 0), 0u);
}

TEST_F(PolicyEditorTest, PickersScheduleAndServiceEndInTheCandidate) {
  PolicyEditorDialog& editor = open(std::nullopt);
  editor.name->set_text("Backup to the NAS");

  // Source: the picker filters, adds a choice once and a typed address once.
  editor.showAddressPicker(true);
  AddressPicker* picker = editor.picker();
  ASSERT_TRUE(picker && picker->get_visible());
  EXPECT_EQ(picker->selection(), (std::vector<std::string>{"LAN"}));
  picker->setSearch(" nA ");
  testing::drainMainContext();
  const auto shown = picker->shownChoices();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "NAS"), shown.end());
  for (const std::string& choice : shown)
    EXPECT_NE(Glib::ustring(choice).lowercase().raw().find("na"), std::string::npos) << choice;
  picker->setSearch("no such thing");
  testing::drainMainContext();
  EXPECT_TRUE(picker->shownChoices().empty());
  EXPECT_TRUE(picker->noMatches().get_visible());
  picker->choose("LAN");  // already there: once
  picker->otherEntry().set_text(" 10.77.0.0/24 ");
  picker->addOther();
  EXPECT_EQ(picker->otherEntry().get_text(), "");
  picker->otherEntry().set_text("10.77.0.0/24");
  picker->addOther();  // asked twice: still once
  EXPECT_EQ(picker->selection(), (std::vector<std::string>{"LAN", "10.77.0.0/24"}));
  picker->response(Gtk::RESPONSE_OK);
  EXPECT_EQ(editor.source(), (std::vector<std::string>{"LAN", "10.77.0.0/24"}));

  // Destination: a cancelled picker leaves the selection.
  editor.showAddressPicker(false);
  editor.picker()->choose("NAS");
  editor.picker()->response(Gtk::RESPONSE_CANCEL);
  EXPECT_EQ(editor.destination(), (std::vector<std::string>{"ANY"}));
  editor.showAddressPicker(false);
  editor.picker()->removeAt(0);
  editor.picker()->choose("NAS");
  editor.picker()->response(Gtk::RESPONSE_OK);
  EXPECT_EQ(editor.destination(), (std::vector<std::string>{"NAS"}));

  // Schedule: on, Saturday added, Monday taken out.
  editor.schedule.set_active(true);
  editor.toggleDay("Saturday");
  editor.toggleDay("Monday");
  editor.startTime->set_text(" 22:00 ");
  // Service: a preset, then typing switches to "CUSTOM"; choosing a preset clears it.
  editor.preset.set_active_id("HTTP");
  editor.customService->set_text("udp:5000");
  EXPECT_EQ(editor.preset.get_active_id(), "CUSTOM");
  editor.preset.set_active_id("SSH");
  EXPECT_EQ(editor.customService->get_text(), "");
  editor.customService->set_text("tcp:8000-8100");
  EXPECT_EQ(editor.preset.get_active_id(), "CUSTOM");

  const ConfigModel candidate = saveAndFetch(editor);
  const PolicyModel& rule = candidate.policies.back();
  EXPECT_EQ(rule.name, "Backup to the NAS");
  const ObjectModel* made = objectNamed(candidate, "10.77.0.0/24");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->type, "network");
  EXPECT_EQ(made->id.rfind("obj_auto_", 0), 0u);
  EXPECT_EQ(rule.sourceZone, "LAN");
  EXPECT_EQ(rule.sourceObj, made->id);
  EXPECT_EQ(rule.destZone, "");
  EXPECT_EQ(rule.destObj, objectNamed(candidate, "NAS")->id);
  EXPECT_EQ(rule.service, "tcp:8000-8100");
  ASSERT_TRUE(rule.schedule);
  EXPECT_EQ(std::vector<std::string>(rule.schedule->days.begin(), rule.schedule->days.end()),
            (std::vector<std::string>{"Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
  EXPECT_EQ(rule.schedule->startTime, "22:00");
  EXPECT_EQ(rule.schedule->endTime, "17:00");

  // The same typed address again reuses the object made the first time.
  PolicyEditorDialog& again = open(std::nullopt);
  again.setSource({"10.77.0.0/24"});
  const std::size_t objects = candidate.objects.size();
  const ConfigModel next = saveAndFetch(again);
  EXPECT_EQ(next.objects.size(), objects);
  EXPECT_EQ(next.policies.back().sourceObj, made->id);
}

TEST_F(PolicyEditorTest, EditingKeepsWhatTheEditorDoesNotShow) {
  const std::size_t ftp = indexOf("Legacy FTP to the NAS");
  const PolicyModel before = document().policies[ftp];
  ASSERT_TRUE(before.logging);
  PolicyEditorDialog& editor = open(ftp);
  EXPECT_EQ(editor.get_title(), "Edit Policy Properties");
  EXPECT_EQ(editor.destination(), (std::vector<std::string>{"LAN", "NAS"}));
  EXPECT_EQ(editor.preset.get_active_id(), "CUSTOM");
  EXPECT_EQ(editor.customService->get_text(), "tcp:21");
  editor.name->set_text("FTP to the NAS");
  editor.enabled.set_active(true);
  editor.local.set_active(true);  // the destination is the firewall itself
  const ConfigModel candidate = saveAndFetch(editor);
  const PolicyModel& rule = candidate.policies[ftp];
  EXPECT_EQ(rule.id, before.id);
  EXPECT_EQ(rule.name, "FTP to the NAS");
  EXPECT_TRUE(rule.enabled);
  EXPECT_TRUE(rule.logging);
  EXPECT_EQ(rule.description, before.description);
  EXPECT_EQ(rule.priority, before.priority);
  EXPECT_EQ(rule.destZone, "SELF");
  EXPECT_EQ(rule.destObj, "ANY");
  EXPECT_EQ(candidate.policies.size(), document().policies.size());

  // A rule whose schedule is switched off is stored without one.
  const std::size_t night = indexOf("Guest Wi-Fi closed at night");
  PolicyEditorDialog& scheduled = open(night);
  EXPECT_TRUE(scheduled.schedule.get_active());
  scheduled.schedule.set_active(false);
  EXPECT_FALSE(saveAndFetch(scheduled).policies[night].schedule);
}

TEST_F(PolicyEditorTest, TwoObjectsOnOneSideAreExplainedAndNothingIsStored) {
  const std::size_t count = document().policies.size();
  const std::size_t objects = document().objects.size();
  PolicyEditorDialog& editor = open(std::nullopt);
  editor.setSource({"NAS", "Printer", "10.1.2.3"});
  editor.response(Gtk::RESPONSE_OK);
  testing::drainMainContext();
  ASSERT_TRUE(editor.question());
  EXPECT_EQ(editor.question()->get_title(), "Multiple objects selected");
  EXPECT_TRUE(editor.get_visible());  // the editor stays open with its fields
  EXPECT_EQ(editor.source().size(), 3u);
  editor.question()->response(Gtk::RESPONSE_OK);
  EXPECT_FALSE(editor.question()->get_visible());
  EXPECT_EQ(document().policies.size(), count);
  EXPECT_EQ(document().objects.size(), objects);  // the typed address made nothing
  EXPECT_FALSE(provider->isLoading());
}

TEST_F(PolicyEditorTest, PortForwardFieldsAndTheCriticalQuestion) {
  PolicyEditorDialog& editor = open(std::nullopt);
  editor.setAction("dnat");
  editor.wanPort->set_text("abc");
  editor.internalIp->set_text("192.168.50.10");
  editor.internalPort->set_text("8443");
  ConfigModel candidate = saveAndFetch(editor);
  const PolicyModel& forward = candidate.policies.back();
  EXPECT_EQ(forward.action, "dnat");
  ASSERT_TRUE(forward.nat);
  EXPECT_EQ(forward.nat->externalPort, 443);
  EXPECT_EQ(forward.nat->internalPort, 8443);
  EXPECT_EQ(forward.nat->internalIp, "192.168.50.10");

  // Unchecking an enabled critical rule asks; no keeps it checked.
  const std::size_t ssh = indexOf("SSH to the firewall from admin workstations");
  PolicyEditorDialog& critical = open(ssh);
  critical.enabled.set_active(false);
  ASSERT_TRUE(critical.question());
  EXPECT_EQ(critical.question()->get_title(), "Are you sure?");
  critical.question()->response(Gtk::RESPONSE_CANCEL);
  EXPECT_TRUE(critical.enabled.get_active());
  critical.enabled.set_active(false);
  critical.question()->response(Gtk::RESPONSE_OK);
  EXPECT_FALSE(critical.enabled.get_active());
  EXPECT_FALSE(saveAndFetch(critical).policies[ssh].enabled);

  // A protected rule's box cannot be changed, and it is stored enabled.
  PolicyEditorDialog& locked = open(0);
  ASSERT_TRUE(document().policies[0].isProtected);
  EXPECT_FALSE(locked.enabled.get_sensitive());
  EXPECT_TRUE(saveAndFetch(locked).policies[0].enabled);
}

TEST_F(PolicyEditorTest, PortForwardingDialogAppendsARule) {
  const std::size_t count = document().policies.size();
  screen->portForwardButton().clicked();
  PortForwardDialog* dialog = screen->editors().portForwardDialog();
  ASSERT_TRUE(dialog && dialog->get_visible());
  EXPECT_EQ(dialog->name->get_text(), "Web Server HTTPS Forward");
  dialog->wanPort->set_text("8443x");
  dialog->protocol->set_text("udp");
  dialog->response(Gtk::RESPONSE_OK);
  testing::drainMainContext();
  waitForStore();
  EXPECT_FALSE(dialog->get_visible());
  const auto candidate = testing::blockOn(provider->api.getCandidateConfig());
  ASSERT_TRUE(candidate);
  ASSERT_EQ(candidate->policies.size(), count + 1);
  const PolicyModel& rule = candidate->policies.back();
  EXPECT_EQ(rule.id.rfind("dnat_", 0), 0u);
  EXPECT_EQ(rule.name, "Web Server HTTPS Forward");
  EXPECT_EQ(rule.service, "UDP");
  EXPECT_EQ(rule.sourceZone, "WAN");
  EXPECT_EQ(rule.destZone, "LAN");
  EXPECT_EQ(rule.priority, 100);
  ASSERT_TRUE(rule.nat);
  EXPECT_EQ(rule.nat->externalPort, 443);
  EXPECT_EQ(rule.nat->protocol, "udp");
}

TEST_F(PolicyEditorTest, ThePickerHoldsThousandsOfObjectsInAListModel) {
  ConfigModel big = document();
  std::vector<ObjectModel> objects;
  for (int i = 0; i < 2000; ++i) {
    ObjectModel object;
    object.id = "obj_bulk_" + std::to_string(i);
    object.name = "host-" + std::to_string(i);
    object.type = "host";
    object.values = ImmutableList<std::string>{"10.8." + std::to_string(i / 250) + "." +
                                               std::to_string(i % 250)};
    objects.push_back(std::move(object));
  }
  big = big.copyWith({.objects = ImmutableList<ObjectModel>(std::move(objects))});
  std::vector<std::string> chosen;
  AddressPicker picker(*screen, *screen, big, {"LAN"},
                       [&chosen](std::vector<std::string> s) { chosen = std::move(s); });
  testing::drainMainContext();
  EXPECT_EQ(picker.shownChoices().size(), 3u + 2000u + document().zones.size());
  picker.setSearch("host-199");
  testing::drainMainContext();
  EXPECT_EQ(picker.shownChoices().size(), 11u);  // host-199 and host-1990..1999
  picker.search().activate();                    // more than one match: nothing added
  picker.setSearch("host-1999");
  testing::drainMainContext();
  picker.search().activate();  // the one match
  picker.ok();
  EXPECT_EQ(chosen, (std::vector<std::string>{"LAN", "host-1999"}));
}

TEST_F(PolicyEditorTest, AViewerOpensNoEditor) {
  provider->api.role = "viewer";
  screen->showEditPolicyDialog(0);
  screen->editors().showAddDNATDialog();
  EXPECT_FALSE(screen->editors().ruleEditor());
  EXPECT_FALSE(screen->editors().portForwardDialog());
}

}  // namespace
}  // namespace velmora
