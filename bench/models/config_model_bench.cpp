// Reading and writing a large configuration document, as a ratio to the JSON library's own
// parse and dump of the same text in the same run.
//
// Measured path: text -> ConfigModel::fromJsonText -> toJsonText (what the client does
//                with an agent's answer and with the document it stores).
// Baseline:      text -> nlohmann::json::parse -> dump.
// Goal: the counter "ratio" (measured / baseline) at most 0.5 in a Release build.
// The counter "tree_ratio" is the same for the reading through nlohmann's tree
// (parse -> fromJson -> toJsonText), for comparison.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/core/models/config_model.h"
#include "bench/large_document.h"

namespace velmora {
namespace {

const std::string& largeDocumentText() {
  static const std::string text = [] {
    std::string t = bench::buildLargeDocument().toJsonText();
    // The benchmark is only meaningful if the round trip is exact.
    auto again = ConfigModel::fromJson(nlohmann::json::parse(t));
    auto fromText = ConfigModel::fromJsonText(t);
    if (!again || again->toJsonText() != t || !fromText || fromText->toJsonText() != t ||
        nlohmann::json::parse(t).dump().size() != t.size()) {
      std::fprintf(stderr, "large document does not round-trip\n");
      std::abort();
    }
    return t;
  }();
  return text;
}

using Clock = std::chrono::steady_clock;

double baselineOnce(const std::string& text) {
  const auto start = Clock::now();
  {
    auto json = nlohmann::json::parse(text);
    std::string out = json.dump();
    benchmark::DoNotOptimize(out.data());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double modelsOnce(const std::string& text) {
  const auto start = Clock::now();
  {
    auto cfg = ConfigModel::fromJsonText(text);
    std::string out = cfg->toJsonText();
    benchmark::DoNotOptimize(out.data());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double treeOnce(const std::string& text) {
  const auto start = Clock::now();
  {
    auto json = nlohmann::json::parse(text);
    auto cfg = ConfigModel::fromJson(json);
    std::string out = cfg->toJsonText();
    benchmark::DoNotOptimize(out.data());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The three paths in every iteration, in rotating order; the iteration time is the models'.
void BM_ReadWriteRatio(benchmark::State& state) {
  const std::string& text = largeDocumentText();
  double baseline = 0;
  double models = 0;
  double tree = 0;
  int turn = 0;
  for (auto _ : state) {
    double m = 0;
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          baseline += baselineOnce(text);
          break;
        case 1:
          m = modelsOnce(text);
          break;
        default:
          tree += treeOnce(text);
      }
    }
    turn = (turn + 1) % 3;
    models += m;
    state.SetIterationTime(m);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ratio"] = models / baseline;
  state.counters["tree_ratio"] = tree / baseline;
  state.counters["models_ms"] = models / runs * 1e3;
  state.counters["baseline_ms"] = baseline / runs * 1e3;
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadWriteRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The parts, for finding where time goes.
void BM_Parse(benchmark::State& state) {
  const std::string& text = largeDocumentText();
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Dump(benchmark::State& state) {
  const auto json = nlohmann::json::parse(largeDocumentText());
  for (auto _ : state)
    benchmark::DoNotOptimize(json.dump());
}
BENCHMARK(BM_Dump)->Unit(benchmark::kMillisecond);

void BM_FromJson(benchmark::State& state) {
  const auto json = nlohmann::json::parse(largeDocumentText());
  for (auto _ : state)
    benchmark::DoNotOptimize(ConfigModel::fromJson(json));
}
BENCHMARK(BM_FromJson)->Unit(benchmark::kMillisecond);

void BM_FromJsonText(benchmark::State& state) {
  const std::string& text = largeDocumentText();
  for (auto _ : state)
    benchmark::DoNotOptimize(ConfigModel::fromJsonText(text));
}
BENCHMARK(BM_FromJsonText)->Unit(benchmark::kMillisecond);

void BM_ToJsonText(benchmark::State& state) {
  const auto cfg = ConfigModel::fromJson(nlohmann::json::parse(largeDocumentText()));
  for (auto _ : state)
    benchmark::DoNotOptimize(cfg->toJsonText());
}
BENCHMARK(BM_ToJsonText)->Unit(benchmark::kMillisecond);

void BM_ToJsonTree(benchmark::State& state) {
  const auto cfg = ConfigModel::fromJson(nlohmann::json::parse(largeDocumentText()));
  for (auto _ : state)
    benchmark::DoNotOptimize(cfg->toJson());
}
BENCHMARK(BM_ToJsonTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
