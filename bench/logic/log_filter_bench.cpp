// Parsing a filter and matching it against a full log answer (3,000 entries), as a
// ratio to a hand-written predicate that tests the same thing on the same targets.
// Goal: ratio at most 3.
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core/log_filter/log_filter.h"
#include "app/core/base/match_text.h"
#include "app/core/models/firewall_log_model.h"
#include "bench/logic/cpu_clock.h"

namespace velmora {
namespace {

constexpr const char* kExpression = "src:10.0.0.0/8 and not port:53 and (proto:tcp or action:deny)";

std::vector<FilterTarget> makeTargets(std::size_t n) {
  std::mt19937 rng(42);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* protocols[] = {"tcp", "udp", "icmp"};
  const char* objects[] = {"", "", "Web servers", "Lab"};
  const char* dirs[] = {"IN", "OUT", "INTERNAL"};
  std::vector<FilterTarget> targets;
  targets.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    FirewallLogModel e;
    e.timestamp = "2024-05-01T10:00:00Z";
    e.action = pick(3) == 0 ? "drop" : "accept";
    e.policyName = pick(4) == 0 ? "DefaultDeny" : "Allow web";
    e.srcIp = (pick(2) ? "10." : "192.168.") + std::to_string(pick(256)) + "." +
              std::to_string(pick(256)) + (pick(2) ? ".1" : "");
    e.dstIp = std::to_string(1 + pick(223)) + "." + std::to_string(pick(256)) + ".0." +
              std::to_string(pick(256));
    e.srcPort = pick(5) == 0 ? 0 : 1024 + pick(60000);
    e.dstPort = pick(3) == 0 ? 53 : (pick(2) ? 443 : 80);
    e.protocol = protocols[pick(3)];
    e.srcMac = "aa:bb:cc:dd:ee:0" + std::to_string(pick(10));
    e.dstMac = "11:22:33:44:55:66";
    e.inIface = "eth1";
    e.outIface = "eth0";
    targets.push_back(logFilterTargetOf(e, objects[pick(4)], objects[pick(4)], dirs[pick(3)]));
  }
  return targets;
}

// The expression above, written by hand with the same matching rules: an IPv4 network
// for src, exact integers for the ports, substrings for protocol and action.
bool anyString(const FilterTarget& t, const char* key, auto test) {
  auto it = t.find(key);
  if (it == t.end()) return false;
  for (const std::string& s : it->second) {
    if (!s.empty() && test(s)) return true;
  }
  return false;
}

bool containsLower(const std::string& s, std::string_view needle, std::string& scratch) {
  lowerTextInto(s, scratch);
  return scratch.find(needle) != std::string::npos;
}

bool handWritten(const FilterTarget& t) {
  std::string scratch;
  bool src = anyString(t, "src", [&](const std::string& s) {
    if (auto ip = parseIpv4(s)) return (*ip & 0xFF000000u) == 0x0A000000u;
    return containsLower(s, "10.0.0.0/8", scratch);
  });
  if (!src) return false;
  auto is53 = [&](const std::string& s) {
    if (auto n = parseDecimal(s)) return *n == 53;
    return containsLower(s, "53", scratch);
  };
  if (anyString(t, "sport", is53) || anyString(t, "dport", is53)) return false;
  if (anyString(t, "proto", [&](const std::string& s) { return containsLower(s, "tcp", scratch); }))
    return true;
  return anyString(t, "action",
                   [&](const std::string& s) { return containsLower(s, "deny", scratch); });
}

std::size_t runFilter(const std::vector<FilterTarget>& targets) {
  auto filter = LogFilter::parse(kExpression);
  std::size_t n = 0;
  for (const auto& t : targets)
    n += filter->matches(t) ? 1 : 0;
  return n;
}

std::size_t runHandWritten(const std::vector<FilterTarget>& targets) {
  std::size_t n = 0;
  for (const auto& t : targets)
    n += handWritten(t) ? 1 : 0;
  return n;
}

void BM_LogFilterParseAndMatch(benchmark::State& state) {
  const auto targets = makeTargets(3000);
  for (auto _ : state)
    benchmark::DoNotOptimize(runFilter(targets));
}
BENCHMARK(BM_LogFilterParseAndMatch);

void BM_LogFilterHandWrittenBaseline(benchmark::State& state) {
  const auto targets = makeTargets(3000);
  for (auto _ : state)
    benchmark::DoNotOptimize(runHandWritten(targets));
}
BENCHMARK(BM_LogFilterHandWrittenBaseline);

// Both in alternation, on the thread's CPU time, so that the ratio compares like with like; counter
// "ratio".
void BM_LogFilterRatio(benchmark::State& state) {
  const auto targets = makeTargets(3000);
  if (runFilter(targets) != runHandWritten(targets)) {
    state.SkipWithError("the filter and the hand-written predicate disagree");
    return;
  }
  using Clock = ThreadCpuClock;
  Clock::duration filter{}, baseline{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(runFilter(targets));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(runHandWritten(targets));
    auto t2 = Clock::now();
    filter += t1 - t0;
    baseline += t2 - t1;
  }
  state.counters["matches"] = static_cast<double>(runFilter(targets));
  state.counters["ratio"] =
      static_cast<double>(filter.count()) / static_cast<double>(baseline.count());
}
BENCHMARK(BM_LogFilterRatio)->MinTime(1.0);

}  // namespace
}  // namespace velmora
