// The diagnostics tools run on the appliance. Each is a command with output: the reply's
// "output" text after status 200, else a fixed failure text or "Fel: " and the error.
// A tool may run for minutes on the appliance: each waits up to kToolLimit.
#include "app/core/services/api_service.h"

#include <nlohmann/json.hpp>

namespace velmora {

ApiService::Request ApiService::toolRequest(std::string path, nlohmann::ordered_json body) {
  Request request = Request::post(std::move(path), std::move(body));
  request.timeLimit = kToolLimit;
  return request;
}

// "Ingen kontakt" only when the request never reached the agent; when it answered with a
// failure, its own text or the status.
ApiService::ActionTexts ApiService::reachTexts() {
  return {.fallback = [](int status) { return "Fel: HTTP " + std::to_string(status); },
          .noAnswerPrefix = "Ingen kontakt: ",
          .body = ActionTexts::Body::trimmed};
}

Task<std::string> ApiService::ping(std::string host) {
  return runCommand(toolRequest("/api/v1/diagnostics/ping", {{"host", host}}), reachTexts());
}

Task<std::string> ApiService::traceroute(std::string host) {
  return runCommand(toolRequest("/api/v1/diagnostics/traceroute", {{"host", host}}),
                    reachTexts());
}

Task<std::string> ApiService::dig(std::string host, std::string server, std::string type) {
  return runCommand(
      toolRequest("/api/v1/diagnostics/dig", {{"host", host}, {"type", type}, {"server", server}}),
      {fixedText("dig misslyckades")});
}

Task<std::string> ApiService::nmap(std::string host, NmapOptions options) {
  return runCommand(toolRequest("/api/v1/diagnostics/nmap", {{"host", host},
                                                             {"syn_scan", options.synScan},
                                                             {"full_tcp", options.fullTcp},
                                                             {"udp_scan", options.udpScan},
                                                             {"os_detect", options.osDetect},
                                                             {"fast_timing", options.fastTiming}}),
                    {fixedText("nmap misslyckades")});
}

Task<std::string> ApiService::tcpdumpCapture(std::string interface, std::int64_t durationSec,
                                             std::string filter, std::int64_t packetCount) {
  return runCommand(toolRequest("/api/v1/diagnostics/tcpdump", {{"interface", interface},
                                                                {"filter", filter},
                                                                {"packet_count", packetCount},
                                                                {"duration_sec", durationSec}}),
                    {fixedText("Paketfångst misslyckades")});
}

Task<std::string> ApiService::arpTable() {
  return runCommand(toolRequest("/api/v1/diagnostics/arp", nlohmann::ordered_json::object()),
                    {fixedText("arp misslyckades")});
}

}  // namespace velmora
