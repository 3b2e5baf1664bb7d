#pragma once
// The services view's rules, without a display: how a service's state looks (label,
// colour role, icon) and which question a restart asks.

#include <string>

#include "app/core/models/monitoring_models.h"
#include "app/core/theme/tone.h"

namespace velmora {

enum class ServiceIcon { check, hourglass, error, pause };

struct ServiceStateLook {
  std::string label;  // "Active", "Starting...", or the state as the agent wrote it
  Tone tone;
  ServiceIcon icon;
  bool operator==(const ServiceStateLook&) const = default;
};

// The look of an "active" state: active (success), activating and reloading (warning,
// hourglass), failed (red, error icon), inactive and anything else (muted, pause).
ServiceStateLook serviceStateLook(const std::string& active);

// The badge's text: the state's label, " (", the sub-state, ")".
std::string serviceBadgeText(const ServiceStatusModel& service);
// The badge's text colour: the state's, faint when the service is not configured.
Tone serviceBadgeTone(const ServiceStatusModel& service);

// The restart question's title and text (the agent itself warns that the session ends).
std::string restartQuestionTitle(const ServiceStatusModel& service);
std::string restartQuestionText(const ServiceStatusModel& service);

// True for the agent itself: its restart logs the administrator out.
inline bool isAgentService(const ServiceStatusModel& service) {
  return service.id == "agent";
}

}  // namespace velmora
