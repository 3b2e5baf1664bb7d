// The DNS and DNS-devices views' rules: the default section, what each save writes, the
// blocklist texts, host names and the list of registered devices.
#include "app/core/views/dns/dns_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/views/objects/objects_rules.h"
#include "tests/support/document_of.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

using testing::documentOf;

DhcpLeaseModel lease(std::string hostname, std::string ip, std::string mac = "") {
  DhcpLeaseModel l;
  l.hostname = std::move(hostname);
  l.ip = std::move(ip);
  l.mac = std::move(mac);
  return l;
}

TEST(DnsSection, WithoutASectionTheDefaultIsEditedAndWrittenWhole) {
  const ConfigModel bare = documentOf(Json::object());
  const DNSConfigModel dns = currentDns(&bare);
  EXPECT_FALSE(dns.enabled);
  EXPECT_FALSE(dns.recursive);
  EXPECT_FALSE(dns.dotEnabled);
  EXPECT_EQ(upstreamText(dns), "1.1.1.1, 1.0.0.1");
  EXPECT_EQ(currentDns(nullptr).upstreamServers.size(), 2u);

  const ConfigModel next = withDns(bare, dns.copyWith({.enabled = true}));
  const Json written = next.toJson();
  ASSERT_TRUE(written.contains("dns"));
  EXPECT_EQ(written["dns"]["enabled"], true);
  EXPECT_EQ(written["dns"]["upstream_servers"], Json({"1.1.1.1", "1.0.0.1"}));
  EXPECT_EQ(written["dns"]["local_domain"], "");
  EXPECT_EQ(written["dns"]["dhcp_hostname_registration"], false);
  EXPECT_EQ(written["dns"]["blocklists"], Json::array());
  EXPECT_EQ(written["dns"]["static_records"], Json::array());
}

TEST(DnsSection, ResolverSaveWritesTheTrimmedServersAndTheTlsName) {
  const struct {
    const char* upstream;
    const char* tls;
    Json servers;
    const char* dotHostname;
  } cases[] = {
      {" 9.9.9.9 ,, 149.112.112.112 ,",
       " dns.quad9.net ",
       {"9.9.9.9", "149.112.112.112"},
       "dns.quad9.net"},
      {"", "", Json::array(), ""},
      {" , ,", "x", Json::array(), "x"},
  };
  for (const auto& c : cases) {
    const DNSConfigModel saved = withResolverSaved(defaultDnsSection(), c.upstream, c.tls);
    EXPECT_EQ(Json(saved.toJson()["upstream_servers"]), c.servers) << c.upstream;
    EXPECT_EQ(saved.dotHostname, c.dotHostname);
  }
  // The TLS field starts with the default name when none is stored, so a save with DoT
  // off still writes it.
  const DNSConfigModel empty = defaultDnsSection();
  EXPECT_EQ(dotHostnameText(empty), kDefaultDotHostname);
  const DNSConfigModel saved =
      withResolverSaved(empty, upstreamText(empty), dotHostnameText(empty));
  EXPECT_EQ(saved.dotHostname, kDefaultDotHostname);
  EXPECT_FALSE(saved.dotEnabled);
  EXPECT_EQ(dotHostnameText(empty.copyWith({.dotHostname = "dns.quad9.net"})), "dns.quad9.net");
  EXPECT_EQ(withLocalDomain(empty, "  lan ").localDomain, "lan");
}

TEST(DnsSection, TheCustomListsAreCarriedThroughEverySave) {
  const ConfigModel document = documentOf({{"dns",
                                            {{"custom_blocked_domains", {"ads.example"}},
                                             {"custom_allowed_domains", {"ok.example"}}}}});
  const DNSConfigModel dns =
      withLocalDomain(withResolverSaved(currentDns(&document), "1.1.1.1", "x"), "lan");
  const Json written = withDns(document, dns).toJson()["dns"];
  EXPECT_EQ(written["custom_blocked_domains"], Json({"ads.example"}));
  EXPECT_EQ(written["custom_allowed_domains"], Json({"ok.example"}));
}

TEST(Blocklists, KindLabelsAndShortTimes) {
  currentLanguage = AppLanguage::en;
  EXPECT_EQ(blocklistKindLabel("stevenblack_hosts"), "StevenBlack hosts");
  EXPECT_EQ(blocklistKindLabel("custom_domain_url"), "Custom URL");
  EXPECT_EQ(blocklistKindLabel("adguard"), "adguard");
  const TimeZone plusTwo = TimeZone::fixedOffset(std::chrono::hours(2));
  EXPECT_EQ(shortTime("2025-03-09T05:05:09Z", plusTwo), "2025-03-09 07:05");
  EXPECT_EQ(shortTime("2025-12-31T23:59:00+00:00", plusTwo), "2026-01-01 01:59");
  EXPECT_EQ(shortTime("yesterday", plusTwo), "yesterday");
  currentLanguage = AppLanguage::sv;
}

TEST(Blocklists, StatusLineOnlyOnceTheAgentWroteSomething) {
  const TimeZone utc = TimeZone::utc();
  DNSBlocklistSourceModel list;
  EXPECT_FALSE(blocklistStatus(list, utc));
  list.lastError = "HTTP 404";
  auto status = blocklistStatus(list, utc);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->updated, "Aldrig uppdaterad");
  EXPECT_EQ(status->error, "Fel: HTTP 404");
  list.lastError.clear();
  list.lastUpdated = "2025-03-09T05:05:00Z";
  status = blocklistStatus(list, utc);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->updated, "Uppdaterad: 2025-03-09 05:05");
  EXPECT_EQ(status->error, "");
}

TEST(Blocklists, NewEntryFromTheDialog) {
  const WallTime now{std::chrono::milliseconds(1714550400123)};
  BlocklistDraft draft;
  draft = withBlocklistKind(draft, kCustomUrlKind);
  EXPECT_EQ(draft.name, "StevenBlack hosts");  // a typed name stays
  draft.name = "  ";
  draft.url = " https://lists.example/d.txt ";
  draft.refreshHours = " 12 ";
  DNSBlocklistSourceModel made = blocklistFromDraft(draft, now);
  EXPECT_EQ(made.id, "dnsbl_1714550400123");
  EXPECT_EQ(made.name, blocklistKindLabel(kCustomUrlKind));  // the blank name takes the label
  EXPECT_EQ(made.kind, kCustomUrlKind);
  EXPECT_EQ(made.url, "https://lists.example/d.txt");
  EXPECT_EQ(made.refreshHours, 12);
  EXPECT_TRUE(made.enabled);
  EXPECT_EQ(made.entryCount, 0);

  for (const char* interval : {"", "soon", "-3", "1.5"}) {
    draft.refreshHours = interval;
    EXPECT_EQ(blocklistFromDraft(draft, now).refreshHours, 24) << interval;
  }
  draft.refreshHours = "0";
  EXPECT_EQ(blocklistFromDraft(draft, now).refreshHours, 0);  // no range check

  // Choosing the hosts list puts its name into a blank name field.
  draft.name = " ";
  EXPECT_EQ(withBlocklistKind(draft, kStevenBlackKind).name, "StevenBlack hosts");
  EXPECT_EQ(withBlocklistKind(draft, kCustomUrlKind).name, " ");
}

TEST(Blocklists, SwitchingAndDeletingTouchOnlyThatEntry) {
  const ConfigModel document =
      documentOf({{"dns",
                   {{"blocklists",
                     {{{"id", "a"},
                       {"name", "A"},
                       {"enabled", true},
                       {"entry_count", 120},
                       {"last_updated", "2025-01-01T00:00:00Z"}},
                      {{"id", "b"}, {"name", "B"}, {"enabled", true}}}}}}});
  const auto& lists = document.dns->blocklists;
  const auto switched = withBlocklistEnabled(lists, "a", false);
  EXPECT_FALSE(switched[0].enabled);
  EXPECT_EQ(switched[0].entryCount, 120);
  EXPECT_EQ(switched[0].lastUpdated, "2025-01-01T00:00:00Z");
  EXPECT_TRUE(switched.sharesElementWith(lists, 1));
  const auto removed = withoutBlocklist(lists, "a");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].id, "b");
  EXPECT_EQ(withoutBlocklist(lists, "zzz").size(), 2u);
}

TEST(DnsDevices, FullyQualifiedNames) {
  EXPECT_EQ(fqdn("printer", "lan"), "printer.lan");
  EXPECT_EQ(fqdn("printer", ""), "printer");
  EXPECT_EQ(fqdn("", "lan"), "");
}

TEST(DnsDevices, StaticRecordNeedsBothTexts) {
  const auto record = staticRecordFrom(" nas.lan ", " 192.168.10.20 ");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->hostname, "nas.lan");
  EXPECT_EQ(record->ip, "192.168.10.20");
  EXPECT_FALSE(staticRecordFrom("  ", "192.168.10.20"));
  EXPECT_FALSE(staticRecordFrom("nas", ""));
}

TEST(DnsDevices, RegisteredDevicesHaveANameAndAreSortedAndSearched) {
  const std::vector<DhcpLeaseModel> leases = {
      lease("printer", "192.168.10.30", "3c:2a:f4:10:88:5e"), lease("", "192.168.10.101"),
      lease("   ", "192.168.10.102"), lease("Anna-MacBook", "192.168.10.140", "a4:83:e7:00:00:01"),
      lease("camera-yard", "192.168.30.11", "EC:71:DB:22:41:0B")};
  const auto devices = registeredDevices(leases);
  ASSERT_EQ(devices.size(), 3u);  // blank names are neither listed nor counted
  EXPECT_EQ(devices[0].hostname, "Anna-MacBook");
  EXPECT_EQ(devices[1].hostname, "camera-yard");
  EXPECT_EQ(devices[2].hostname, "printer");

  const struct {
    const char* search;
    std::size_t shown;
  } cases[] = {{"", 3}, {"ANNA", 1}, {"192.168.", 3}, {"ec:71", 1}, {"zzz", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(devicesMatching(devices, c.search).size(), c.shown) << c.search;
}

}  // namespace
}  // namespace velmora
