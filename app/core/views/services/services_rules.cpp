#include "app/core/views/services/services_rules.h"

#include "app/core/i18n/localization.h"

namespace velmora {

ServiceStateLook serviceStateLook(const std::string& active) {
  if (active == "active")
    return {std::string(tr("services.status_active")), Tone::ok, ServiceIcon::check};
  if (active == "activating")
    return {std::string(tr("services.status_activating")), Tone::warn, ServiceIcon::hourglass};
  if (active == "reloading")
    return {std::string(tr("services.status_reloading")), Tone::warn, ServiceIcon::hourglass};
  if (active == "failed")
    return {std::string(tr("services.status_failed")), Tone::danger, ServiceIcon::error};
  if (active == "inactive")
    return {std::string(tr("services.status_inactive")), Tone::muted, ServiceIcon::pause};
  return {active, Tone::muted, ServiceIcon::pause};
}

std::string serviceBadgeText(const ServiceStatusModel& service) {
  return serviceStateLook(service.active).label + " (" + service.sub + ")";
}

Tone serviceBadgeTone(const ServiceStatusModel& service) {
  return service.configured ? serviceStateLook(service.active).tone : Tone::faint;
}

std::string restartQuestionTitle(const ServiceStatusModel& service) {
  return trp("services.restart_confirm_title", {{"name", service.name}});
}

std::string restartQuestionText(const ServiceStatusModel& service) {
  return std::string(tr(isAgentService(service) ? "services.restart_confirm_self"
                                                : "services.restart_confirm_other"));
}

}  // namespace velmora
