// The diagnostics tools run on the appliance. Each is a command with output: the reply's
// "output" text after status 200, else a fixed failure text or "Fel: " and the error.
#include "app/services/api_service.h"

namespace velmora {

Task<std::string> ApiService::ping(std::string host) {
  return runCommand(Request::post("/api/v1/diagnostics/ping", {{"host", host}}),
                    {.fallback = fixedText("Ingen kontakt"), .body = ActionTexts::Body::ignored});
}

Task<std::string> ApiService::traceroute(std::string host) {
  return runCommand(Request::post("/api/v1/diagnostics/traceroute", {{"host", host}}),
                    {.fallback = fixedText("Ingen kontakt"), .body = ActionTexts::Body::ignored});
}

Task<std::string> ApiService::dig(std::string host, std::string server, std::string type) {
  return runCommand(Request::post("/api/v1/diagnostics/dig",
                                  {{"host", host}, {"type", type}, {"server", server}}),
                    {fixedText("dig misslyckades")});
}

Task<std::string> ApiService::nmap(std::string host, NmapOptions options) {
  return runCommand(
      Request::post("/api/v1/diagnostics/nmap", {{"host", host},
                                                 {"syn_scan", options.synScan},
                                                 {"full_tcp", options.fullTcp},
                                                 {"udp_scan", options.udpScan},
                                                 {"os_detect", options.osDetect},
                                                 {"fast_timing", options.fastTiming}}),
      {fixedText("nmap misslyckades")});
}

Task<std::string> ApiService::tcpdumpCapture(std::string interface, std::int64_t durationSec,
                                             std::string filter, std::int64_t packetCount) {
  return runCommand(Request::post("/api/v1/diagnostics/tcpdump", {{"interface", interface},
                                                                  {"filter", filter},
                                                                  {"packet_count", packetCount},
                                                                  {"duration_sec", durationSec}}),
                    {fixedText("Paketfångst misslyckades")});
}

Task<std::string> ApiService::arpTable() {
  return runCommand(Request::post("/api/v1/diagnostics/arp", nlohmann::ordered_json::object()),
                    {fixedText("arp misslyckades")});
}

}  // namespace velmora
