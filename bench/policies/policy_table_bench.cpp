// Opening the rule table of a document with 5,000 rules and 2,000 objects, from creating
// the view to its first drawn frame, against a plain tree view showing the same 5,000 rows
// as text in eight columns, measured in the same run. The figure is "ratio_to_plain"
// (goal: at most 2). Run under an X server (xvfb-run).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "agent.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/policies/policies_screen.h"
#include "app/core/services/preferences.h"
#include "bench/policies/policy_bench_setup.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace {

using namespace velmora;
using bench::kObjects;
using bench::seconds;

constexpr int kRules = 5000;

ConfigModel bigDocument(const ConfigModel& base) {
  const std::vector<ObjectModel> objects = bench::hostObjects();
  static const char* kServices[] = {"HTTPS", "tcp:8443", "7000-8000", "udp:53", "ANY", "SSH"};
  static const char* kActions[] = {"accept", "drop", "reject", "accept"};
  std::vector<PolicyModel> policies;
  for (int i = 0; i < kRules; ++i) {
    PolicyModel p;
    p.id = "pol_b" + std::to_string(i);
    p.name = "Rule " + std::to_string(i) + " from branch office";
    p.sourceZone = i % 3 == 0 ? "LAN" : "LAN, GUEST";
    p.destZone = "WAN";
    p.sourceObj = "obj_b" + std::to_string(i % kObjects);
    p.destObj = i % 2 == 0 ? "ANY" : "obj_b" + std::to_string((i * 7) % kObjects);
    p.service = kServices[i % 6];
    p.action = kActions[i % 4];
    p.enabled = i % 5 != 0;
    policies.push_back(std::move(p));
  }
  return base.copyWith({.objects = ImmutableList<ObjectModel>(objects),
                        .policies = ImmutableList<PolicyModel>(policies)});
}

struct Session {
  Session() {
    bench::useApplicationStyle();
    provider = std::make_unique<ConfigProvider>(prefs, timers);
    provider->changeAgentUrl(agent.url());
    provider->api.trustFingerprint(agent.fingerprint());
    velmora::testing::blockOn(
        provider->login(agent::kFactoryAdminName, agent::kDefaultAdminPassword, false));
    velmora::testing::blockOn(provider->updateCandidate(bigDocument(*provider->workingConfig())));
  }
  velmora::testing::AgentThread agent;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
};

Session& session() {
  static Session s;
  return s;
}

// Shows `view` in a 1280 × 940 window and runs the loop until `drawn` has drawn once.
void firstFrame(Gtk::Widget& view, Gtk::Widget& drawn) {
  Gtk::Window window;
  window.set_default_size(1280, 940);
  window.add(view);
  bench::runUntilDrawn(drawn, [&window] { window.show_all(); });
  window.remove();
}

// The baseline: the same rows as plain text in a tree view with eight text columns.
void openPlainTree(const ConfigModel& document) {
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      for (auto& c : cells)
        add(c);
    }
    Gtk::TreeModelColumn<Glib::ustring> cells[8];
  } columns;
  Gtk::ScrolledWindow scroller;
  Gtk::TreeView tree;
  auto store = Gtk::ListStore::create(columns);
  for (std::size_t i = 0; i < document.policies.size(); ++i) {
    const PolicyModel& p = document.policies[i];
    auto row = *store->append();
    row[columns.cells[0]] = std::to_string(i + 1);
    row[columns.cells[1]] = p.action;
    row[columns.cells[2]] = p.name;
    row[columns.cells[3]] = p.service;
    row[columns.cells[4]] = p.sourceZone;
    row[columns.cells[5]] = p.destZone;
    row[columns.cells[6]] = p.service;
    row[columns.cells[7]] = p.enabled ? "on" : "off";
  }
  tree.set_model(store);
  for (int c = 0; c < 8; ++c)
    tree.append_column("c" + std::to_string(c), columns.cells[c]);
  scroller.add(tree);
  firstFrame(scroller, tree);
}

// Each iteration opens the plain tree and then the rule table, so both see the same load;
// the iteration's time is the rule table's.
void BM_OpenRuleTable(benchmark::State& state) {
  Session& s = session();
  double plain = 0, table = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    openPlainTree(*s.provider->workingConfig());
    plain += seconds(start);
    start = std::chrono::steady_clock::now();
    {
      PoliciesScreen screen(*s.provider, s.timers);
      firstFrame(screen, screen.table());
    }
    const double t = seconds(start);
    table += t;
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain / n * 1000;
  state.counters["table_ms"] = table / n * 1000;
  state.counters["ratio_to_plain"] = table / plain;
}

}  // namespace

BENCHMARK(BM_OpenRuleTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

int main(int argc, char** argv) {
  return velmora::bench::runBenchmarks(argc, argv);
}
