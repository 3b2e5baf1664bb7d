// tr() against a plain hash-map look-up of the same keys (the baseline), and trp().
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core/i18n/localization.h"

namespace {

using velmora::TranslationTable;

std::vector<std::string> someKeys() {
  std::vector<std::string> keys;
  const auto rows = TranslationTable::builtIn().rows();
  for (std::size_t i = 0; i < rows.size(); i += 7)
    keys.emplace_back(rows[i].key);
  return keys;
}

// Baseline: one lookup in an unordered_map holding the Swedish column.
void BM_HashMapLookup(benchmark::State& state) {
  std::unordered_map<std::string_view, std::string_view> map;
  for (const auto& row : TranslationTable::builtIn().rows())
    map.emplace(row.key, row.texts[0]);
  const auto keys = someKeys();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()])->second);
  }
}
BENCHMARK(BM_HashMapLookup);

void BM_Tr(benchmark::State& state) {
  const auto keys = someKeys();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmora::tr(keys[i++ % keys.size()]));
  }
}
BENCHMARK(BM_Tr);

void BM_TrMissFallsBackToKey(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(velmora::tr("no.such.key"));
}
BENCHMARK(BM_TrMissFallsBackToKey);

void BM_Trp(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velmora::trp("provider.error.login_failed", {{"url", "https://192.168.1.1:8443"}}));
  }
}
BENCHMARK(BM_Trp);

}  // namespace

BENCHMARK_MAIN();
