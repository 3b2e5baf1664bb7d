#pragma once
// Traffic per device (the device dashboard and the HUD's radar) and traffic per type of use
// (categories by the server names the IDS sees, the busiest domains, and per device).
//
// Both are read off the simulated devices: what a device sent and received in a period is
// the integral of its rate curves; blocks come from the firewall log and alerts from the
// IDS, so the three views agree with each other.

#include <chrono>
#include <optional>
#include <string>

#include "http.h"

namespace velmora::agent {

class FirewallLog;
class IdsEngine;
class Router;
class Simulation;

// How far back a resolution of the device dashboard reaches: "1m" 3 hours, "5m" 48 hours,
// "1h" 90 days, "1d" two years; none for another text.
std::optional<std::chrono::seconds> devicePeriod(const std::string& resolution);

class DeviceStats {
 public:
  DeviceStats(Simulation& sim, FirewallLog& log, IdsEngine& ids)
      : sim_(sim), log_(log), ids_(ids) {}
  void registerRoutes(Router& router);

  Json devices(const std::string& resolution, int spark, bool live);
  Json trafficTypes(const std::string& resolution, const std::string& ip, int domains);

 private:
  Simulation& sim_;
  FirewallLog& log_;
  IdsEngine& ids_;
};

}  // namespace velmora::agent
