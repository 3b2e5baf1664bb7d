// One poll of the firewall log view with a full answer of 3,000 entries: the answer's
// JSON text read into entries, the rows shown worked out (zones, object names for every
// address, the filter settings and an expression, the sort) and the table's list store
// filled from empty (the worst case: a poll that changes the row count by less costs
// less). Reported as "period_fraction", the CPU time of one poll as a fraction of the
// 4-second poll period; goal at most 0.01.
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <nlohmann/json.hpp>

#include "app/core/models/firewall_log_model.h"
#include "app/core/document/object_index.h"
#include "app/core/views/firewall_log/connections_rules.h"
#include "bench/logic/cpu_clock.h"

namespace velmora {
namespace {

constexpr double kPollPeriodSeconds = 4.0;

std::string answerText(std::size_t n) {
  std::mt19937 rng(7);
  auto pick = [&rng](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  const char* protocols[] = {"tcp", "udp", "icmp"};
  nlohmann::json entries = nlohmann::json::array();
  for (std::size_t i = 0; i < n; ++i) {
    const bool inbound = pick(3) == 0;
    entries.push_back({
        {"timestamp", "2024-05-01T10:" + std::to_string(10 + pick(50)) + ":" +
                          std::to_string(10 + pick(50)) + ".123456+02:00"},
        {"action", pick(3) == 0 ? "drop" : "accept"},
        {"chain", inbound ? "input" : "forward"},
        {"policy_name", pick(4) == 0 ? "DefaultDeny" : "Allow web " + std::to_string(pick(40))},
        {"in_iface", inbound ? "eth0" : "eth1"},
        {"out_iface", inbound ? "" : "eth0"},
        {"src_mac", "52:54:00:12:34:" + std::to_string(10 + pick(89))},
        {"dst_mac", "52:54:00:ab:cd:ef"},
        {"src_ip", inbound ? std::to_string(1 + pick(220)) + ".0.113." + std::to_string(pick(255))
                           : "10.0." + std::to_string(pick(8)) + "." + std::to_string(pick(255))},
        {"dst_ip", inbound ? "198.51.100.1" : "93.184.216." + std::to_string(pick(255))},
        {"protocol", protocols[pick(3)]},
        {"src_port", 32768 + pick(28000)},
        {"dst_port", pick(2) ? 443 : 53},
    });
  }
  return nlohmann::json{{"entries", entries}, {"truncated", true}}.dump();
}

ConfigModel document() {
  std::vector<InterfaceModel> interfaces{{.device = "eth0", .zone = "WAN"},
                                         {.device = "eth1", .zone = "LAN"}};
  std::vector<ObjectModel> objects;
  for (int i = 0; i < 2000; ++i) {  // a large document: hosts and networks
    const std::string value = i % 4 == 0
                                  ? "10." + std::to_string(i % 200) + ".0.0/16"
                                  : "10.0." + std::to_string(i % 8) + "." + std::to_string(i % 250);
    objects.push_back({.id = "obj_" + std::to_string(i),
                       .name = "Object " + std::to_string(i),
                       .type = i % 4 == 0 ? "network" : "host",
                       .values = {value}});
  }
  ConfigModel d;
  return d.copyWith({.interfaces = ImmutableList<InterfaceModel>(interfaces),
                     .objects = ImmutableList<ObjectModel>(objects)});
}

struct Columns : Gtk::TreeModelColumnRecord {
  Columns() { add(index); }
  Gtk::TreeModelColumn<unsigned> index;
};

std::size_t onePoll(const std::string& body, const ConfigModel& doc, const LogFilterPrefs& settings,
                    const Columns& columns) {
  // The answer, read as the agent client reads it.
  const nlohmann::json reply = nlohmann::json::parse(body);
  std::vector<FirewallLogModel> entries;
  entries.reserve(reply["entries"].size());
  for (const auto& element : reply["entries"])
    entries.push_back(*FirewallLogModel::fromJson(element));
  // The rows shown: the view keeps its index between polls, but builds it here to count it.
  ObjectNameIndex index = ObjectNameIndex::build(doc.objects);
  const ZoneByDevice zones = zonesByDevice(doc);
  const ShownRows shown = rowsShown(entries, settings, zones, index);
  // The table: one store row per row shown.
  auto store = Gtk::ListStore::create(columns);
  for (std::size_t i = 0; i < shown.rows.size(); ++i)
    (*store->append())[columns.index] = static_cast<unsigned>(i);
  return shown.rows.size();
}

void BM_ConnectionsPoll(benchmark::State& state) {
  Gtk::Main::init_gtkmm_internals();
  const std::string body = answerText(3000);
  const ConfigModel doc = document();
  const Columns columns;
  const LogFilterPrefs settings{.expression = "not port:53 and (proto:tcp or action:deny)",
                                .ipVersion = "ALL"};
  using Clock = ThreadCpuClock;
  Clock::duration spent{};
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    rows = onePoll(body, doc, settings, columns);
    benchmark::DoNotOptimize(rows);
    spent += Clock::now() - t0;
  }
  const double perPoll =
      std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["answer_bytes"] = static_cast<double>(body.size());
  state.counters["period_fraction"] = perPoll / kPollPeriodSeconds;
}
BENCHMARK(BM_ConnectionsPoll)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
