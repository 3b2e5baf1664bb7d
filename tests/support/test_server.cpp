#include "tests/support/test_server.h"

#include <cstdio>
#include <stdexcept>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <nlohmann/json.hpp>

namespace velmora::testing {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("test certificate: " + what);
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string hex(const unsigned char* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kHex[data[i] >> 4]);
    out.push_back(kHex[data[i] & 0x0F]);
  }
  return out;
}

// Trust files stay until the process ends: the TLS backend rereads them at every
// handshake.
struct TrustFiles {
  std::vector<std::string> paths;
  ~TrustFiles() {
    for (const auto& path : paths)
      ::unlink(path.c_str());
  }
};
TrustFiles trustFiles;

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) fail("extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCertificate TestCertificate::generate(const std::string& commonName) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) fail("key");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  BIGNUM* serial = BN_new();
  BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
  BN_free(serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(cert, NID_ext_key_usage, "serverAuth");
  addExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  if (X509_sign(cert, key, EVP_sha256()) == 0) fail("signature");

  TestCertificate out;
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  out.certPem_ = bioText(bio);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  out.keyPem_ = bioText(bio);
  BIO_free(bio);

  unsigned char* der = nullptr;
  int derSize = i2d_X509(cert, &der);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  EVP_Digest(der, static_cast<std::size_t>(derSize), digest, &digestSize, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  out.sha256_ = hex(digest, digestSize);

  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

GTlsCertificate* TestCertificate::toGio() const {
  const std::string pem = certPem_ + keyPem_;
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
  if (cert == nullptr) {
    std::string why = error->message;
    g_error_free(error);
    fail(why);
  }
  return cert;
}

GTlsDatabase* TestCertificate::toTrustDatabase() const {
  gchar* path = nullptr;
  GError* error = nullptr;
  int fd = g_file_open_tmp("velmora-test-ca-XXXXXX.pem", &path, &error);
  if (fd < 0) {
    std::string why = error->message;
    g_error_free(error);
    fail(why);
  }
  if (::write(fd, certPem_.data(), certPem_.size()) != static_cast<ssize_t>(certPem_.size())) {
    fail("could not write the trust file");
  }
  ::close(fd);
  trustFiles.paths.emplace_back(path);
  GTlsDatabase* database = g_tls_file_database_new(path, &error);
  g_free(path);
  if (database == nullptr) {
    std::string why = error->message;
    g_error_free(error);
    fail(why);
  }
  return database;
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

TestResponse TestResponse::json(const nlohmann::json& body, int status) {
  TestResponse r;
  r.status = status;
  r.contentType = "application/json";
  r.body = body.dump();
  return r;
}

TestResponse TestResponse::text(std::string body, int status) {
  TestResponse r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = std::move(body);
  return r;
}

TestResponse TestResponse::empty(int status) {
  TestResponse r;
  r.status = status;
  return r;
}

TestResponse TestResponse::rawBytes(std::string bytes) {
  TestResponse r;
  r.mode = Mode::raw;
  r.raw = std::move(bytes);
  return r;
}

TestResponse TestResponse::rawThenSilence(std::string bytes) {
  TestResponse r = rawBytes(std::move(bytes));
  r.mode = Mode::rawThenSilence;
  return r;
}

TestResponse TestResponse::dropConnection() {
  TestResponse r;
  r.mode = Mode::drop;
  return r;
}

TestResponse TestResponse::hang() {
  TestResponse r;
  r.mode = Mode::noAnswer;
  return r;
}

TestServer::TestServer(TestCertificate certificate) : certificate_(std::move(certificate)) {
  start(0);
}

TestServer::~TestServer() {
  stop();
}

void TestServer::start(int port) {
  GTlsCertificate* cert = certificate_.toGio();
  server_ = soup_server_new("tls-certificate", cert, nullptr);
  g_object_unref(cert);
  soup_server_add_handler(server_, nullptr, &TestServer::onRequest, this, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server_, static_cast<guint>(port),
                                static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS |
                                                                     SOUP_SERVER_LISTEN_IPV4_ONLY),
                                &error)) {
    std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error("test server: " + why);
  }
  GSList* uris = soup_server_get_uris(server_);
  port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

void TestServer::stop() {
  if (server_ == nullptr) return;
  for (GIOStream* stream : silent_) {
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
  }
  silent_.clear();
  soup_server_disconnect(server_);
  g_object_unref(server_);
  server_ = nullptr;
}

void TestServer::replaceCertificate(TestCertificate certificate) {
  certificate_ = std::move(certificate);
  const int port = port_;
  stop();
  start(port);
}

std::string TestServer::baseUrl() const {
  return "https://" + addressKey();
}

std::string TestServer::addressKey() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void TestServer::on(const std::string& method, const std::string& path, TestResponse response) {
  on(method, path, [response](const RecordedRequest&) { return response; });
}

void TestServer::on(const std::string& method, const std::string& path, TestHandler handler) {
  handlers_[{method, path}] = std::move(handler);
}

void TestServer::onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                           void* self) {
  static_cast<TestServer*>(self)->handle(msg, path);
}

void TestServer::handle(SoupServerMessage* msg, const char* path) {
  RecordedRequest request;
  request.method = soup_server_message_get_method(msg);
  request.path = path;
  const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
  request.query = query != nullptr ? query : "";
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(msg),
      [](const char* name, const char* value, gpointer out) {
        static_cast<RecordedRequest*>(out)->headers.emplace_back(name, value);
      },
      &request);
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  request.body.assign(data != nullptr ? data : "", size);
  g_bytes_unref(body);
  requests_.push_back(request);

  TestResponse response = TestResponse::empty(404);
  auto it = handlers_.find({request.method, request.path});
  if (it != handlers_.end()) response = it->second(request);

  switch (response.mode) {
    case TestResponse::Mode::answer: {
      soup_server_message_set_status(msg, static_cast<guint>(response.status), nullptr);
      SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
      for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
      }
      soup_server_message_set_response(
          msg, response.contentType.empty() ? nullptr : response.contentType.c_str(),
          SOUP_MEMORY_COPY, response.body.data(), response.body.size());
      break;
    }
    case TestResponse::Mode::raw:
    case TestResponse::Mode::rawThenSilence:
    case TestResponse::Mode::drop: {
      GIOStream* stream = soup_server_message_steal_connection(msg);
      if (stream == nullptr) break;
      if (!response.raw.empty()) {
        g_output_stream_write_all(g_io_stream_get_output_stream(stream), response.raw.data(),
                                  response.raw.size(), nullptr, nullptr, nullptr);
      }
      if (response.mode == TestResponse::Mode::rawThenSilence) {
        g_output_stream_flush(g_io_stream_get_output_stream(stream), nullptr, nullptr);
        silent_.push_back(stream);
        break;
      }
      g_io_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
      break;
    }
    case TestResponse::Mode::noAnswer:
      soup_server_message_pause(msg);
      break;
  }
}

bool TestServer::writeOnSilentConnection(const std::string& bytes) {
  if (silent_.empty()) return false;
  GOutputStream* out = g_io_stream_get_output_stream(silent_.back());
  return g_output_stream_write_all(out, bytes.data(), bytes.size(), nullptr, nullptr, nullptr) &&
         g_output_stream_flush(out, nullptr, nullptr);
}

int refusedPort() {
  // Bound but never listening: the kernel refuses every connection to it. The socket
  // stays open for the life of the test process so that nobody else takes the port.
  static const int port = []() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      throw std::runtime_error("refusedPort: could not bind");
    }
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    return static_cast<int>(ntohs(addr.sin_port));
  }();
  return port;
}

}  // namespace velmora::testing
