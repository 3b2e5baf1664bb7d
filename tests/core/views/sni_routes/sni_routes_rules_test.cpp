// The SNI routes view's rules: target editors and the backends they make, what a save
// writes, and the card texts.
#include "app/core/views/sni_routes/sni_routes_rules.h"

#include <gtest/gtest.h>

#include "app/core/i18n/localization.h"

namespace velmora {
namespace {

class SniRules : public ::testing::Test {
 protected:
  SniRules() { currentLanguage = AppLanguage::en; }
  ~SniRules() override { currentLanguage = AppLanguage::sv; }
  const WallTime now{std::chrono::milliseconds(1714550400123)};
};

SNIBackendModel internal(std::vector<std::string> names, std::string ip, std::int64_t port) {
  SNIBackendModel b;
  b.hostnames = std::move(names);
  b.targetIp = std::move(ip);
  b.targetPort = port;
  return b;
}

SNIBackendModel openvpn() {
  SNIBackendModel b;
  b.localService = "openvpn";
  return b;
}

TEST_F(SniRules, TargetEditorToAndFromTheBackend) {
  const struct {
    BackendEdit edit;
    std::vector<std::string> names;
    std::string ip;
    std::int64_t port;
    std::string local;
  } cases[] = {
      // Trailing comma and blanks: only the non-empty trimmed names.
      {{" a.example , *.b.example,, ", " 10.0.0.1 ", " 8443 ", "internal"},
       {"a.example", "*.b.example"},
       "10.0.0.1",
       8443,
       ""},
      // An unreadable port becomes 0; targets without names are kept.
      {{"", "10.0.0.2", "https", "internal"}, {}, "10.0.0.2", 0, ""},
      {{"x.example", "10.0.0.3", "", "internal"}, {"x.example"}, "10.0.0.3", 0, ""},
      // OpenVPN: no address and port 0 whatever the hidden fields hold.
      {{"vpn.example", "10.9.9.9", "1194", "openvpn"}, {"vpn.example"}, "", 0, "openvpn"},
  };
  for (const auto& c : cases) {
    const SNIBackendModel b = c.edit.toModel();
    EXPECT_EQ(std::vector<std::string>(b.hostnames.begin(), b.hostnames.end()), c.names)
        << c.edit.hostnames;
    EXPECT_EQ(b.targetIp, c.ip);
    EXPECT_EQ(b.targetPort, c.port) << c.edit.port;
    EXPECT_EQ(b.localService, c.local);
  }

  const BackendEdit web =
      BackendEdit::fromModel(internal({"a.example", "b.example"}, "10.0.0.1", 443));
  EXPECT_EQ(web, (BackendEdit{"a.example, b.example", "10.0.0.1", "443", "internal"}));
  const BackendEdit vpn = BackendEdit::fromModel(openvpn());
  EXPECT_EQ(vpn.type, "openvpn");
  EXPECT_EQ(vpn.port, "");  // a stored port of 0 shows empty
}

TEST_F(SniRules, ANewRuleAndItsSave) {
  SniRouteDraft draft = sniDraftOf(nullptr);
  EXPECT_EQ(draft.listenPort, "443");
  ASSERT_EQ(draft.backends.size(), 1u);
  EXPECT_EQ(draft.backends[0], BackendEdit{});
  EXPECT_EQ(draft.backends[0].port, "443");
  EXPECT_FALSE(draft.fallbackOn);
  EXPECT_EQ(draft.fallback.type, "openvpn");  // switching the fallback on offers OpenVPN

  draft.name = "  Web  ";
  draft.listenPort = "x";
  draft.externalIp = " 203.0.113.5 ";
  draft.backends[0] = {"www.example", "192.168.1.10", "8006", "internal"};
  SNIRouteModel saved = sniRouteFromDraft(draft, nullptr, now);
  EXPECT_EQ(saved.id, "sni_1714550400123");
  EXPECT_EQ(saved.name, "Web");
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.listenPort, 0);
  EXPECT_EQ(saved.externalIp, "203.0.113.5");
  ASSERT_EQ(saved.backends.size(), 1u);
  EXPECT_EQ(saved.backends[0].targetPort, 8006);
  EXPECT_FALSE(saved.defaultBackend);

  draft.fallbackOn = true;
  saved = sniRouteFromDraft(draft, nullptr, now);
  ASSERT_TRUE(saved.defaultBackend);
  EXPECT_TRUE(saved.defaultBackend->isLocalOpenVPN());
}

TEST_F(SniRules, EditingKeepsIdAndStateAndCanDropTheFallback) {
  SNIRouteModel route;
  route.id = "sni_1";
  route.name = "Old";
  route.enabled = false;
  route.listenPort = 8443;
  route.backends = ImmutableList<SNIBackendModel>{internal({"a"}, "10.0.0.1", 443), openvpn()};
  route.defaultBackend = share(internal({}, "10.0.0.9", 443));
  SniRouteDraft draft = sniDraftOf(&route);
  EXPECT_EQ(draft.listenPort, "8443");
  ASSERT_EQ(draft.backends.size(), 2u);
  EXPECT_EQ(draft.backends[1].type, "openvpn");
  EXPECT_TRUE(draft.fallbackOn);
  EXPECT_EQ(draft.fallback.ip, "10.0.0.9");

  draft.fallbackOn = false;
  draft.backends.pop_back();
  const SNIRouteModel saved = sniRouteFromDraft(draft, &route, now);
  EXPECT_EQ(saved.id, "sni_1");
  EXPECT_FALSE(saved.enabled);
  EXPECT_EQ(saved.backends.size(), 1u);
  EXPECT_FALSE(saved.defaultBackend);

  // A rule stored without targets opens with one new target.
  SNIRouteModel bare;
  EXPECT_EQ(sniDraftOf(&bare).backends.size(), 1u);

  const ImmutableList<SNIRouteModel> list{route};
  EXPECT_EQ(withSniRoute(list, 0, saved)[0].name, saved.name);
  EXPECT_EQ(withSniRoute(list, std::nullopt, saved).size(), 2u);
  EXPECT_EQ(withSniRoute(list, 7, saved).size(), 2u);
}

TEST_F(SniRules, CardTexts) {
  SNIRouteModel route;
  route.id = "sni_9";
  route.listenPort = 443;
  EXPECT_EQ(sniCardTitle(route), "sni_9  ·  TCP 443");  // no name: the id
  route.name = "Public";
  route.externalIp = "203.0.113.24";
  EXPECT_EQ(sniCardTitle(route), "Public  ·  TCP 443 @ 203.0.113.24");

  route.backends = ImmutableList<SNIBackendModel>{
      internal({"a.example", "b.example"}, "10.0.0.1", 443), openvpn()};
  EXPECT_EQ(sniCardSubtitle(route), "2 name targets");
  route.defaultBackend = share(openvpn());
  EXPECT_EQ(sniCardSubtitle(route), "2 name targets  ·  fallback: Local OpenVPN");
  EXPECT_EQ(sniBackendLines(route),
            (std::vector<std::string>{"• a.example, b.example  →  10.0.0.1:443",
                                      "•   →  Local OpenVPN"}));
}

TEST_F(SniRules, OpenVpnNote) {
  ConfigModel document;
  EXPECT_TRUE(openVpnNoteShown(document));  // no OpenVPN section
  OpenVPNConfigModel vpn;
  vpn.enabled = true;
  vpn.protocol = "udp";
  document = document.copyWith({.openvpn = share(vpn)});
  EXPECT_TRUE(openVpnNoteShown(document));
  vpn.protocol = "TCP";
  document = document.copyWith({.openvpn = share(vpn)});
  EXPECT_FALSE(openVpnNoteShown(document));
  vpn.enabled = false;
  document = document.copyWith({.openvpn = share(vpn)});
  EXPECT_TRUE(openVpnNoteShown(document));
}

}  // namespace
}  // namespace velmora
