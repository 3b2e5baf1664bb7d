#pragma once
// The diagnostics tools: ping, traceroute, DNS lookup, port scan, packet capture and the
// neighbour table, answered with the output the real tool would print on this appliance.
//
// Nothing is sent anywhere: names resolve through the document's DNS records, the devices
// of the simulated networks and, for the rest of the Internet, the seed. Each answer comes
// as long after the request as the tool would take (ping four seconds, a capture up to its
// duration), on the agent's clock.

#include <set>
#include <string>

#include "clock.h"
#include "http.h"
#include "router.h"

namespace velmora::agent {

class Agent;
class Simulation;

inline constexpr std::size_t kMaxToolRuns = 8;  // at once

struct NmapOptions {
  bool synScan = true, fullTcp = false, udpScan = false, osDetect = false, fastTiming = false;
};

struct ToolOutput {
  std::string text;
  Millis duration{0};
};

// A target as the tools accept it: a host name or an IPv4/IPv6 address, 1 to 253 of the
// characters A-Z a-z 0-9 . - : _, not beginning with "-". Throws HttpError 400 otherwise.
void checkTarget(const std::string& host, const char* what = "host");

class DiagnosticTools {
 public:
  DiagnosticTools(Agent& agent, Simulation& sim) : agent_(agent), sim_(sim) {}
  ~DiagnosticTools();
  DiagnosticTools(const DiagnosticTools&) = delete;
  DiagnosticTools& operator=(const DiagnosticTools&) = delete;

  void registerRoutes(Router& router);

  ToolOutput ping(const std::string& host);
  ToolOutput traceroute(const std::string& host);
  ToolOutput dig(const std::string& host, const std::string& type, const std::string& server);
  ToolOutput nmap(const std::string& host, const NmapOptions& options);
  ToolOutput tcpdump(const std::string& device, const std::string& filter, int packets,
                     int seconds);
  ToolOutput arp();

 private:
  void run(const Reply& reply, const std::function<ToolOutput()>& tool);
  // The address a name stands for ("" when it does not resolve).
  std::string resolve(const std::string& host);
  std::string reverseName(const std::string& ip);

  Agent& agent_;
  Simulation& sim_;
  std::set<Clock::TimerId> timers_;
};

}  // namespace velmora::agent
