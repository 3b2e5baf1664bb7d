#include "dhcp_leases.h"

#include <algorithm>
#include <cmath>

#include "router.h"
#include "simulation.h"

namespace velmora::agent {

void DhcpLeases::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/dhcp/leases", Access::session,
             [this](const Request&) { return Response::json(leases()); });
  router.add("POST", "/api/v1/dhcp/leases/delete", Access::admin, [this](const Request& r) {
    std::string ip = requireText(requireBody(r), "ip");
    release(ip);
    return Response::json({{"status", "released"}, {"ip", ip}});
  });
}

Json DhcpLeases::leases() {
  TimePoint now = sim_.now();
  for (auto it = released_.begin(); it != released_.end();) {
    if (now - it->second < kLeaseReturnTime) {
      ++it;
      continue;
    }
    askedAgain_[it->first] = it->second + kLeaseReturnTime;  // the device asked again
    it = released_.erase(it);
  }
  Json list = Json::array();
  for (const auto& h : sim_.network().hosts) {
    if (!h.dhcp || released_.count(h.ip)) continue;
    // The device renews at half the lease time, from the phase it came with.
    double half = h.leaseTimeSec / 2.0;
    double phase = static_cast<double>(sim_.hash({hashText("lease"), hashText(h.mac)}) % 100000);
    double last = seconds(h.leftAt ? std::min(now, *h.leftAt) : now);
    double start = last - std::fmod(last - phase, half);
    if (start < seconds(h.firstSeen)) start = seconds(h.firstSeen);
    if (auto again = askedAgain_.find(h.ip); again != askedAgain_.end()) {
      start = std::max(start, seconds(again->second));
    }
    double expire = start + h.leaseTimeSec;
    if (expire <= seconds(now)) continue;
    list.push_back({{"ip", h.ip},
                    {"mac", h.mac},
                    {"hostname", h.hostname},
                    {"start_ts", static_cast<long long>(start)},
                    {"expire_ts", static_cast<long long>(expire)},
                    {"interface", h.device},
                    {"zone", h.zone}});
  }
  return list;
}

void DhcpLeases::release(const std::string& ip) {
  for (const auto& lease : leases()) {
    if (lease["ip"] == ip) {
      released_[ip] = sim_.now();
      return;
    }
  }
  throw HttpError{404, "No active lease has that address."};
}

}  // namespace velmora::agent
