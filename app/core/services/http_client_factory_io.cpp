#include "app/core/services/http_client_factory_io.h"

#include <gio/gio.h>
#include <stdexcept>

#include "app/core/services/soup_library.h"

namespace velmora {

struct PinHook {
  const PinMap* pins;  // null once the client is gone
};

namespace {

gboolean onAcceptCertificate(SoupMessage* msg, GTlsCertificate* certificate, GTlsCertificateFlags,
                             gpointer data) {
  const auto* hook = static_cast<const PinHook*>(data);
  if (hook->pins == nullptr) return FALSE;
  GUri* address = soupLibrary()->soup_message_get_uri(msg);
  return pinAccepts(*hook->pins, addressKeyOf(address), certificate) ? TRUE : FALSE;
}

void onRequestQueued(SoupSession*, SoupMessage* msg, gpointer hook) {
  g_signal_connect(msg, "accept-certificate", G_CALLBACK(onAcceptCertificate), hook);
}

}  // namespace

std::string certificateSha256(GTlsCertificate* certificate) {
  if (certificate == nullptr) return "";
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (der == nullptr) return "";
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len);
  std::string out = digest;  // lowercase hexadecimal
  g_free(digest);
  g_byte_array_unref(der);
  return out;
}

GUri* parseHttpUri(const std::string& url, GError** error) {
  return g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), error);
}

bool isHttpsAddress(const std::string& url) {
  GUri* uri = parseHttpUri(url);
  if (uri == nullptr) return false;
  const char* host = g_uri_get_host(uri);
  const bool ok =
      host != nullptr && *host != '\0' && g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0;
  g_uri_unref(uri);
  return ok;
}

std::string addressKeyOf(GUri* uri) {
  if (uri == nullptr || g_uri_get_host(uri) == nullptr) return "";
  int port = g_uri_get_port(uri);
  if (port <= 0) port = 443;
  return std::string(g_uri_get_host(uri)) + ":" + std::to_string(port);
}

bool pinAccepts(const PinMap& pins, const std::string& addressKey, GTlsCertificate* certificate) {
  auto it = pins.find(addressKey);
  if (it == pins.end()) return false;
  const std::string fingerprint = certificateSha256(certificate);
  return !fingerprint.empty() && it->second == fingerprint;
}

HttpClient::HttpClient(const PinMap& pins, GTlsDatabase* trustDatabase) {
  std::string unavailable;
  const SoupLibrary* soup = soupLibrary(&unavailable);
  if (soup == nullptr) throw std::runtime_error(unavailable);
  // Up to eight parallel connections to the agent, so that periodic reads are not held
  // up behind long diagnostics commands (libsoup's own default is two).
  session_ = soup->soup_session_new_with_options("max-conns-per-host", 8, nullptr);
  if (trustDatabase != nullptr) soup->soup_session_set_tls_database(session_, trustDatabase);
  hook_ = new PinHook{&pins};
  g_object_set_data_full(G_OBJECT(session_), "velmora-pin-hook", hook_,
                         [](gpointer p) { delete static_cast<PinHook*>(p); });
  g_signal_connect(session_, "request-queued", G_CALLBACK(onRequestQueued), hook_);
}

HttpClient::~HttpClient() {
  hook_->pins = nullptr;
  soupLibrary()->soup_session_abort(session_);
  g_object_unref(session_);
}

std::unique_ptr<HttpClient> createHttpClient(const PinMap& pins, GTlsDatabase* trustDatabase) {
  return std::make_unique<HttpClient>(pins, trustDatabase);
}

}  // namespace velmora
