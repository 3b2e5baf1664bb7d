#include "router.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace velmora::agent {

namespace {
// The library's tree builder, refusing (and so ending the parse at) the first array or
// object nested deeper than the limit, and the first member an object names twice (which
// the library would otherwise take as "the last one wins").
class StrictBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit StrictBuilder(Json& result) : Base(result, false) {}

  bool start_object(std::size_t elements) {
    if (!enter()) return false;
    names_.emplace_back();
    return Base::start_object(elements);
  }
  bool key(Json::string_t& name) {
    if (!names_.back().insert(name).second) {
      problem_ = "the member \"" + name + "\" is given twice";
      return false;
    }
    return Base::key(name);
  }
  bool end_object() {
    --depth_;
    names_.pop_back();
    return Base::end_object();
  }
  bool start_array(std::size_t elements) { return enter() && Base::start_array(elements); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    if (problem_.empty()) problem_ = "not JSON";
    return Base::parse_error(position, token, error);
  }

  const std::string& problem() const { return problem_; }

 private:
  bool enter() {
    if (++depth_ <= kMaxJsonDepth) return true;
    problem_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }

  int depth_ = 0;
  std::vector<std::set<std::string>> names_;  // of each object open
  std::string problem_;
};
}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* problem) {
  Json result;
  StrictBuilder builder(result);
  const bool parsed = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed || builder.is_errored()) {
    if (problem) *problem = builder.problem().empty() ? "not JSON" : builder.problem();
    return std::nullopt;
  }
  return std::optional<Json>(std::move(result));
}

int jsonDepth(const Json& value) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const auto& item : value)
    deepest = std::max(deepest, jsonDepth(item));
  return deepest + 1;
}

std::string Request::bearerToken() const {
  auto it = headers.find("authorization");
  if (it == headers.end()) return "";
  const std::string& value = it->second;
  static const std::string prefix = "Bearer ";
  if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0) return "";
  return value.substr(prefix.size());
}

bool Request::fromLoopback() const {
  const std::string& a = remoteAddress;
  return a.empty() || a == "::1" || a.rfind("127.", 0) == 0 || a.rfind("::ffff:127.", 0) == 0;
}

std::optional<Json> Request::jsonObject(std::string* problem) const {
  std::optional<Json> value = parseJson(body, problem);
  if (value && !value->is_object()) {
    if (problem) *problem = "not a JSON object";
    return std::nullopt;
  }
  return value;
}

Response Response::json(const Json& value, int status) {
  Response r;
  r.status = status;
  r.body = value.dump();
  return r;
}

Response Response::text(int status, std::string message) {
  Response r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = std::move(message);
  return r;
}

Json requireBody(const Request& request) {
  std::string problem;
  std::optional<Json> body = request.jsonObject(&problem);
  if (!body) throw HttpError{400, "The request body must be a JSON object: " + problem + "."};
  return std::move(*body);
}

std::string requireText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) {
    throw HttpError{400, std::string("The member \"") + key + "\" must be a text."};
  }
  return it->get<std::string>();
}

std::string optionalText(const Json& body, const char* key, std::string fallback) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return fallback;
  if (!it->is_string()) {
    throw HttpError{400, std::string("The member \"") + key + "\" must be a text."};
  }
  return it->get<std::string>();
}

bool optionalFlag(const Json& body, const char* key, bool fallback) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) {
    throw HttpError{400, std::string("The member \"") + key + "\" must be true or false."};
  }
  return it->get<bool>();
}

void Router::add(const std::string& method, const std::string& path, Access access,
                 Handler handler) {
  addAsync(method, path, access,
           [handler = std::move(handler)](const Request& r, Reply reply) { reply(handler(r)); });
}

void Router::replace(const std::string& method, const std::string& path, Access access,
                     Handler handler) {
  routes_.erase(std::pair(path, method));
  add(method, path, access, std::move(handler));
}

void Router::addAsync(const std::string& method, const std::string& path, Access access,
                      AsyncHandler handler) {
  if (!routes_.emplace(std::pair(path, method), Route{access, std::move(handler)}).second) {
    throw std::logic_error("route registered twice: " + method + " " + path);
  }
}

bool Router::has(const std::string& method, const std::string& path) const {
  return routes_.count(std::pair(path, method)) != 0;
}

void Router::dispatch(Request request, Reply reply) const {
  auto it = routes_.find(std::pair(request.path, request.method));
  if (it == routes_.end()) {
    auto any = routes_.lower_bound(std::pair(request.path, std::string()));
    bool pathKnown = any != routes_.end() && any->first.first == request.path;
    reply(pathKnown ? Response::text(405, "Method not allowed.")
                    : Response::text(404, "Not found."));
    return;
  }
  const Route& route = it->second;
  if (route.access != Access::open) {
    std::string token = request.bearerToken();
    auto caller = token.empty() ? std::nullopt : authenticate_(token);
    if (!caller) {
      reply(Response::text(401, "Not logged in, or the session has expired."));
      return;
    }
    if (route.access == Access::admin && caller->role != "admin") {
      reply(Response::text(403, "This needs an administrator."));
      return;
    }
    request.caller = std::move(caller);
  }
  // An asynchronous handler may fail after it has replied; answer only once.
  auto replied = std::make_shared<bool>(false);
  Reply once = [reply, replied](Response r) {
    if (*replied) return;
    *replied = true;
    reply(std::move(r));
  };
  try {
    route.handler(request, once);
  } catch (const HttpError& e) {
    once(Response::text(e.status, e.message));
  } catch (const std::exception& e) {
    once(Response::text(500, std::string("Internal error: ") + e.what()));
  }
}

}  // namespace velmora::agent
