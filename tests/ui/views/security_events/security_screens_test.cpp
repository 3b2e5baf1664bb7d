// The security events and IDS rules views against the demo agent: an alert's details,
// silencing its signature and finding it among the silenced ones in the IDS rules view,
// re-enabling it there; the filters a poll sends; the IDS settings card's save paths ending
// in the candidate the agent holds; categories switched off and on; refused changes.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <nlohmann/json.hpp>

#include "app/ui/views/ids_rules/ids_rules_screen.h"
#include "app/ui/views/security_events/security_events_screen.h"
#include "app/ui/views/security_events/security_events_settings.h"
#include "app/ui/widgets/notice.h"
#include "config_store.h"
#include "faults.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

void collect(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children())
      collect(*child, out);
  }
}

std::vector<std::string> labelsOf(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> all;
  collect(root, all);
  std::vector<std::string> out;
  for (Gtk::Widget* w : all) {
    if (auto* label = dynamic_cast<Gtk::Label*>(w)) out.push_back(label->get_text());
  }
  return out;
}

Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& text) {
  std::vector<Gtk::Widget*> all;
  collect(root, all);
  for (Gtk::Widget* w : all) {
    auto* button = dynamic_cast<Gtk::Button*>(w);
    if (button && button->get_label() == text) return button;
  }
  return nullptr;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class SecurityTest : public ViewTest {
 protected:
  ~SecurityTest() override {
    window.reset();
    events.reset();
    rules.reset();
    area.reset();
  }
  void openEvents() {
    area = std::make_unique<NoticeArea>(timers);
    events = std::make_unique<SecurityEventsScreen>(*provider, timers);
    area->add(*events);
    show(*area);
    ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
    ASSERT_FALSE(events->events().empty());
  }
  void openRules() {
    window.reset();
    events.reset();
    area = std::make_unique<NoticeArea>(timers);
    rules = std::make_unique<IdsRulesScreen>(*provider, timers);
    area->add(*rules);
    show(*area);
    ASSERT_TRUE(testing::runUntil([&] { return !rules->loading() && !rules->busy(); }));
  }
  nlohmann::json running() {
    nlohmann::json doc;
    agent.run([&](agent::Agent& a) { doc = a.config().running(); });
    return doc;
  }
  static bool silencedIn(const nlohmann::json& doc, std::int64_t sid) {
    for (const auto& s : doc["ids"]["disabled_signatures"]) {
      if (s["sid"] == sid) return true;
    }
    return false;
  }

  std::unique_ptr<NoticeArea> area;
  std::unique_ptr<SecurityEventsScreen> events;
  std::unique_ptr<IdsRulesScreen> rules;
};

TEST_F(SecurityTest, AnAlertsDetailsSilencingItAndReEnablingItUnderIdsRules) {
  logIn();
  openEvents();
  // The live stream shows the newest alert first.
  const auto& shown = events->events();
  EXPECT_GE(shown.front().timestamp, shown.back().timestamp);
  EXPECT_EQ(events->countText(), std::to_string(shown.size()) + " larm (realtidsström eve.json)");

  // The first alert with a signature id that is not a decoder alert.
  std::size_t row = 0;
  const std::vector<SecurityEventModel> visible = events->shown();
  while (row < visible.size() && (visible[row].sid == 0 || decoderAlert(visible[row])))
    ++row;
  ASSERT_LT(row, visible.size());
  const SecurityEventModel alert = visible[row];
  events->openDetails(row);
  ASSERT_TRUE(events->detailsDialog());
  EXPECT_TRUE(events->detailsDialog()->get_visible());
  const auto texts = labelsOf(*events->detailsDialog());
  EXPECT_TRUE(contains(texts, "Alert details"));
  EXPECT_TRUE(contains(texts, alert.signature));
  EXPECT_TRUE(contains(texts, std::to_string(alert.sid)));
  EXPECT_TRUE(contains(texts, std::to_string(alert.severity) + "  (" +
                                  (alert.severity == 1   ? "high"
                                   : alert.severity == 2 ? "medium"
                                                         : "low") +
                                  ")"));
  EXPECT_TRUE(contains(texts, endpointDetail(alert.srcIp, alert.srcPort)));
  EXPECT_TRUE(contains(texts, std::string(tr("sec.signature_alert_note"))));

  Gtk::Button* silence = buttonLabelled(*events->detailsDialog(), "Silence signature");
  ASSERT_TRUE(silence);
  silence->clicked();
  EXPECT_FALSE(events->detailsDialog()->get_visible());
  ASSERT_TRUE(events->silenceDialog());
  EXPECT_EQ(events->silenceDialog()->get_title(), "Silence signature");
  events->silenceDialog()->response(Gtk::RESPONSE_OK);
  ASSERT_TRUE(testing::runUntil(
      [&] { return area->text() == "Silencing signature — rule update in progress."; }));
  EXPECT_TRUE(silencedIn(running(), alert.sid));

  // It stops alerting.
  events->refreshNow();
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  for (const SecurityEventModel& a : events->events())
    EXPECT_NE(a.sid, alert.sid);

  // The IDS rules view lists it among the silenced signatures, and re-enables it.
  openRules();
  EXPECT_TRUE(rules->updateShown());  // the agent reloads the rules
  ASSERT_TRUE(rules->reenableButton(alert.sid));
  EXPECT_EQ(rules->reenableButton(alert.sid)->get_accessible()->get_name(),
            itemActionName("Re-enable", std::to_string(alert.sid) + " " + alert.signature));
  const std::size_t silencedBefore = rules->model()->disabledSignatures.size();
  EXPECT_EQ(rules->signaturesTitle(),
            "Silenced signatures (" + std::to_string(silencedBefore) + ")");
  rules->reenableButton(alert.sid)->clicked();
  ASSERT_TRUE(testing::runUntil([&] { return !rules->busy(); }));
  EXPECT_EQ(area->text(), "Change saved — rule update in progress.");
  EXPECT_FALSE(rules->reenableButton(alert.sid));
  EXPECT_FALSE(silencedIn(running(), alert.sid));
  EXPECT_EQ(rules->signaturesTitle(),
            "Silenced signatures (" + std::to_string(silencedBefore - 1) + ")");
}

TEST_F(SecurityTest, FiltersAndSourcesAskTheAgentAndFilterInTheView) {
  logIn();
  openEvents();
  const std::size_t all = events->events().size();
  events->setBlockingOnly(true);
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  ASSERT_FALSE(events->events().empty());
  for (const SecurityEventModel& a : events->events())
    EXPECT_LE(a.severity, 2);  // the agent was asked for "blocking"
  EXPECT_TRUE(events->clearFilterButton().is_sensitive());

  events->setSeverity("3");  // with blocking-only on, nothing can show
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  EXPECT_TRUE(events->shown().empty());

  events->clearFilter();
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  EXPECT_EQ(events->events().size(), all);
  EXPECT_FALSE(events->clearFilterButton().is_sensitive());

  // A source text filters at once, without asking the agent.
  const SecurityEventModel first = events->shown().front();
  const int polls = agent.requestsTo("GET", "/api/v1/diagnostics/security-events");
  events->signatureEntry().set_text(first.signature);
  EXPECT_EQ(agent.requestsTo("GET", "/api/v1/diagnostics/security-events"), polls);
  for (const SecurityEventModel& a : events->shown())
    EXPECT_EQ(a.signature, first.signature);
  EXPECT_NE(events->countText().raw().find(" av " + std::to_string(all) + " larm (filtrerat)"),
            std::string::npos);
  events->signatureEntry().set_text("no alert is called this");
  EXPECT_EQ(events->emptyText(), "No alerts match the filter.");
  events->clearFilter();

  // The history: the agent's order, and the periodic poll pauses.
  events->setSource("history");
  EXPECT_TRUE(events->events().empty());
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  ASSERT_FALSE(events->events().empty());
  EXPECT_EQ(events->events().front().timestamp[2], '/');
  EXPECT_NE(events->countText().raw().find("larm (larmhistorik fast.log)"), std::string::npos);
  const int before = agent.requestsTo("GET", "/api/v1/diagnostics/security-events");
  timers.advance(SecurityEventsScreen::kPollPeriod);
  testing::drainMainContext();
  EXPECT_EQ(agent.requestsTo("GET", "/api/v1/diagnostics/security-events"), before);
  events->setSource("live");
  timers.advance(SecurityEventsScreen::kPollPeriod);
  ASSERT_TRUE(testing::runUntil([&] {
    return agent.requestsTo("GET", "/api/v1/diagnostics/security-events") >= before + 2;
  }));
}

TEST_F(SecurityTest, TheSettingsCardStoresItsChoicesInTheCandidate) {
  logIn();
  // The document's lists of silenced signatures and categories are empty in the candidate
  // the card starts from: the running document's lists are kept.
  agent.run([](agent::Agent& a) {
    nlohmann::json doc = a.config().candidate();
    doc["ids"]["disabled_signatures"] = nlohmann::json::array();
    doc["ids"]["disabled_categories"] = nlohmann::json::array();
    a.config().storeCandidate(doc);
  });
  testing::blockOn(provider->fetchAll());
  openEvents();
  IdsSettingsCard* card = events->settingsCard();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->choices().interfaceDevice, "eth0");
  EXPECT_TRUE(card->enableSwitch().get_active());
  EXPECT_TRUE(card->enableSwitch().is_sensitive());

  card->interfaceChoice().set_active_id("eth1");
  card->severityChoice().set_active_id("3");
  card->saveButton().clicked();
  EXPECT_TRUE(card->saving());
  waitForStore();
  ASSERT_TRUE(testing::runUntil([&] { return !card->saving(); }));
  nlohmann::json ids = agentCandidate()["ids"];
  EXPECT_EQ(ids["interface"], "eth1");
  EXPECT_EQ(ids["auto_block_severity"], 3);
  EXPECT_EQ(ids["enabled"], true);
  EXPECT_EQ(ids["disabled_signatures"], running()["ids"]["disabled_signatures"]);
  EXPECT_EQ(ids["disabled_categories"], running()["ids"]["disabled_categories"]);

  card->autoBlockSwitch().set_active(false);
  waitForStore();
  ASSERT_TRUE(testing::runUntil([&] { return !card->saving(); }));
  EXPECT_EQ(agentCandidate()["ids"]["auto_block"], false);

  card->enableSwitch().set_active(false);
  waitForStore();
  ASSERT_TRUE(testing::runUntil([&] { return !card->saving(); }));
  EXPECT_EQ(agentCandidate()["ids"]["enabled"], false);
  EXPECT_EQ(agentCandidate()["ids"]["interface"], "eth1");
  EXPECT_TRUE(card->enableSwitch().is_sensitive());  // eth1 is one of the interfaces
}

TEST_F(SecurityTest, AViewerSeesNeitherTheCardNorTheSilenceButton) {
  logIn();
  provider->api.role = "viewer";
  openEvents();
  EXPECT_FALSE(events->settingsCard());
  std::size_t row = 0;
  const auto visible = events->shown();
  while (row < visible.size() && visible[row].sid == 0)
    ++row;
  ASSERT_LT(row, visible.size());
  events->openDetails(row);
  ASSERT_TRUE(events->detailsDialog());
  EXPECT_FALSE(buttonLabelled(*events->detailsDialog(), "Silence signature"));
  events->detailsDialog()->hide();

  openRules();
  ASSERT_TRUE(rules->model());
  ASSERT_FALSE(rules->model()->disabledSignatures.empty());
  EXPECT_FALSE(rules->reenableButton(rules->model()->disabledSignatures.front().sid));
  ASSERT_TRUE(rules->categorySwitch("scan"));
  EXPECT_FALSE(rules->categorySwitch("scan")->is_sensitive());
}

TEST_F(SecurityTest, CategoriesOffAndOnAndARefusedChange) {
  logIn();
  openRules();
  ASSERT_TRUE(rules->categorySwitch("games"));
  EXPECT_FALSE(rules->categorySwitch("games")->get_active());  // off in the seed
  EXPECT_FALSE(rules->updateShown());
  rules->categorySwitch("scan")->set_active(false);
  ASSERT_TRUE(testing::runUntil([&] { return !rules->busy(); }));
  EXPECT_EQ(area->text(), "Change saved — rule update in progress.");
  const nlohmann::json off = running()["ids"]["disabled_categories"];
  EXPECT_NE(std::find(off.begin(), off.end(), "scan"), off.end());
  EXPECT_FALSE(rules->categorySwitch("scan")->get_active());
  EXPECT_TRUE(rules->updateShown());

  // While the agent reports the update, the view reloads every 5 seconds.
  const int reads = agent.requestsTo("GET", "/api/v1/ids/rules");
  timers.advance(IdsRulesScreen::kUpdatePoll);
  ASSERT_TRUE(
      testing::runUntil([&] { return agent.requestsTo("GET", "/api/v1/ids/rules") > reads; }));
  ASSERT_TRUE(testing::runUntil([&] { return !rules->busy(); }));

  rules->categorySwitch("games")->set_active(true);
  ASSERT_TRUE(testing::runUntil([&] { return !rules->busy(); }));
  EXPECT_TRUE(rules->categorySwitch("games")->get_active());

  agent.run([](agent::Agent& a) {
    agent::Fault refused;
    refused.path = "/api/v1/ids/rules";
    refused.method = "POST";
    refused.status = 500;
    refused.body = "";
    refused.count = 1;
    a.faults().add(refused);
  });
  rules->categorySwitch("dns")->set_active(false);
  ASSERT_TRUE(testing::runUntil([&] { return !rules->busy(); }));
  EXPECT_EQ(area->text(), "Could not save the change: HTTP 500");
  EXPECT_TRUE(rules->categorySwitch("dns")->get_active());  // as the agent kept it
}

TEST_F(SecurityTest, FailuresShowTheirTextsAndTheHelpExplainsTheAlerts) {
  logIn();
  agent.run([](agent::Agent& a) {
    agent::Fault failing;
    failing.path = "/api/v1/diagnostics/security-events";
    failing.status = 500;
    failing.count = 1;
    a.faults().add(failing);
  });
  area = std::make_unique<NoticeArea>(timers);
  events = std::make_unique<SecurityEventsScreen>(*provider, timers);
  area->add(*events);
  show(*area);
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  // A failed read is no "No alerts yet", and counts no "0 larm".
  EXPECT_EQ(
      events->emptyText(),
      "The data could not be loaded from the firewall.\nThe firewall answered: Injected fault.");
  EXPECT_EQ(events->countText(), "");
  // Nor is an answer that cannot be read.
  agent.run([](agent::Agent& a) {
    agent::Fault garbage;
    garbage.path = "/api/v1/diagnostics/security-events";
    garbage.body = "<html>maintenance</html>";
    garbage.count = 1;
    a.faults().add(garbage);
  });
  events->refreshNow();
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  EXPECT_EQ(
      events->emptyText(),
      "The data could not be loaded from the firewall.\nThe firewall's answer could not be read.");
  events->refreshNow();
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  ASSERT_FALSE(events->events().empty());
  EXPECT_EQ(events->emptyText(), "");

  events->showInfo();
  ASSERT_TRUE(events->infoDialog());
  const auto help = labelsOf(*events->infoDialog());
  for (const char* key : {"sec.help_head_1", "sec.help_head_2", "sec.help_head_3",
                          "sec.help_head_4", "sec.help_para_4"}) {
    EXPECT_TRUE(contains(help, std::string(tr(key)))) << key;
  }
  events->infoDialog()->hide();

  agent.run([](agent::Agent& a) {
    agent::Fault refused;
    refused.path = "/api/v1/ids/rules";
    refused.method = "POST";
    refused.status = 409;
    refused.body = "The rule update is still running.";
    refused.count = 1;
    a.faults().add(refused);
  });
  SecurityEventModel alert;
  for (const SecurityEventModel& a : events->events()) {
    if (a.sid > 0) alert = a;
  }
  ASSERT_GT(alert.sid, 0);
  events->askSilence(alert);
  ASSERT_TRUE(events->silenceDialog());
  events->silenceDialog()->response(Gtk::RESPONSE_OK);
  ASSERT_TRUE(testing::runUntil([&] { return !area->text().empty(); }));
  EXPECT_EQ(area->text(), "Could not silence signature: The rule update is still running.");
  EXPECT_EQ(area->color(), NoticeColor::error);
  EXPECT_FALSE(silencedIn(running(), alert.sid));
}

// A new alert arrives on top of the live stream: the selection stays on the alert the
// administrator chose, not on the row it stood in.
TEST_F(SecurityTest, TheSelectionStaysOnItsAlertWhenANewOneArrives) {
  logIn();
  auto alertNamed = [](const char* signature, const char* time) {
    SecurityEventModel a;
    a.signature = signature;
    a.timestamp = time;
    a.sid = 1;
    return a;
  };
  // The agent sends the live stream oldest first.
  std::vector<std::vector<SecurityEventModel>> answers = {
      {alertNamed("old", "2026-01-01T10:00:00"), alertNamed("chosen", "2026-01-01T10:00:01")},
      {alertNamed("old", "2026-01-01T10:00:00"), alertNamed("chosen", "2026-01-01T10:00:01"),
       alertNamed("new", "2026-01-01T10:00:02")},
      {alertNamed("old", "2026-01-01T10:00:00")}};
  std::size_t polls = 0;
  AlertSource source = [&](std::int64_t, std::string, std::string) {
    auto answer =
        [](std::vector<SecurityEventModel> list) -> Task<Fetched<std::vector<SecurityEventModel>>> {
      co_return Fetched<std::vector<SecurityEventModel>>{.value = std::move(list)};
    };
    return answer(answers.at(std::min(polls++, answers.size() - 1)));
  };
  area = std::make_unique<NoticeArea>(timers);
  events = std::make_unique<SecurityEventsScreen>(*provider, timers, source);
  area->add(*events);
  show(*area);
  ASSERT_TRUE(testing::runUntil([&] { return !events->loading(); }));
  ASSERT_EQ(events->shown().at(0).signature, "chosen");
  events->table().get_selection()->select(Gtk::TreeModel::Path("0"));

  events->refreshNow();
  ASSERT_TRUE(testing::runUntil([&] { return polls == 2 && !events->loading(); }));
  ASSERT_EQ(events->shown().at(0).signature, "new");
  ASSERT_TRUE(events->selectedAlert());
  EXPECT_EQ(events->selectedAlert()->signature, "chosen");

  // An alert that is gone takes the selection with it.
  events->refreshNow();
  ASSERT_TRUE(testing::runUntil([&] { return polls == 3 && !events->loading(); }));
  EXPECT_FALSE(events->selectedAlert());
}

// IDS rules that could not be loaded are no "No rules found" and no "(0)".
TEST_F(SecurityTest, IdsRulesThatCouldNotBeLoadedSaySo) {
  logIn();
  agent.run([](agent::Agent& a) {
    agent::Fault failing;
    failing.path = "/api/v1/ids/rules";
    failing.method = "GET";
    failing.status = 500;
    failing.body = "rule store unreadable";
    failing.count = 1;
    a.faults().add(failing);
  });
  openRules();
  const std::string failed =
      "The data could not be loaded from the firewall.\nThe firewall answered: rule store "
      "unreadable";
  EXPECT_EQ(rules->emptyTexts(), (std::vector<std::string>{failed, failed}));
  EXPECT_EQ(rules->signaturesTitle(), "Silenced signatures");
  EXPECT_EQ(rules->categoriesTitle(), "Rule categories");

  rules->reload();
  ASSERT_TRUE(testing::runUntil([&] { return !rules->busy(); }));
  EXPECT_NE(rules->emptyTexts()[1], failed);
  EXPECT_NE(rules->categoriesTitle(), "Rule categories");
}

// The settings card's Save holds a glyph before its text: it is named "Save".
TEST_F(SecurityTest, TheSettingsSaveIsNamedByItsText) {
  logIn();
  openEvents();
  IdsSettingsCard* card = events->settingsCard();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->saveButton().get_accessible()->get_name(), text("sec.spara"));
}

}  // namespace
}  // namespace velmora
