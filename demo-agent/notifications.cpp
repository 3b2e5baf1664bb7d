#include "notifications.h"

#include <stdexcept>

#include "router.h"
#include "state_files.h"

namespace velmora::agent {

namespace {
Json defaults() {
  return {{"enabled", false},
          {"smtp_host", ""},
          {"smtp_port", 587},
          {"smtp_user", ""},
          {"smtp_pass", ""},
          {"from_addr", ""},
          {"to_addr", ""},
          {"security", "starttls"},
          {"notify_service_failure", true},
          {"notify_auto_block", true}};
}

void checkAddress(const std::string& address, const char* what) {
  if (!address.empty() && (address.find('@') == std::string::npos || address.size() > 254)) {
    throw HttpError{400, std::string("The ") + what + " address is not an e-mail address."};
  }
}

// Throws when a mail could not be sent with these settings.
void checkSendable(const Json& s) {
  if (s["smtp_host"].get<std::string>().empty())
    throw HttpError{400, "The SMTP server is missing."};
  if (s["to_addr"].get<std::string>().empty()) throw HttpError{400, "The recipient is missing."};
}
}  // namespace

NotificationSettings::NotificationSettings(const StateFiles& files) : files_(files) {
  settings_ = defaults();
  if (auto stored = files_.readJson("notifications.json")) {
    try {
      settings_ = fromRequest(*stored);
    } catch (const HttpError& e) {
      throw std::runtime_error("the state file " + files_.path("notifications.json").string() +
                               " is damaged: " + e.message);
    }
  }
}

void NotificationSettings::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/notifications", Access::admin,
             [this](const Request&) { return Response::json(publicView()); });
  router.add("POST", "/api/v1/notifications", Access::admin, [this](const Request& r) {
    save(fromRequest(requireBody(r)));
    return Response::json({{"status", "saved"}});
  });
  router.add("POST", "/api/v1/notifications/test", Access::admin, [this](const Request& r) {
    Json s = fromRequest(requireBody(r));
    checkSendable(s);
    return Response::json(
        {{"status", "accepted"},
         {"simulated", true},
         {"message", "The demo agent sends no mail; the settings are complete."}});
  });
}

Json NotificationSettings::publicView() const {
  Json view = settings_;
  view.erase("smtp_pass");
  view["has_password"] = !settings_["smtp_pass"].get<std::string>().empty();
  return view;
}

Json NotificationSettings::fromRequest(const Json& body) const {
  Json next = defaults();
  for (const char* key : {"enabled", "notify_service_failure", "notify_auto_block"}) {
    next[key] = optionalFlag(body, key, next[key].get<bool>());
  }
  for (const char* key :
       {"smtp_host", "smtp_user", "smtp_pass", "from_addr", "to_addr", "security"}) {
    next[key] = optionalText(body, key, next[key].get<std::string>());
  }
  if (body.contains("smtp_port") && !body["smtp_port"].is_null()) {
    const Json& port = body["smtp_port"];
    if (!port.is_number_integer() || port.get<long long>() < 1 || port.get<long long>() > 65535) {
      throw HttpError{400, "The SMTP port must be a number from 1 to 65535."};
    }
    next["smtp_port"] = port;
  }
  std::string security = next["security"];
  if (security != "starttls" && security != "tls" && security != "none") {
    throw HttpError{400, "The encryption must be \"starttls\", \"tls\" or \"none\"."};
  }
  checkAddress(next["from_addr"], "sender");
  checkAddress(next["to_addr"], "recipient");
  if (next["smtp_pass"].get<std::string>().empty()) next["smtp_pass"] = settings_["smtp_pass"];
  if (next["enabled"].get<bool>()) checkSendable(next);
  return next;
}

void NotificationSettings::importState(const Json& state) {
  if (!state.is_object()) throw HttpError{400, "The notification settings are missing."};
  Json previous = settings_;
  settings_ = defaults();  // a restored empty password means none, not "keep"
  try {
    save(fromRequest(state));
  } catch (...) {
    settings_ = previous;
    throw;
  }
}

void NotificationSettings::reset() {
  save(defaults());
}

void NotificationSettings::save(const Json& next) {
  files_.writeJson("notifications.json", next);
  settings_ = next;
}

}  // namespace velmora::agent
