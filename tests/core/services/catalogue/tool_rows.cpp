// Rows of the diagnostics tools: commands whose result is the reply's "output" text.
#include "tests/core/services/catalogue/catalogue_table.h"

#include <nlohmann/json.hpp>

namespace velmora::catalogue {
namespace {

const std::string kUnreadableText = std::string("Fel: ") + kUnreadable;

// The edge cases every command shares.
std::vector<Extra> outputCases() {
  return {
      {"no output member", TestResponse::json({{"exit", 0}}), ""},
      {"a null output", TestResponse::json({{"output", nullptr}}), ""},
      {"an output that is not a text", TestResponse::json({{"output", {"a", "b"}}}),
       kUnreadableText},
      {"an array instead of an object", TestResponse::json({"output"}), kUnreadableText},
  };
}

}  // namespace

std::vector<Row> toolRows() {
  const json output = {{"output", "64 bytes from 8.8.8.8\n"}};
  const json sent = "64 bytes from 8.8.8.8\n";
  return {
      {"ping", call([](ApiService& a) { return a.ping("8.8.8.8"); }),
       post("/api/v1/diagnostics/ping", {{"host", "8.8.8.8"}}), TestResponse::json(output), sent,
       reachingCommand(), outputCases()},
      {"traceroute",
       call([](ApiService& a) { return a.traceroute("1.1.1.1"); }),
       post("/api/v1/diagnostics/traceroute", {{"host", "1.1.1.1"}}),
       TestResponse::json(output),
       sent,
       reachingCommand(),
       {{"403 with a body", TestResponse::text(" forbidden\n", 403), "forbidden"},
        {"502 without a body", TestResponse::empty(502), "Fel: HTTP 502"}}},
      {"dig", call([](ApiService& a) { return a.dig("example.org", "1.1.1.1", "MX"); }),
       post("/api/v1/diagnostics/dig",
            {{"host", "example.org"}, {"type", "MX"}, {"server", "1.1.1.1"}}),
       TestResponse::json(output), sent, command("dig misslyckades")},
      {"nmap", call([](ApiService& a) {
         return a.nmap("10.0.0.5", {.synScan = true, .udpScan = true, .fastTiming = true});
       }),
       post("/api/v1/diagnostics/nmap", {{"host", "10.0.0.5"},
                                         {"syn_scan", true},
                                         {"full_tcp", false},
                                         {"udp_scan", true},
                                         {"os_detect", false},
                                         {"fast_timing", true}}),
       TestResponse::json(output), sent, command("nmap misslyckades")},
      {"tcpdumpCapture",
       call([](ApiService& a) { return a.tcpdumpCapture("ens19", 10, "port 53", 200); }),
       post("/api/v1/diagnostics/tcpdump", {{"interface", "ens19"},
                                            {"filter", "port 53"},
                                            {"packet_count", 200},
                                            {"duration_sec", 10}}),
       TestResponse::json(output), sent, command("Paketfångst misslyckades")},
      {"arpTable", call([](ApiService& a) { return a.arpTable(); }),
       post("/api/v1/diagnostics/arp", ordered_json::object()), TestResponse::json(output), sent,
       command("arp misslyckades")},
  };
}

}  // namespace velmora::catalogue
