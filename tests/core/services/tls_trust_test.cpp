// Certificate pinning over real TLS: the client's hook, the probe and the check that
// runs before a login.
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/core/services/api_service.h"
#include "app/core/services/preferences.h"
#include "app/core/services/tls_trust_io.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"

namespace velmora {
namespace {

using testing::blockOn;
using testing::TestCertificate;
using testing::TestResponse;
using testing::TestServer;

struct DrainAtEnd {
  ~DrainAtEnd() { testing::drainMainContext(); }
};

class TlsTrustTest : public ::testing::Test {
 protected:
  TlsTrustTest() {
    server.on("GET", "/api/v1/system", TestResponse::json({{"hostname", "fw"}}));
    api.setBaseUrl(server.baseUrl());
  }
  bool reachable() { return blockOn(api.getSystemStatus()).has_value(); }
  std::optional<std::string> storedPin() {
    return preferences.getString("tls_trust_" + server.addressKey());
  }

  DrainAtEnd drain;
  TestServer server;
  MemoryPreferences preferences;
  ApiService api{preferences};
};

// --- The pinning hook of the agent's client ---------------------------------------------

TEST_F(TlsTrustTest, TheHookAcceptsAnUnknownCertificateOnlyWhenItsFingerprintIsPinned) {
  const std::string other = TestCertificate::generate().sha256();
  const std::string otherPort = "127.0.0.1:" + std::to_string(server.port() + 1);
  struct Case {
    const char* name;
    PinMap pins;
    bool accepted;
  } cases[] = {
      {"no pin", {}, false},
      {"another certificate pinned", {{server.addressKey(), other}}, false},
      {"pinned for another port", {{otherPort, server.certificate().sha256()}}, false},
      {"pinned under another name of the host",
       {{"localhost:" + std::to_string(server.port()), server.certificate().sha256()}},
       false},
      {"pinned in capitals",
       {{server.addressKey(),
         [&] {
           std::string upper = server.certificate().sha256();
           for (char& ch : upper)
             ch = static_cast<char>(std::toupper(ch));
           return upper;
         }()}},
       false},
      {"pinned", {{server.addressKey(), server.certificate().sha256()}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferences preferences;
    ApiService fresh(preferences);  // a new connection pool: a new handshake
    fresh.setBaseUrl(server.baseUrl());
    fresh.trustedFingerprints = c.pins;
    EXPECT_EQ(blockOn(fresh.getSystemStatus()).has_value(), c.accepted);
  }
}

TEST_F(TlsTrustTest, APinAddedLaterAppliesToTheNextHandshake) {
  EXPECT_FALSE(reachable());
  api.trustFingerprint(server.certificate().sha256());
  EXPECT_EQ(api.trustedFingerprints.at(server.addressKey()), server.certificate().sha256());
  EXPECT_EQ(storedPin(), server.certificate().sha256());
  EXPECT_TRUE(reachable());
}

TEST_F(TlsTrustTest, AChangedCertificateIsRefused) {
  api.trustFingerprint(server.certificate().sha256());
  ASSERT_TRUE(reachable());
  server.replaceCertificate(TestCertificate::generate());  // drops every connection
  EXPECT_FALSE(reachable());
  std::optional<std::string> error = blockOn(api.applyConfig());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("Fel: ", 0), 0u);
}

TEST_F(TlsTrustTest, TrustNeedsAnHttpsAddress) {
  api.setBaseUrl("");  // "https:/": no host
  api.trustFingerprint(server.certificate().sha256());
  EXPECT_TRUE(api.trustedFingerprints.empty());
  EXPECT_TRUE(preferences.values.empty());
}

// --- The check before a login -------------------------------------------------------

TEST_F(TlsTrustTest, CheckSkipsAnAddressWithoutHost) {
  api.setBaseUrl("");
  TlsCheckResult result = blockOn(api.checkServerCertificate());
  EXPECT_EQ(result.status, TlsTrustStatus::skipped);
  EXPECT_EQ(result.fingerprint, std::nullopt);
  EXPECT_EQ(result.error, std::nullopt);
}

TEST_F(TlsTrustTest, CheckReportsAProbeThatCouldNotConnect) {
  api.setBaseUrl("127.0.0.1:" + std::to_string(testing::refusedPort()));
  TlsCheckResult result = blockOn(api.checkServerCertificate());
  EXPECT_EQ(result.status, TlsTrustStatus::probeFailed);
  EXPECT_EQ(result.fingerprint, std::nullopt);
  ASSERT_TRUE(result.error);
  EXPECT_FALSE(result.error->empty());
  EXPECT_NE(*result.error, "Okänt fel");  // the connection's own error text
}

TEST_F(TlsTrustTest, CheckComparesThePresentedCertificateWithTheStoredPin) {
  const std::string presented = server.certificate().sha256();
  const std::string old = TestCertificate::generate().sha256();
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    TlsTrustStatus status;
    std::optional<std::string> expected;
    bool pinnedInMemory;
  } cases[] = {
      {"no pin stored", std::nullopt, TlsTrustStatus::newUnknown, std::nullopt, false},
      {"the same pin stored", presented, TlsTrustStatus::trustedMatch, std::nullopt, true},
      {"another pin stored", old, TlsTrustStatus::mismatch, old, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferences preferences;
    ApiService api(preferences);  // a new connection pool: a new handshake
    api.setBaseUrl(server.baseUrl());
    const std::string key = "tls_trust_" + server.addressKey();
    if (c.stored) preferences.values[key] = *c.stored;
    TlsCheckResult result = blockOn(api.checkServerCertificate());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.fingerprint, presented);
    EXPECT_EQ(result.fingerprint->size(), 64u);
    EXPECT_EQ(result.expected, c.expected);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(api.trustedFingerprints.count(server.addressKey()), c.pinnedInMemory ? 1u : 0u);
    EXPECT_EQ(preferences.getString(key), c.stored);  // the check itself stores nothing
    // The login goes on exactly after a match (the dialogs decide the other cases).
    EXPECT_EQ(blockOn(api.getSystemStatus()).has_value(), c.pinnedInMemory);
  }
}

TEST_F(TlsTrustTest, TrustingAChangedCertificateReplacesThePin) {
  preferences.values["tls_trust_" + server.addressKey()] = TestCertificate::generate().sha256();
  TlsCheckResult result = blockOn(api.checkServerCertificate());
  ASSERT_EQ(result.status, TlsTrustStatus::mismatch);
  api.trustFingerprint(*result.fingerprint);  // "Connect anyway"
  EXPECT_EQ(storedPin(), server.certificate().sha256());
  EXPECT_TRUE(reachable());
  EXPECT_EQ(blockOn(api.checkServerCertificate()).status, TlsTrustStatus::trustedMatch);
}

// A certificate that the system trusts needs no pin and no dialog.
TEST_F(TlsTrustTest, ASystemTrustedCertificateIsATrustedMatchWithoutAPin) {
  GTlsDatabase* systemStore = server.certificate().toTrustDatabase();
  api.useTrustDatabase(systemStore);
  g_object_unref(systemStore);
  for (std::optional<std::string> stored :
       {std::optional<std::string>(), std::optional(TestCertificate::generate().sha256())}) {
    preferences.values.clear();
    if (stored) preferences.values["tls_trust_" + server.addressKey()] = *stored;
    TlsCheckResult result = blockOn(api.checkServerCertificate());
    EXPECT_EQ(result.status, TlsTrustStatus::trustedMatch);
    EXPECT_EQ(result.fingerprint, server.certificate().sha256());
    EXPECT_EQ(result.expected, std::nullopt);
    EXPECT_TRUE(api.trustedFingerprints.empty());
    EXPECT_EQ(storedPin(), stored);
    EXPECT_TRUE(reachable());  // the client's handshake accepts it without a pin
  }
}

TEST(CertificateProbe, ReadsTheCertificateTheSystemRejects) {
  DrainAtEnd drain;
  TestServer server;
  CertificateProbe probe = blockOn(probeCertificateSha256("127.0.0.1", server.port()));
  EXPECT_EQ(probe.fingerprint, server.certificate().sha256());
  EXPECT_EQ(probe.error, std::nullopt);
  EXPECT_FALSE(probe.systemTrusted);
}

// A peer that closes the connection before presenting any certificate.
TEST(CertificateProbe, APeerWithoutCertificateGivesTheFixedText) {
  DrainAtEnd drain;
  GSocketService* service = g_socket_service_new();
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  ASSERT_TRUE(g_socket_listener_add_address(G_SOCKET_LISTENER(service), address,
                                            G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                            &bound, &error));
  const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_signal_connect(service, "incoming",
                   G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                                  gpointer) -> gboolean {
                     g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
                     return TRUE;
                   }),
                   nullptr);
  g_socket_service_start(service);

  CertificateProbe probe = blockOn(probeCertificateSha256("127.0.0.1", port));
  EXPECT_EQ(probe.fingerprint, std::nullopt);
  EXPECT_EQ(probe.error,
            "Anslutningen avbröts innan certifikatet kunde läsas "
            "(ingen ytterligare information tillgänglig).");

  g_socket_service_stop(service);
  g_socket_listener_close(G_SOCKET_LISTENER(service));
  g_object_unref(bound);
  g_object_unref(address);
  g_object_unref(loopback);
  g_object_unref(service);
}

TEST(AddressKey, IsTheHostAndPortOfTheBaseAddress) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://192.168.1.1:8443", "192.168.1.1:8443"},
      {"https://fw.example", "fw.example:443"},
      {"https://fw.example:443", "fw.example:443"},
      {"https:/", std::nullopt},
      {"https://[::1:8443", std::nullopt},
  };
  for (const auto& [url, key] : cases)
    EXPECT_EQ(addressKeyForUrl(url), key) << url;
}

}  // namespace
}  // namespace velmora
