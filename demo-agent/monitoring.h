#pragma once
// Live counters of the appliance's network devices: the byte counters of the bandwidth
// graphs and the network-health snapshot (packets, errors, TCP, kernel queues, connection
// tracking, IDS capture statistics and the ARP watch).
//
// An interface's traffic is the sum of the devices behind it plus a little of its own; a
// VLAN's traffic also passes its parent card, and the WAN carries what every inside network
// sends out. All counters count from the (simulated) boot.

#include "http.h"

namespace velmora::agent {

class Router;
class Simulation;
struct SimNetwork;

struct DeviceCounters {
  std::string device;
  double rxBytes = 0;
  double txBytes = 0;
};

class Monitoring {
 public:
  explicit Monitoring(Simulation& sim) : sim_(sim) {}
  void registerRoutes(Router& router);

  // The byte counters of every kernel device, as of now.
  std::vector<DeviceCounters> counters();
  Json bandwidth();
  Json networkHealth();

 private:
  Simulation& sim_;
};

}  // namespace velmora::agent
