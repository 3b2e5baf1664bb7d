#pragma once
// An in-process HTTPS server for tests, on an ephemeral loopback port.
//
//   TestServer server;                                   // fresh self-signed certificate
//   server.on("GET", "/api/v1/system", TestResponse::json({{"hostname", "fw"}}));
//   api.setBaseUrl(server.baseUrl());
//   api.trustedFingerprints[server.addressKey()] = server.certificate().sha256();
//   auto status = blockOn(api.getSystemStatus());
//   EXPECT_EQ(server.requests().at(0).header("Authorization"), std::nullopt);
//
// The server runs on the default GLib main context, so it answers while a test runs the
// loop (blockOn, runUntil in run_loop.h). Certificates are made at test time; no key is
// ever kept in the tree.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _GHashTable GHashTable;
typedef struct _GIOStream GIOStream;
typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _GTlsDatabase GTlsDatabase;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace velmora::testing {

// A self-signed certificate with its private key, made with OpenSSL at test time.
// Valid for the names "localhost" and 127.0.0.1.
class TestCertificate {
 public:
  static TestCertificate generate(const std::string& commonName = "velmora-test-agent");

  const std::string& certPem() const { return certPem_; }
  const std::string& keyPem() const { return keyPem_; }
  // SHA-256 of the DER encoding, 64 lowercase hexadecimal digits.
  const std::string& sha256() const { return sha256_; }
  // The certificate with its key, for a TLS server (new reference).
  GTlsCertificate* toGio() const;
  // A trust store that holds only this certificate, standing in for the system's store
  // (new reference).
  GTlsDatabase* toTrustDatabase() const;

 private:
  std::string certPem_;
  std::string keyPem_;
  std::string sha256_;
};

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;  // as sent, still percent-encoded; "" when there was none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of a header (names compared without regard to case), or none.
  std::optional<std::string> header(const std::string& name) const;
};

// What the server does with a request.
struct TestResponse {
  enum class Mode {
    answer,          // status, headers and body as given
    raw,             // writes `raw` on the connection as it stands, then closes it
    drop,            // closes the connection without answering
    noAnswer,        // never answers (the request stays open until the client gives up)
    rawThenSilence,  // writes `raw` on the connection, then keeps it open and silent
  };
  Mode mode = Mode::answer;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;  // none when empty
  std::string body;
  std::string raw;

  static TestResponse json(const nlohmann::json& body, int status = 200);
  static TestResponse text(std::string body, int status = 200);
  static TestResponse empty(int status);
  static TestResponse rawBytes(std::string bytes);
  // The start of an answer (status line, headers, part of a body) and then nothing more.
  static TestResponse rawThenSilence(std::string bytes);
  static TestResponse dropConnection();
  static TestResponse hang();
};

using TestHandler = std::function<TestResponse(const RecordedRequest&)>;

class TestServer {
 public:
  explicit TestServer(TestCertificate certificate = TestCertificate::generate());
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string baseUrl() const;
  // "127.0.0.1:<port>", the key of this address in a pin map.
  std::string addressKey() const;
  const TestCertificate& certificate() const { return certificate_; }

  // Answers every `method` request for exactly `path` (the query is not part of it).
  void on(const std::string& method, const std::string& path, TestResponse response);
  void on(const std::string& method, const std::string& path, TestHandler handler);
  // Requests without a handler get 404 with an empty body.

  // Every request received so far, oldest first.
  const std::vector<RecordedRequest>& requests() const { return requests_; }
  void clearRequests() { requests_.clear(); }

  // Closes every connection and listens again on the same port with another certificate:
  // the agent's certificate changed.
  void replaceCertificate(TestCertificate certificate);
  // Writes `bytes` on the connection that a rawThenSilence answer left open last (a slow
  // link delivering the next piece of an answer). False when there is none.
  bool writeOnSilentConnection(const std::string& bytes);

 private:
  static void onRequest(SoupServer* server, SoupServerMessage* msg, const char* path,
                        GHashTable* query, void* self);
  void handle(SoupServerMessage* msg, const char* path);
  void start(int port);
  void stop();

  TestCertificate certificate_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::pair<std::string, std::string>, TestHandler> handlers_;
  std::vector<RecordedRequest> requests_;
  std::vector<GIOStream*> silent_;  // connections kept open without a word
};

// A loopback TCP port on which nothing listens: connecting to it is refused.
int refusedPort();

}  // namespace velmora::testing
