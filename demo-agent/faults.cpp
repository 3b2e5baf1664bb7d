#include "faults.h"

#include <memory>

namespace velmora::agent {

namespace {
Json swapped(const Json& value) {
  if (value.is_object()) return Json::array({value});
  if (value.is_array()) return Json{{"items", value}};
  return Json::array({value});
}

Json retyped(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [k, v] : value.items())
      out[k] = retyped(v);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& v : value)
      out.push_back(retyped(v));
    return out;
  }
  if (value.is_number()) return value.dump();
  if (value.is_string()) return 1;
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return value;
}
}  // namespace

Json misshape(const Json& value, const std::string& mode) {
  return mode == "types" ? retyped(value) : swapped(value);
}

Fault Fault::fromJson(const Json& spec) {
  if (!spec.is_object()) throw HttpError{400, "A fault is a JSON object."};
  Fault f;
  f.path = requireText(spec, "path");
  if (f.path.empty() || f.path[0] != '/') throw HttpError{400, "\"path\" must begin with \"/\"."};
  f.method = optionalText(spec, "method");
  for (auto& c : f.method)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto integer = [&](const char* key, long long low, long long high, long long fallback) {
    auto it = spec.find(key);
    if (it == spec.end() || it->is_null()) return fallback;
    if (!it->is_number_integer() || it->get<long long>() < low || it->get<long long>() > high) {
      throw HttpError{400, std::string("\"") + key + "\" must be an integer from " +
                               std::to_string(low) + " to " + std::to_string(high) + "."};
    }
    return it->get<long long>();
  };
  f.status = static_cast<int>(integer("status", 100, 599, 0));
  if (spec.contains("body") && !spec["body"].is_null()) f.body = requireText(spec, "body");
  f.shape = optionalText(spec, "shape");
  if (!f.shape.empty() && f.shape != "wrong" && f.shape != "types") {
    throw HttpError{400, "\"shape\" is \"wrong\" or \"types\"."};
  }
  f.delayMs = integer("delay_ms", 0, 600000, 0);
  f.drop = optionalFlag(spec, "drop", false);
  f.count = integer("count", 1, 1000000, -1);
  if (f.status == 0 && !f.body && f.shape.empty() && f.delayMs == 0 && !f.drop) {
    throw HttpError{400, "The fault does nothing: give status, body, shape, delay_ms or drop."};
  }
  return f;
}

Json Fault::toJson() const {
  Json j = {{"path", path}, {"method", method}, {"drop", drop}, {"delay_ms", delayMs}};
  if (status) j["status"] = status;
  if (body) j["body"] = *body;
  if (!shape.empty()) j["shape"] = shape;
  j["count"] = count < 0 ? Json() : Json(count);
  return j;
}

bool Fault::matches(const std::string& requestMethod, const std::string& requestPath) const {
  if (!method.empty() && method != requestMethod) return false;
  if (!path.empty() && path.back() == '*') {
    return requestPath.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
  }
  return path == requestPath;
}

FaultInjector::~FaultInjector() {
  for (auto id : timers_)
    clock_.cancel(id);
}

Json FaultInjector::list() const {
  Json out = Json::array();
  for (const auto& f : faults_)
    out.push_back(f.toJson());
  return {{"faults", out}};
}

void FaultInjector::administer(const Request& request, const Reply& reply) {
  if (!request.fromLoopback()) {
    reply(Response::text(404, "Not found."));
    return;
  }
  try {
    if (request.method == "GET") {
      reply(Response::json(list()));
    } else if (request.method == "POST") {
      add(Fault::fromJson(requireBody(request)));
      reply(Response::json(list()));
    } else if (request.method == "DELETE") {
      clear();
      reply(Response::json(list()));
    } else {
      reply(Response::text(405, "Method not allowed."));
    }
  } catch (const HttpError& e) {
    reply(Response::text(e.status, e.message));
  }
}

bool FaultInjector::intercept(Request& request, Reply& reply, const Continue& next) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->matches(request.method, request.path)) continue;
    Fault fault = *it;
    if (it->count > 0 && --it->count == 0) faults_.erase(it);
    if (fault.delayMs > 0) {
      auto id = std::make_shared<Clock::TimerId>(0);
      *id = clock_.startOnce(Millis(fault.delayMs),
                             [this, id, fault, request, reply, next]() mutable {
                               timers_.erase(*id);
                               fault.delayMs = 0;
                               apply(fault, std::move(request), std::move(reply), next);
                             });
      timers_.insert(*id);
    } else {
      apply(fault, std::move(request), std::move(reply), next);
    }
    return true;
  }
  return false;
}

void FaultInjector::apply(const Fault& fault, Request request, Reply reply, const Continue& next) {
  if (fault.drop) {
    Response r;
    r.drop = true;
    reply(std::move(r));
  } else if (fault.status != 0) {
    reply(Response::text(fault.status, fault.body.value_or("Injected fault.")));
  } else if (fault.body) {
    Response r;
    r.body = *fault.body;
    reply(std::move(r));
  } else if (!fault.shape.empty()) {
    std::string mode = fault.shape;
    next(std::move(request), [reply, mode](Response r) {
      Json value = Json::parse(r.body, nullptr, false);
      if (r.status == 200 && !value.is_discarded()) r.body = misshape(value, mode).dump();
      reply(std::move(r));
    });
  } else {
    next(std::move(request), std::move(reply));
  }
}

}  // namespace velmora::agent
