#include "services.h"

#include <vector>

#include "agent.h"
#include "config_store.h"
#include "router.h"
#include "system.h"

namespace velmora::agent {

namespace {
struct ServiceInfo {
  const char* id;
  const char* name;
  const char* description;
  const char* unit;
  const char* feature;  // section of the document whose "enabled" turns it on; "" = always
  bool oneshot;         // runs once and stays "active (exited)"
};

const std::vector<ServiceInfo>& catalogue() {
  static const std::vector<ServiceInfo> list = {
      {"agent", "Velmora agent", "The management API and web interface", "velmora-agent.service",
       "", false},
      {"firewall", "Firewall", "Packet filter rules and NAT (nftables)", "nftables.service", "",
       true},
      {"dhcp", "DHCP server", "Hands out addresses on the inside networks",
       "kea-dhcp4-server.service", "dhcp", false},
      {"dns", "DNS resolver", "Local resolver with blocklists (Unbound)", "unbound.service", "dns",
       false},
      {"ntp", "Time server", "Keeps the clock and serves time to the networks (chrony)",
       "chrony.service", "ntp", false},
      {"wireguard", "WireGuard VPN", "Remote access over WireGuard (wg0)", "wg-quick@wg0.service",
       "wireguard", true},
      {"openvpn", "OpenVPN server", "Remote access over OpenVPN with client certificates",
       "openvpn-server@server.service", "openvpn", false},
      {"ids", "Intrusion detection", "Suricata in passive af-packet mode", "suricata.service",
       "ids", false},
      {"syslog", "Remote logging", "Forwards the logs to the syslog server (rsyslog)",
       "rsyslog.service", "syslog", false},
      {"ssh", "SSH server", "Console access for administrators", "ssh.service", "", false}};
  return list;
}

bool featureOn(const Json& doc, const std::string& feature) {
  if (feature.empty()) return true;
  if (feature == "dhcp") {
    for (const auto& i : doc.value("interfaces", Json::array())) {
      if (i.is_object() && i.contains("dhcp") && i["dhcp"].is_object() &&
          i["dhcp"].value("enabled", false) && i.value("enabled", true)) {
        return true;
      }
    }
    return false;
  }
  return doc.contains(feature) && doc[feature].is_object() && doc[feature].value("enabled", false);
}

const ServiceInfo* find(const std::string& id) {
  for (const auto& s : catalogue()) {
    if (id == s.id) return &s;
  }
  return nullptr;
}
}  // namespace

ServiceManager::ServiceManager(Agent& agent) : agent_(agent) {
  const Json& doc = agent_.config().running();
  for (const char* candidate : {"syslog", "ntp", "dns"}) {
    if (featureOn(doc, find(candidate)->feature)) {
      failed_ = candidate;
      break;
    }
  }
  reportDegraded();
}

void ServiceManager::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/services/status", Access::session,
             [this](const Request&) { return Response::json(status()); });
  router.add("POST", "/api/v1/services/restart", Access::admin, [this](const Request& r) {
    return Response::json(restart(requireText(requireBody(r), "id")));
  });
}

Json ServiceManager::status() const {
  const Json& doc = agent_.config().running();
  TimePoint now = agent_.clock().now();
  Json list = Json::array();
  for (const auto& s : catalogue()) {
    bool configured = featureOn(doc, s.feature);
    std::string active = "active", sub = s.oneshot ? "exited" : "running";
    auto restarted = restartedAt_.find(s.id);
    if (!configured) {
      active = "inactive";
      sub = "dead";
    } else if (failed_ == s.id) {
      active = "failed";
      sub = "failed";
    } else if (restarted != restartedAt_.end() && now - restarted->second < kServiceStartTime) {
      active = "activating";
      sub = "start";
    }
    list.push_back({{"id", s.id},
                    {"name", s.name},
                    {"description", s.description},
                    {"unit", s.unit},
                    {"active", active},
                    {"sub", sub},
                    {"configured", configured}});
  }
  return list;
}

Json ServiceManager::restart(const std::string& id) {
  const ServiceInfo* s = find(id);
  if (!s) throw HttpError{404, "No service with that id."};
  agent_.log(std::string("services: restarting ") + s->unit);
  if (id == "agent") {
    agent_.simulateRestart();
    return {{"status", "restarting"}, {"id", id}};
  }
  if (failed_ == id) {
    failed_.clear();
    reportDegraded();
  }
  if (featureOn(agent_.config().running(), s->feature)) restartedAt_[id] = agent_.clock().now();
  return {{"status", "restarted"}, {"id", id}};
}

void ServiceManager::reportDegraded() const {
  Json list = Json::array();
  if (const ServiceInfo* s = find(failed_)) {
    list.push_back({{"service", s->id},
                    {"unit", s->unit},
                    {"message", std::string(s->name) + " (" + s->unit + ") has failed"}});
  }
  agent_.system().setDegradedBackends(list);
}

}  // namespace velmora::agent
