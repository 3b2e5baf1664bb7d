#pragma once
// One API request and its answer, independent of the HTTP server that carries them, so
// that handlers can be called directly (tests) or through the HTTPS server.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::agent {

using Json = nlohmann::json;

// The deepest nesting of arrays and objects the agent reads (request bodies, backups,
// state files): one rule for all. Its documents stay below ten levels; copying or writing
// a value recurses once per level, so a body nested thousands deep would exhaust the
// stack. What the agent stores must read back under the same rule: a value from outside
// that it keeps inside others may nest only as deep as leaves room for them.
inline constexpr int kMaxJsonDepth = 64;

// `text` as JSON; none when it is not JSON, nests deeper than kMaxJsonDepth (refused
// while parsing, before a tree that deep exists) or has an object naming a member twice.
// `problem`, when given, gets a short text of what is wrong.
std::optional<Json> parseJson(std::string_view text, std::string* problem = nullptr);
// How deep arrays and objects nest in `value` (a number or text: 0).
int jsonDepth(const Json& value);

// The user behind a request's bearer token, filled in by the router.
struct Caller {
  std::string userId;
  std::string username;
  std::string role;
  std::string tokenHash;  // SHA-256 of the token, hex; never the token itself
};

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::optional<Caller> caller;
  // The peer's IP address as the server saw it; "" for a request made inside the process.
  std::string remoteAddress;

  // The bearer token of the "Authorization" header, or "".
  std::string bearerToken() const;
  // A request from this machine: a loopback peer, or one made inside the process.
  bool fromLoopback() const;
  // The body as a JSON object; none when it is not one (parseJson).
  std::optional<Json> jsonObject(std::string* problem = nullptr) const;
};

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::map<std::string, std::string> headers;
  // Close the connection without answering (fault injection); the rest is then unused.
  bool drop = false;

  static Response json(const Json& value, int status = 200);
  // A short plain text, shown by the client as it stands.
  static Response text(int status, std::string message);
};

// Thrown by handlers for a refused request; the router turns it into a text answer.
struct HttpError {
  int status;
  std::string message;
};

// Members of a JSON request body, each refusing a wrong type with 400.
std::string requireText(const Json& body, const char* key);
std::string optionalText(const Json& body, const char* key, std::string fallback = "");
bool optionalFlag(const Json& body, const char* key, bool fallback);
// The body as a JSON object, or HttpError 400 saying what is wrong with it.
Json requireBody(const Request& request);

}  // namespace velmora::agent
