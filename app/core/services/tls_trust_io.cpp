#include "app/core/services/tls_trust_io.h"

#include <memory>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "app/core/services/preferences.h"

namespace velmora {
namespace {

constexpr const char* kTrustKeyPrefix = "tls_trust_";
constexpr const char* kNoCertificateRead =
    "Anslutningen avbröts innan certifikatet kunde läsas "
    "(ingen ytterligare information tillgänglig).";
constexpr const char* kUnknownError = "Okänt fel";

using CancellablePtr = std::shared_ptr<GCancellable>;

CancellablePtr newCancellable() {
  return CancellablePtr(g_cancellable_new(), g_object_unref);
}

// One probe in flight; deleted when it has answered.
struct Probe {
  Resolver<CertificateProbe> resolve;
  CancellablePtr cancellable;
  GSocketConnectable* address = nullptr;
  GTlsDatabase* database = nullptr;
  GSocketClient* client = nullptr;
  GSocketConnection* connection = nullptr;
  GIOStream* tls = nullptr;
  GTlsCertificate* recorded = nullptr;

  ~Probe() {
    if (tls != nullptr) {
      g_signal_handlers_disconnect_by_data(tls, this);
      g_io_stream_close_async(tls, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
      g_object_unref(tls);
    }
    if (connection != nullptr) g_object_unref(connection);
    if (client != nullptr) g_object_unref(client);
    if (address != nullptr) g_object_unref(address);
    if (database != nullptr) g_object_unref(database);
    if (recorded != nullptr) g_object_unref(recorded);
  }

  void finish(CertificateProbe result) {
    resolve(std::move(result));
    delete this;
  }
  void fail(GError* error) {
    CertificateProbe result;
    result.error = error != nullptr ? error->message : kUnknownError;
    if (error != nullptr) g_error_free(error);
    finish(std::move(result));
  }
};

gboolean recordAndRefuse(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags,
                         gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (probe->recorded == nullptr) probe->recorded = G_TLS_CERTIFICATE(g_object_ref(certificate));
  return FALSE;
}

void onHandshake(GObject* source, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GError* error = nullptr;
  const bool completed =
      g_tls_connection_handshake_finish(G_TLS_CONNECTION(source), result, &error);
  CertificateProbe answer;
  if (completed) {
    // The system trusts the certificate: the hook was never asked.
    answer.fingerprint =
        certificateSha256(g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(source)));
    answer.systemTrusted = true;
  } else if (probe->recorded != nullptr) {
    answer.fingerprint = certificateSha256(probe->recorded);  // the expected refusal
  } else {
    answer.error = kNoCertificateRead;
  }
  if (answer.fingerprint && answer.fingerprint->empty()) {
    answer.fingerprint.reset();
    answer.error = kNoCertificateRead;
  }
  if (error != nullptr) g_error_free(error);
  probe->finish(std::move(answer));
}

void onConnected(GObject* source, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GError* error = nullptr;
  probe->connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &error);
  if (probe->connection == nullptr) {
    probe->fail(error);
    return;
  }
  probe->tls = g_tls_client_connection_new(G_IO_STREAM(probe->connection), probe->address, &error);
  if (probe->tls == nullptr) {
    probe->fail(error);
    return;
  }
  if (probe->database != nullptr) {
    g_tls_connection_set_database(G_TLS_CONNECTION(probe->tls), probe->database);
  }
  g_signal_connect(probe->tls, "accept-certificate", G_CALLBACK(recordAndRefuse), probe);
  g_tls_connection_handshake_async(G_TLS_CONNECTION(probe->tls), G_PRIORITY_DEFAULT,
                                   probe->cancellable.get(), onHandshake, probe);
}

}  // namespace

std::optional<std::string> addressKeyForUrl(const std::string& baseUrl) {
  GUri* uri = parseHttpUri(baseUrl);
  if (uri == nullptr) return std::nullopt;
  std::string key = addressKeyOf(uri);
  g_uri_unref(uri);
  if (key.empty() || key[0] == ':') return std::nullopt;
  return key;
}

std::string trustPreferenceKey(const std::string& addressKey) {
  return kTrustKeyPrefix + addressKey;
}

std::optional<std::string> getTrustedFingerprint(const Preferences& preferences,
                                                 const std::string& addressKey) {
  return preferences.getString(trustPreferenceKey(addressKey));
}

bool setTrustedFingerprint(Preferences& preferences, const std::string& addressKey,
                           const std::string& fingerprint) {
  return preferences.setString(trustPreferenceKey(addressKey), fingerprint);
}

Task<CertificateProbe> probeCertificateSha256(std::string host, int port,
                                              GTlsDatabase* trustDatabase) {
  // A named awaiter: GCC 12 destroys non-trivial temporaries of a co_await twice.
  CallbackAwaiter<CertificateProbe> probed = awaitCallback<CertificateProbe>(
      [&host, port, trustDatabase](Resolver<CertificateProbe> resolve) {
        auto* probe = new Probe{resolve, newCancellable()};
        resolve.onCancel(
            [cancellable = probe->cancellable]() { g_cancellable_cancel(cancellable.get()); });
        probe->address = g_network_address_new(host.c_str(), static_cast<guint16>(port));
        if (trustDatabase != nullptr) probe->database = G_TLS_DATABASE(g_object_ref(trustDatabase));
        probe->client = g_socket_client_new();
        g_socket_client_connect_async(probe->client, probe->address, probe->cancellable.get(),
                                      onConnected, probe);
      });
  co_return co_await probed;
}

Task<TlsCheckResult> checkCertificate(std::string baseUrl, PinMap& pins,
                                      const Preferences& preferences, GTlsDatabase* trustDatabase) {
  TlsCheckResult result;
  if (baseUrl.rfind("https://", 0) != 0) co_return result;  // skipped

  GError* error = nullptr;
  GUri* uri = parseHttpUri(baseUrl, &error);
  if (uri == nullptr || g_uri_get_host(uri) == nullptr || *g_uri_get_host(uri) == '\0') {
    result.status = TlsTrustStatus::probeFailed;
    result.error = error != nullptr ? error->message : kUnknownError;
    if (error != nullptr) g_error_free(error);
    if (uri != nullptr) g_uri_unref(uri);
    co_return result;
  }
  const std::string host = g_uri_get_host(uri);
  const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 443;
  const std::string key = addressKeyOf(uri);
  g_uri_unref(uri);

  CertificateProbe probe = co_await probeCertificateSha256(host, port, trustDatabase);
  if (!probe.fingerprint) {
    result.status = TlsTrustStatus::probeFailed;
    result.error = probe.error.value_or(kUnknownError);
    co_return result;
  }
  result.fingerprint = probe.fingerprint;
  if (probe.systemTrusted) {
    result.status = TlsTrustStatus::trustedMatch;
    co_return result;
  }
  std::optional<std::string> stored = getTrustedFingerprint(preferences, key);
  if (!stored) {
    result.status = TlsTrustStatus::newUnknown;
  } else if (*stored == *probe.fingerprint) {
    pins[key] = *stored;
    result.status = TlsTrustStatus::trustedMatch;
  } else {
    result.status = TlsTrustStatus::mismatch;
    result.expected = stored;
  }
  co_return result;
}

}  // namespace velmora
