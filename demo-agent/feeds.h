#pragma once
// What the appliance fetches or asks of the system on request: the network cards it sees,
// DHCP renewals of its uplink, the address lists of automatic objects and the domain lists
// of DNS blocklists.
//
// Nothing leaves the machine: a "fetch" makes a list from the seed and the source (the same
// source fetched at the same hour gives the same list) and records it in the documents
// with "last_updated", "last_error" and "entry_count", as the real fetch would.

#include <string>
#include <vector>

#include "http.h"

namespace velmora::agent {

class Agent;
class Router;
class Simulation;

inline constexpr std::size_t kMaxBlocklistDomains = 100000;

class Feeds {
 public:
  Feeds(Agent& agent, Simulation& sim) : agent_(agent), sim_(sim) {}
  void registerRoutes(Router& router);

  Json discoverInterfaces();
  Json renewDhcp(const std::string& interfaceId);
  // Fetches an automatic object's list; false (with "last_error" recorded) when the source
  // cannot be fetched. Throws HttpError 404 for an unknown object, 400 for one without a
  // source.
  bool refreshObjectSource(const std::string& objectId);
  bool refreshBlocklist(const std::string& blocklistId);
  // The fetched domains of a blocklist ("entry_count" of them); HttpError 404 when unknown.
  std::vector<std::string> blocklistDomains(const std::string& blocklistId);

 private:
  Agent& agent_;
  Simulation& sim_;
};

}  // namespace velmora::agent
