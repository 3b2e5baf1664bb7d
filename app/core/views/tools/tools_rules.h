#pragma once
// The diagnostics tools' rules, without a display: the form's initial values and choices,
// which run buttons are enabled, the checks of what the user typed, the request a run
// sends and the console's start texts.
//
// A run is a structured request: the target, the record type, the DNS server, the
// interface and the capture filter are each one member of the request, never parts of a
// command line, and each is checked here before anything is sent. A host or server is a
// host name or an IPv4 or IPv6 address, so nothing typed can turn into an option of the
// command the appliance runs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/services/api_results.h"

namespace velmora {

struct ConfigModel;

enum class Tool { ping, traceroute, nmap, dig, arp, capture };
inline constexpr std::array<Tool, 6> kTools{Tool::ping, Tool::nmap, Tool::traceroute,
                                            Tool::dig,  Tool::arp,  Tool::capture};

inline constexpr std::array<const char*, 9> kRecordTypes{"A",  "AAAA", "CNAME", "MX", "TXT",
                                                         "NS", "SOA",  "PTR",   "SRV"};
inline constexpr std::array<std::int64_t, 4> kPacketCounts{50, 200, 500, 2000};
inline constexpr std::array<std::int64_t, 3> kCaptureSeconds{5, 10, 12};
// Longest capture filter sent.
inline constexpr std::size_t kMaxFilterLength = 256;

// What the form holds while the view is open.
struct ToolsForm {
  std::string target = "8.8.8.8";
  std::string recordType = "A";
  std::string dnsServer;
  NmapOptions nmap{.synScan = true};
  std::string captureInterface;  // "" while none is chosen
  std::string captureFilter;
  std::int64_t packetCount = 200;
  std::int64_t seconds = 10;
};

// A capture interface choice: the device, shown as "device (zone)".
struct CaptureInterface {
  std::string device;
  std::string label;
};
// The document's interfaces with a device, in its order.
std::vector<CaptureInterface> captureInterfaces(const ConfigModel* document);

// Whether the run button of `tool` is enabled: never while a tool runs; nmap needs one
// kind of scan (fast timing alone is none), the capture an interface.
bool runEnabled(Tool tool, const ToolsForm& form, bool busy);

// A host name (letters, digits, "-", "_" and dots, no label starting with "-") or an IPv4
// or IPv6 address, at most 253 characters.
bool isHostOrAddress(std::string_view text);
// A capture filter that can be sent: at most kMaxFilterLength characters, no control
// character, not starting with "-".
bool isSafeCaptureFilter(std::string_view text);

// One run as the agent receives it.
struct ToolRequest {
  Tool tool = Tool::ping;
  std::string host;       // ping, traceroute, nmap, dig
  std::string type;       // dig
  std::string server;     // dig; "" for the appliance's resolver
  NmapOptions nmap;       // nmap
  std::string interface;  // capture
  std::string filter;     // capture
  std::int64_t packetCount = 0;
  std::int64_t seconds = 0;

  bool operator==(const ToolRequest&) const = default;
};

// What pressing a run button does: nothing (an empty target), a refusal shown in the
// console (what was typed cannot be sent), or a request with its start text.
struct ToolRun {
  std::optional<ToolRequest> request;
  std::string consoleText;  // the start text, or the refusal; "" when nothing happens
};
ToolRun planRun(Tool tool, const ToolsForm& form);

// The line of 50 hyphens and a line break that ends every start text.
std::string consoleRule();
// The start text of a request: "Running ping (4 packets) against 8.8.8.8 from the
// firewall..." and the rule.
std::string startText(const ToolRequest& request);

// The translation key of a tool's run button.
std::string_view runButtonKey(Tool tool);

}  // namespace velmora
