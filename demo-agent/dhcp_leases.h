#pragma once
// The DHCP server's active leases, and releasing one.
//
// Every device that got its address from the appliance holds a lease on the interface that
// served it: devices with a reservation at the reserved address, the others inside the
// pool. A lease is renewed at half its time, so "start_ts" moves on while the device stays.
// A released lease is gone until the device asks again, five minutes later.

#include <map>
#include <string>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Router;
class Simulation;

inline constexpr std::chrono::minutes kLeaseReturnTime{5};

class DhcpLeases {
 public:
  explicit DhcpLeases(Simulation& sim) : sim_(sim) {}
  void registerRoutes(Router& router);

  Json leases();
  // Throws HttpError 404 when no active lease has that address.
  void release(const std::string& ip);

 private:
  Simulation& sim_;
  std::map<std::string, TimePoint> released_;    // address -> when it was released
  std::map<std::string, TimePoint> askedAgain_;  // address -> when its device asked again
};

}  // namespace velmora::agent
