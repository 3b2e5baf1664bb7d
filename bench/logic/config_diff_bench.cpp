// The diff of two large documents (5,000 policies; one rule changed, one added, one
// removed) as a ratio to reading both documents from their text (JSON parse and
// ConfigModel::fromJson of each). Goal: ratio at most 1.
#include <stdexcept>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/core/document/config_diff.h"
#include "app/core/models/config_model.h"
#include "bench/logic/cpu_clock.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

Json policy(int i) {
  return Json{{"id", "pol_" + std::to_string(1700000000000LL + i)},
              {"name", "Rule " + std::to_string(i)},
              {"enabled", i % 7 != 0},
              {"priority", i + 1},
              {"source_zone", i % 2 ? "LAN" : "LAN, GUEST"},
              {"dest_zone", "WAN"},
              {"source_obj", i % 3 ? "ANY" : "obj_" + std::to_string(i % 50)},
              {"dest_obj", "ANY"},
              {"service", i % 5 ? "tcp:" + std::to_string(1000 + i) : "HTTPS"},
              {"action", i % 4 ? "accept" : "drop"},
              {"logging", i % 2 == 0},
              {"description", "Generated rule number " + std::to_string(i)},
              {"local", false},
              {"critical", false},
              {"protected", false}};
}

// The old and the new document as JSON texts.
std::pair<std::string, std::string> makeDocuments() {
  Json doc = {{"version", 1}, {"revision", 41}, {"updated_at", "2024-05-01T10:00:00Z"}};
  doc["interfaces"] = Json::array();
  for (int i = 0; i < 4; ++i) {
    doc["interfaces"].push_back({{"id", "if_" + std::to_string(i)},
                                 {"name", "Port " + std::to_string(i)},
                                 {"device", "eth" + std::to_string(i)},
                                 {"zone", i == 0 ? "WAN" : "LAN"},
                                 {"ipv4", "192.168." + std::to_string(i) + ".1/24"},
                                 {"dns_servers", {"1.1.1.1"}}});
  }
  doc["zones"] = {{{"name", "WAN"}, {"description", ""}}, {{"name", "LAN"}, {"description", ""}}};
  doc["objects"] = Json::array();
  for (int i = 0; i < 50; ++i) {
    doc["objects"].push_back({{"id", "obj_" + std::to_string(i)},
                              {"name", "Host " + std::to_string(i)},
                              {"type", "host"},
                              {"values", {"10.0.0." + std::to_string(i)}}});
  }
  doc["policies"] = Json::array();
  for (int i = 0; i < 5000; ++i)
    doc["policies"].push_back(policy(i));
  doc["settings"] = {{"hostname", "fw"}, {"rollback_timeout_sec", 30}};

  Json changed = doc;
  changed["revision"] = 42;
  changed["policies"][2500]["action"] = "reject";                 // one rule changed
  changed["policies"].erase(changed["policies"].begin() + 1200);  // one removed
  changed["policies"].push_back(policy(9999));                    // one added
  return {doc.dump(), changed.dump()};
}

ConfigModel read(const std::string& text) {
  auto model = ConfigModel::fromJson(nlohmann::json::parse(text));
  if (!model) throw std::runtime_error("unreadable benchmark document");
  return *model;
}

struct Documents {
  Documents() {
    auto [a, b] = makeDocuments();
    oldText = std::move(a);
    newText = std::move(b);
    oldModel = read(oldText);
    newModel = read(newText);
  }
  std::string oldText, newText;
  ConfigModel oldModel, newModel;
};

const Documents& documents() {
  static const Documents docs;
  return docs;
}

void BM_ReadBothDocuments(benchmark::State& state) {
  const auto& d = documents();
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(d.oldText));
    benchmark::DoNotOptimize(read(d.newText));
  }
}
BENCHMARK(BM_ReadBothDocuments)->Unit(benchmark::kMillisecond);

void BM_DiffLargeDocuments(benchmark::State& state) {
  const auto& d = documents();
  for (auto _ : state)
    benchmark::DoNotOptimize(diffConfigs(&d.oldModel, &d.newModel));
  state.counters["changes"] = static_cast<double>(diffConfigs(&d.oldModel, &d.newModel).size());
}
BENCHMARK(BM_DiffLargeDocuments)->Unit(benchmark::kMillisecond);

// The diff alone, on documents already written as JSON (what the diff adds to toJson).
void BM_DiffJsonOnly(benchmark::State& state) {
  const auto& d = documents();
  const Json a = d.oldModel.toJson(), b = d.newModel.toJson();
  for (auto _ : state) benchmark::DoNotOptimize(diffConfigs(a, b));
}
BENCHMARK(BM_DiffJsonOnly)->Unit(benchmark::kMillisecond);

// Both in alternation, on the thread's CPU time; counter "ratio" is the diff's time over the
// reading's.
void BM_DiffRatio(benchmark::State& state) {
  const auto& d = documents();
  if (diffConfigs(&d.oldModel, &d.newModel).size() != 4) {  // revision + three rules
    state.SkipWithError("unexpected diff");
    return;
  }
  using Clock = ThreadCpuClock;
  Clock::duration diff{}, reading{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(diffConfigs(&d.oldModel, &d.newModel));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(read(d.oldText));
    benchmark::DoNotOptimize(read(d.newText));
    auto t2 = Clock::now();
    diff += t1 - t0;
    reading += t2 - t1;
  }
  state.counters["ratio"] =
      static_cast<double>(diff.count()) / static_cast<double>(reading.count());
}
BENCHMARK(BM_DiffRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velmora
