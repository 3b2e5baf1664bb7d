#pragma once
// E-mail notification settings. The SMTP password is stored for the agent's own use and
// never returned; GET answers "has_password" instead. Saving with an empty "smtp_pass"
// keeps the stored password. The demo agent sends no mail: a test only checks the
// settings.

#include "http.h"

namespace velmora::agent {

class Router;
class StateFiles;

class NotificationSettings {
 public:
  // Loads "notifications.json", or starts with notifications off.
  explicit NotificationSettings(const StateFiles& files);

  void registerRoutes(Router& router);

  // What GET answers: the settings without the password, plus "has_password".
  Json publicView() const;

  Json exportState() const { return settings_; }
  // Refuses settings that are not valid with HttpError 400 and then changes nothing.
  void importState(const Json& state);
  void reset();

 private:
  // The settings of a request body, checked; the stored password is kept when the body's
  // is empty.
  Json fromRequest(const Json& body) const;
  void save(const Json& next);

  const StateFiles& files_;
  Json settings_;
};

}  // namespace velmora::agent
