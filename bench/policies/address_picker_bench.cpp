// The rule editor's address picker with 2,000 objects: opening it to its first drawn list,
// then narrowing the list by typing a search, against a plain tree view showing the same
// names, measured in the same run. The figures are "open_ratio_to_plain" and
// "search_ratio_to_plain" (goal: at most 2 each). Run under an X server (xvfb-run).
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "app/ui/views/policies/policy_editor_pickers.h"
#include "app/core/views/policies/policy_editor_rules.h"
#include "bench/policies/policy_bench_setup.h"
#include "tests/support/run_loop.h"

namespace {

using namespace velmora;
using bench::seconds;

ConfigModel document() {
  ConfigModel d;
  return d.copyWith({.objects = ImmutableList<ObjectModel>(bench::hostObjects())});
}

// Runs the loop until `drawn` has drawn once after this call.
void nextFrame(Gtk::Widget& drawn) {
  bench::runUntilDrawn(drawn, [&drawn] { drawn.queue_draw(); });
}

struct Times {
  double open = 0, search = 0;
};

// The baseline: the picker's names in a plain tree view in a window; the search refills
// it with the names that match.
Times plainTree(const std::vector<std::string>& names, const std::string& search) {
  Times t;
  auto start = std::chrono::steady_clock::now();
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(name); }
    Gtk::TreeModelColumn<Glib::ustring> name;
  } columns;
  Gtk::Window window;
  window.set_default_size(560, 700);
  Gtk::ScrolledWindow scroller;
  Gtk::TreeView tree;
  auto store = Gtk::ListStore::create(columns);
  for (const std::string& name : names)
    (*store->append())[columns.name] = name;
  tree.set_model(store);
  tree.append_column("", columns.name);
  scroller.add(tree);
  window.add(scroller);
  window.show_all();
  nextFrame(tree);
  t.open = seconds(start);
  start = std::chrono::steady_clock::now();
  store->clear();
  for (const std::string& name : filteredChoices(names, search))
    (*store->append())[columns.name] = name;
  nextFrame(tree);
  t.search = seconds(start);
  return t;
}

void BM_AddressPicker(benchmark::State& state) {
  bench::useApplicationStyle();
  const ConfigModel doc = document();
  const std::vector<std::string> names = pickerChoices(doc);
  Gtk::Window owner;
  owner.set_default_size(1280, 940);
  owner.show_all();
  Times plain, picker;
  for (auto _ : state) {
    const Times p = plainTree(names, "host 19");
    plain.open += p.open;
    plain.search += p.search;
    auto start = std::chrono::steady_clock::now();
    {
      AddressPicker dialog(owner, owner, doc, {"LAN"}, [](std::vector<std::string>) {});
      nextFrame(dialog.choiceList());
      const double open = seconds(start);
      start = std::chrono::steady_clock::now();
      dialog.setSearch("host 19");
      nextFrame(dialog.choiceList());
      const double search = seconds(start);
      picker.open += open;
      picker.search += search;
      state.SetIterationTime(open + search);
    }
    velmora::testing::drainMainContext();
  }
  state.counters["open_ratio_to_plain"] = picker.open / plain.open;
  state.counters["search_ratio_to_plain"] = picker.search / plain.search;
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = picker.open / n * 1000;
  state.counters["search_ms"] = picker.search / n * 1000;
}

}  // namespace

BENCHMARK(BM_AddressPicker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

int main(int argc, char** argv) {
  return velmora::bench::runBenchmarks(argc, argv);
}
