// The rule engine on the large document (5,000 policies, 2,000 objects, 200 interfaces),
// as ratios to reading that document from its JSON text, measured alternately in one run
// on the thread's CPU time. Goals: one trace at most 0.05 times the reading, the whole
// lint at most 50 times. Counter "ratio" is the measured step's time over the reading's.
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "app/core/analysis/rule_engine.h"
#include "app/core/analysis/rule_lint.h"
#include "app/core/models/config_model.h"
#include "bench/large_document.h"
#include "bench/logic/cpu_clock.h"

namespace velmora {
namespace {

using analysis::Connection;
using analysis::RuleEngine;

struct Setup {
  Setup() {
    text = bench::buildLargeDocument().toJsonText();
    model = read(text);
    engine = RuleEngine::build(model);
  }
  static ConfigModel read(const std::string& text) {
    auto model = ConfigModel::fromJsonText(text);
    if (!model) throw std::runtime_error("unreadable benchmark document");
    return *model;
  }
  std::string text;
  ConfigModel model;
  std::shared_ptr<const RuleEngine> engine;
};

const Setup& setup() {
  static const Setup s;
  return s;
}

// A connection no rule takes: the trace walks all 5,000 policies and the automatic rules
// to the default deny, the longest walk there is.
const Connection kWorstCase{"10.7.0.20", "8.8.8.8", "udp", 9};

template <class Step>
void ratio(benchmark::State& state, Step step) {
  const Setup& s = setup();
  using Clock = ThreadCpuClock;
  Clock::duration measured{}, reading{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    step(s);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(Setup::read(s.text));
    const auto t2 = Clock::now();
    measured += t1 - t0;
    reading += t2 - t1;
  }
  state.counters["ratio"] =
      static_cast<double>(measured.count()) / static_cast<double>(reading.count());
}

void BM_ReadDocument(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Setup::read(setup().text));
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

// One trace on the compiled rules (what each keystroke in the trace panel costs).
void BM_TraceRatio(benchmark::State& state) {
  if (setup().engine->trace(kWorstCase).ruleName != "DefaultDeny") {
    state.SkipWithError("the worst case is decided early");
    return;
  }
  ratio(state, [](const Setup& s) { benchmark::DoNotOptimize(s.engine->trace(kWorstCase)); });
}
BENCHMARK(BM_TraceRatio)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Compiling the rules (once per document change, on a worker thread).
void BM_BuildRatio(benchmark::State& state) {
  ratio(state, [](const Setup& s) { benchmark::DoNotOptimize(RuleEngine::build(s.model)); });
}
BENCHMARK(BM_BuildRatio)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole lint: compiling the rules and judging every pair.
void BM_LintRatio(benchmark::State& state) {
  ratio(state, [](const Setup& s) {
    benchmark::DoNotOptimize(analysis::lintRules(*RuleEngine::build(s.model)));
  });
  const auto report = analysis::lintRules(*setup().engine);
  state.counters["findings"] = static_cast<double>(report.findings.size());
}
BENCHMARK(BM_LintRatio)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// One trace alone, for profiling.
void BM_Trace(benchmark::State& state) {
  const auto& engine = *setup().engine;
  for (auto _ : state)
    benchmark::DoNotOptimize(engine.trace(kWorstCase));
}
BENCHMARK(BM_Trace)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
