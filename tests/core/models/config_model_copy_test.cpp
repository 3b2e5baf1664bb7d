// Copying documents: a copy keeps what it is not given, never removes a section, never
// changes the agent's members, and shares everything that did not change.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/models/config_model.h"
#include "tests/core/models/model_test_util.h"

namespace velmora {
namespace {

using testing::readConfig;

// The members that a copy always carries over are not replaceable at all.
template <class C>
concept ChangesVersion = requires(C c) {
  c.version;
};
template <class C>
concept ChangesRevision = requires(C c) {
  c.revision;
};
template <class C>
concept ChangesUpdatedAt = requires(C c) {
  c.updatedAt;
};
template <class C>
concept ChangesServices = requires(C c) {
  c.services;
};
template <class C>
concept ChangesCaCertPem = requires(C c) {
  c.caCertPem;
};
template <class C>
concept ChangesServerPublicKey = requires(C c) {
  c.serverPublicKey;
};
template <class C>
concept ChangesBlocklistStatus = requires(C c) {
  c.lastUpdated;
}
|| requires(C c) {
  c.lastError;
}
|| requires(C c) {
  c.entryCount;
};
template <class C>
concept ChangesCustomDomains = requires(C c) {
  c.customBlockedDomains;
}
|| requires(C c) {
  c.customAllowedDomains;
};
static_assert(!ChangesVersion<ConfigModel::Changes> && !ChangesRevision<ConfigModel::Changes> &&
              !ChangesUpdatedAt<ConfigModel::Changes> && !ChangesServices<ConfigModel::Changes>);
static_assert(!ChangesCaCertPem<OpenVPNConfigModel::Changes>);
static_assert(!ChangesServerPublicKey<WireGuardConfigModel::Changes>);
static_assert(!ChangesBlocklistStatus<DNSBlocklistSourceModel::Changes>);
static_assert(!ChangesCustomDomains<DNSConfigModel::Changes>);
// The object source's status is written back, so it stays replaceable.
static_assert(requires(ObjectSourceModel::Changes c) { c.entryCount; });

class ConfigCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    auto read = readConfig(testing::fullDocumentText());
    ASSERT_TRUE(read);
    cfg = *read;
  }
  ConfigModel cfg;
};

TEST_F(ConfigCopy, EmptyChangesKeepEverythingShared) {
  const ConfigModel copy = cfg.copyWith({});
  EXPECT_EQ(copy.toJsonText(), cfg.toJsonText());
  EXPECT_TRUE(copy.policies.sharesStorageWith(cfg.policies));
  EXPECT_TRUE(copy.interfaces.sharesStorageWith(cfg.interfaces));
  EXPECT_EQ(copy.settings, cfg.settings);
  EXPECT_EQ(copy.dns, cfg.dns);
}

TEST_F(ConfigCopy, EditOfOnePolicySharesTheRest) {
  const PolicyModel& old = cfg.policies[2];
  const ConfigModel next =
      cfg.copyWith({.policies = cfg.policies.with(2, old.copyWith({.enabled = true}))});

  EXPECT_TRUE(next.policies[2].enabled);
  EXPECT_FALSE(cfg.policies[2].enabled) << "the source document never changes";
  for (std::size_t i : {0u, 1u, 3u})
    EXPECT_TRUE(next.policies.sharesElementWith(cfg.policies, i));
  EXPECT_FALSE(next.policies.sharesElementWith(cfg.policies, 2));
  // The edited policy still shares its untouched records.
  EXPECT_EQ(next.policies[2].nat, old.nat);
  EXPECT_EQ(next.policies[2].schedule, old.schedule);
  // Everything else in the document is the very same data.
  EXPECT_TRUE(next.interfaces.sharesStorageWith(cfg.interfaces));
  EXPECT_TRUE(next.objects.sharesStorageWith(cfg.objects));
  EXPECT_TRUE(next.services.sharesStorageWith(cfg.services));
  EXPECT_EQ(next.settings, cfg.settings);
  EXPECT_EQ(next.wireguard, cfg.wireguard);
  EXPECT_EQ(next.ids, cfg.ids);
  EXPECT_EQ(next.revision, cfg.revision);
  EXPECT_EQ(next.updatedAt, cfg.updatedAt);
}

TEST_F(ConfigCopy, CopyKeepsWhatItIsNotGiven) {
  const PolicyModel p = cfg.policies[1].copyWith({.sourceZone = "LAN", .destZone = "DMZ"});
  PolicyModel expected = cfg.policies[1];
  expected.sourceZone = "LAN";
  expected.destZone = "DMZ";
  EXPECT_EQ(p.toJson(), expected.toJson());

  const auto settings = cfg.settings->copyWith({.rollbackTimeoutSec = 300});
  EXPECT_EQ(settings.rollbackTimeoutSec, 300);
  EXPECT_EQ(settings.hostname, "brandvagg-01");
  EXPECT_EQ(settings.allowedManagementLan.toVector(),
            cfg.settings->allowedManagementLan.toVector());
  EXPECT_TRUE(settings.allowedManagementLan.sharesStorageWith(cfg.settings->allowedManagementLan));

  const ConfigModel next = cfg.copyWith({.settings = share(settings)});
  EXPECT_EQ(next.settings->rollbackTimeoutSec, 300);
  EXPECT_EQ(cfg.settings->rollbackTimeoutSec, 120);
}

TEST_F(ConfigCopy, NullSectionKeepsTheOldOne) {
  const ConfigModel next = cfg.copyWith({.settings = nullptr,
                                         .wireguard = nullptr,
                                         .openvpn = nullptr,
                                         .dns = nullptr,
                                         .ntp = nullptr,
                                         .syslog = nullptr,
                                         .ids = nullptr});
  EXPECT_EQ(next.toJsonText(), cfg.toJsonText());
  EXPECT_EQ(next.dns, cfg.dns);

  const InterfaceModel& lan = cfg.interfaces[1];
  EXPECT_EQ(lan.copyWith({.zone = "DMZ", .dhcp = nullptr}).dhcp, lan.dhcp);
  // Adding a section that was absent works.
  EXPECT_TRUE(cfg.interfaces[0].copyWith({.dhcp = share(DHCPConfigModel{})}).dhcp);
}

TEST_F(ConfigCopy, AgentMembersSurviveEveryCopy) {
  ConfigModel withStatus = *readConfig(
      R"({"revision":7,"updated_at":"t","services":[{"id":"s"}],)"
      R"("openvpn":{"ca_cert_pem":"CA"},"wireguard":{"server_public_key":"PK"},)"
      R"("dns":{"blocklists":[{"last_updated":"u","last_error":"e","entry_count":5}],)"
      R"("custom_blocked_domains":["ads.example"],"custom_allowed_domains":["ok.example"]}})");

  EXPECT_EQ(withStatus.openvpn->copyWith({.enabled = true, .listenPort = 443}).caCertPem, "CA");
  EXPECT_EQ(withStatus.wireguard->copyWith({.enabled = true}).serverPublicKey, "PK");
  const auto list = withStatus.dns->blocklists[0].copyWith({.enabled = false});
  EXPECT_EQ(list.lastUpdated, "u");
  EXPECT_EQ(list.lastError, "e");
  EXPECT_EQ(list.entryCount, 5);
  const auto dns = withStatus.dns->copyWith({.enabled = true, .recursive = true});
  EXPECT_EQ(dns.customBlockedDomains.toVector(), std::vector<std::string>{"ads.example"});
  EXPECT_EQ(dns.customAllowedDomains.toVector(), std::vector<std::string>{"ok.example"});

  const ConfigModel next =
      withStatus.copyWith({.zones = ImmutableList<ZoneModel>{{.name = "LAN"}}});
  EXPECT_EQ(next.revision, 7);
  EXPECT_EQ(next.updatedAt, "t");
  EXPECT_TRUE(next.services.sharesStorageWith(withStatus.services));
  EXPECT_EQ(next.zones[0].name, "LAN");
}

TEST_F(ConfigCopy, EveryServiceSectionTakesItsReplacements) {
  const ConfigModel next = cfg.copyWith({
      .wireguard = share(cfg.wireguard->copyWith({.peers = cfg.wireguard->peers.removeAt(0)})),
      .openvpn = share(cfg.openvpn->copyWith({.protocol = "udp"})),
      .dns = share(cfg.dns->copyWith({.upstreamServers = ImmutableList<std::string>{"1.1.1.1"}})),
      .ntp = share(cfg.ntp->copyWith({.serveWhenUnsynced = true})),
      .syslog = share(cfg.syslog->copyWith({.port = 514})),
      .ids = share(cfg.ids->copyWith(
          {.interfaceDevice = "eth1", .disabledCategories = ImmutableList<std::string>{}})),
      .sniRoutes = cfg.sniRoutes.with(1, cfg.sniRoutes[1].copyWith({.enabled = true})),
      .staticRoutes = cfg.staticRoutes.moveItem(1, 0),
  });
  EXPECT_EQ(next.wireguard->peers.size(), 1u);
  EXPECT_EQ(next.wireguard->serverPublicKey, cfg.wireguard->serverPublicKey);
  EXPECT_EQ(next.openvpn->protocol, "udp");
  EXPECT_EQ(next.dns->upstreamServers.toVector(), std::vector<std::string>{"1.1.1.1"});
  EXPECT_TRUE(next.dns->blocklists.sharesStorageWith(cfg.dns->blocklists));
  EXPECT_TRUE(next.ntp->serveWhenUnsynced);
  EXPECT_EQ(next.syslog->port, 514);
  EXPECT_EQ(next.ids->interfaceDevice, "eth1");
  EXPECT_TRUE(next.ids->disabledCategories.empty());
  EXPECT_TRUE(next.ids->disabledSignatures.sharesStorageWith(cfg.ids->disabledSignatures));
  EXPECT_TRUE(next.sniRoutes[1].enabled);
  EXPECT_EQ(next.staticRoutes[0].id, "route_2");
  EXPECT_TRUE(next.staticRoutes.sharesElementWith(cfg.staticRoutes.moveItem(1, 0), 0));
  // The written text: the IDS categories vanish (written only when not empty).
  EXPECT_EQ(next.toJsonText().find("disabled_categories"), std::string::npos);
}

}  // namespace
}  // namespace velmora
