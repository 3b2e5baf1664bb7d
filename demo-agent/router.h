#pragma once
// Method + path -> handler, with the access check every route declares.
//
//   router.add("GET", "/api/v1/system", Access::session, [this](const Request& r) {
//     return Response::json(status());
//   });
//
// Handlers answer synchronously, or (addAsync) later through the Reply they are given.
// A handler may throw HttpError for a refused request; any other exception answers 500.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "http.h"

namespace velmora::agent {

enum class Access {
  open,     // no token needed
  session,  // any valid token (admin or viewer)
  admin,    // a valid token of role "admin"; a viewer gets 403
};

using Handler = std::function<Response(const Request&)>;
using Reply = std::function<void(Response)>;
using AsyncHandler = std::function<void(const Request&, Reply)>;
// Runs `work` away from the event loop, then `done` on the loop; false, and nothing run,
// when too much work waits already. `work` must not touch the agent's state.
using Offload = std::function<bool(std::function<void()> work, std::function<void()> done)>;
// Resolves a bearer token to its caller; none when the token is not valid.
using Authenticator = std::function<std::optional<Caller>(const std::string& token)>;

class Router {
 public:
  explicit Router(Authenticator authenticate) : authenticate_(std::move(authenticate)) {}

  void add(const std::string& method, const std::string& path, Access access, Handler handler);
  void addAsync(const std::string& method, const std::string& path, Access access,
                AsyncHandler handler);
  // Serves a route with another handler from now on (tests stand in for an area).
  void replace(const std::string& method, const std::string& path, Access access, Handler handler);

  // Answers the request through `reply`, exactly once.
  void dispatch(Request request, Reply reply) const;
  bool has(const std::string& method, const std::string& path) const;

 private:
  struct Route {
    Access access;
    AsyncHandler handler;
  };
  Authenticator authenticate_;
  std::map<std::pair<std::string, std::string>, Route> routes_;  // (path, method)
};

}  // namespace velmora::agent
