// The DNS view against the demo agent: each card's save ends in the candidate the agent
// holds, the default section is written whole, and a new blocklist is stored, fetched and
// shown with what the agent fetched.
#include "app/ui/views/dns/dns_screen.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ui/widgets/dialog_helpers.h"
#include "tests/ui/views/dns/dns_view_fixture.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

using DnsScreenTest = DnsViewTest<DnsScreen>;

// No document: no settings are shown, least of all the defaults a new section would get.
TEST_F(DnsScreenTest, WithoutADocumentNothingIsShownAsTheAppliancesSettings) {
  testing::blockOn(provider->logout());
  ASSERT_FALSE(provider->workingConfig());
  open();
  EXPECT_TRUE(screen->noDocumentText().get_visible());
  EXPECT_EQ(screen->noDocumentText().get_text(),
            "No configuration could be read from the firewall.");
  EXPECT_FALSE(screen->cardsShown());
  EXPECT_FALSE(screen->resolverState().is_visible());

  // The document arrives: the settings replace the message.
  logIn();
  EXPECT_FALSE(screen->noDocumentText().get_visible());
  EXPECT_TRUE(screen->cardsShown());
  EXPECT_TRUE(screen->resolverState().is_visible());
}

TEST_F(DnsScreenTest, WithoutASectionTheFirstSwitchWritesTheWholeDefault) {
  dropDnsSection();
  open();
  EXPECT_FALSE(screen->resolverSwitch().get_active());
  EXPECT_EQ(screen->resolverState().get_text(), "Disabled");
  EXPECT_FALSE(screen->recursiveChoice().get_active());
  EXPECT_TRUE(screen->forwardingBox().get_visible());
  EXPECT_EQ(screen->upstream->get_text(), "1.1.1.1, 1.0.0.1");
  EXPECT_EQ(screen->blocklistsEmpty().get_text(), "No domain blocklists added yet.");

  screen->resolverSwitch().set_active(true);
  waitForStore();
  const Json dns = agentCandidate()["dns"];
  EXPECT_EQ(dns["enabled"], true);
  EXPECT_EQ(dns["upstream_servers"], Json({"1.1.1.1", "1.0.0.1"}));
  EXPECT_EQ(dns["recursive"], false);
  EXPECT_EQ(dns["dot_enabled"], false);
  EXPECT_EQ(dns["local_domain"], "");
  EXPECT_EQ(dns["blocklists"], Json::array());
  EXPECT_EQ(screen->resolverState().get_text(), "Enabled");
}

TEST_F(DnsScreenTest, ResolverSaveStoresTrimmedServersAndTheDefaultTlsNameEvenWithDotOff) {
  dropDnsSection();
  open();
  screen->upstream->set_text(" 9.9.9.9 ,, 149.112.112.112 ");
  EXPECT_FALSE(screen->tlsField()->get_visible());
  screen->saveResolver();
  waitForStore();
  const Json dns = agentCandidate()["dns"];
  EXPECT_EQ(dns["upstream_servers"], Json({"9.9.9.9", "149.112.112.112"}));
  EXPECT_EQ(dns["dot_hostname"], std::string(kDefaultDotHostname));
  EXPECT_EQ(dns["dot_enabled"], false);
  EXPECT_EQ(screen->upstream->get_text(), "9.9.9.9, 149.112.112.112");
}

TEST_F(DnsScreenTest, ModeAndTlsSwitchesStoreAtOnceAndRedraw) {
  open();
  screen->recursiveChoice().set_active(true);
  waitForStore();
  EXPECT_EQ(agentCandidate()["dns"]["recursive"], true);
  EXPECT_FALSE(screen->forwardingBox().get_visible());
  EXPECT_TRUE(screen->recursiveNote().get_visible());
  screen->setRecursive(false);
  waitForStore();
  EXPECT_TRUE(screen->forwardingBox().get_visible());
  screen->setDotEnabled(false);
  waitForStore();
  EXPECT_EQ(agentCandidate()["dns"]["dot_enabled"], false);
  EXPECT_FALSE(screen->tlsField()->get_visible());
}

TEST_F(DnsScreenTest, TypedTextSurvivesARedrawAndTheLocalZoneSaves) {
  open();
  screen->localDomain->set_text("  office.example ");
  screen->setHostnameRegistration(false);  // a store and a redraw meanwhile
  waitForStore();
  EXPECT_EQ(screen->localDomain->get_text(), "  office.example ");
  screen->saveLocalDomain();
  waitForStore();
  const Json dns = agentCandidate()["dns"];
  EXPECT_EQ(dns["local_domain"], "office.example");
  EXPECT_EQ(dns["dhcp_hostname_registration"], false);
  EXPECT_EQ(dns["upstream_servers"], Json({"9.9.9.9", "149.112.112.112"}));  // kept
}

TEST_F(DnsScreenTest, NewBlocklistIsStoredFetchedAndItsDomainsShown) {
  open();
  const std::size_t before = agentCandidate()["dns"]["blocklists"].size();
  EXPECT_EQ(screen->blocklistsHeading().get_text(),
            "Domain blocklists (" + std::to_string(before) + ")");
  screen->showAddBlocklistDialog();
  BlocklistDialog& dialog = *screen->blocklistDialog();
  EXPECT_EQ(dialog.name->get_text(), "StevenBlack hosts");
  EXPECT_FALSE(dialog.urlField->get_visible());
  dialog.kindChoice.set_active_id("custom_domain_url");
  EXPECT_TRUE(dialog.urlField->get_visible());
  dialog.name->set_text("  ");
  dialog.url->set_text(" https://lists.example/blocked.txt ");
  dialog.refreshHours->set_text("six");
  dialog.create();
  ASSERT_TRUE(testing::runUntil([&] { return !dialog.get_visible(); }));

  Json lists = agentCandidate()["dns"]["blocklists"];
  ASSERT_EQ(lists.size(), before + 1);
  const Json made = lists.back();
  const std::string id = made["id"];
  EXPECT_EQ(id.rfind("dnsbl_", 0), 0u);
  EXPECT_EQ(made["name"], "Custom URL");
  EXPECT_EQ(made["kind"], "custom_domain_url");
  EXPECT_EQ(made["url"], "https://lists.example/blocked.txt");
  EXPECT_EQ(made["refresh_hours"], 24);
  EXPECT_EQ(made["enabled"], true);

  // The fetch runs with its progress circle, then the reload shows what the agent fetched.
  ASSERT_TRUE(testing::runUntil([&] { return screen->fetching(id); }));
  ASSERT_TRUE(testing::runUntil([&] { return !screen->fetching(id); }));
  ASSERT_TRUE(notices.showing());
  EXPECT_EQ(notices.text(), "\"Custom URL\" updated");
  const auto& stored = provider->workingConfig()->dns->blocklists.back();
  EXPECT_GT(stored.entryCount, 0);
  EXPECT_FALSE(stored.lastUpdated.empty());

  screen->viewDomains(id);
  ASSERT_TRUE(testing::runUntil([&] { return screen->domainsDialog() != nullptr; }));
  EXPECT_EQ(screen->domainsDialog()->get_title(),
            "Blocked domains — Custom URL (" + std::to_string(stored.entryCount) + ")");
  const std::string shown = screen->domainsText();
  EXPECT_EQ(static_cast<std::int64_t>(std::count(shown.begin(), shown.end(), '\n')) + 1,
            stored.entryCount);
}

TEST_F(DnsScreenTest, RefusedFetchSaysSoAndAListWithoutDomainsSaysNoneFetched) {
  open();
  screen->showAddBlocklistDialog();
  BlocklistDialog& dialog = *screen->blocklistDialog();
  dialog.kindChoice.set_active_id("custom_domain_url");
  dialog.name->set_text("Plain");
  dialog.url->set_text("https://lists.invalid/list.txt");  // a host that does not resolve
  dialog.create();
  ASSERT_TRUE(testing::runUntil([&] { return !dialog.get_visible(); }));
  const std::string id = provider->workingConfig()->dns->blocklists.back().id;
  ASSERT_TRUE(testing::runUntil([&] { return screen->fetching(id); }));
  ASSERT_TRUE(testing::runUntil([&] { return !screen->fetching(id); }));
  EXPECT_EQ(notices.text(), "Failed to update \"Plain\" — see the error on the source");
  EXPECT_FALSE(provider->workingConfig()->dns->blocklists.back().lastError.empty());

  screen->viewDomains(id);
  ASSERT_TRUE(testing::runUntil([&] { return screen->domainsDialog() != nullptr; }));
  EXPECT_EQ(screen->domainsText(), "No domains fetched yet.");
}

TEST_F(DnsScreenTest, RowSwitchAndDeleteStoreAtOnce) {
  open();
  const Json lists = agentCandidate()["dns"]["blocklists"];
  ASSERT_GE(lists.size(), 2u);
  const std::string first = lists[0]["id"];
  screen->setBlocklistEnabled(first, false);
  waitForStore();
  EXPECT_EQ(agentCandidate()["dns"]["blocklists"][0]["enabled"], false);
  EXPECT_EQ(agentCandidate()["dns"]["blocklists"][0]["name"], lists[0]["name"]);
  screen->deleteBlocklist(first);
  waitForStore();
  const Json after = agentCandidate()["dns"]["blocklists"];
  ASSERT_EQ(after.size(), lists.size() - 1);
  EXPECT_EQ(after[0]["id"], lists[1]["id"]);
  EXPECT_EQ(screen->blocklistRows().get_children().size(), after.size());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST_F(DnsScreenTest, AViewerCannotChangeAnything) {
  provider->api.role = "viewer";
  open();
  EXPECT_FALSE(screen->resolverSwitch().get_sensitive());
  EXPECT_FALSE(screen->recursiveChoice().get_sensitive());
  EXPECT_FALSE(screen->saveResolverButton().get_visible());
  EXPECT_FALSE(screen->addBlocklistButton().get_visible());
  EXPECT_FALSE(screen->blocklistsEmpty().get_visible());  // the lists are still shown
}

}  // namespace
}  // namespace velmora
