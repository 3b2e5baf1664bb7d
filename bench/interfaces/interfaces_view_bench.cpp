// Building the interface editor for a document of 200 interfaces (a rebuild after every
// change builds it the same way), shown in a window and laid out, reported as a ratio to
// building a plain list of 200 rows (a label and a switch each) in the same window
// ("ratio_to_plain_list") and as a fraction of a 100 ms response budget
// ("budget_fraction", goal at most 1). The longest single turn of the main loop while the
// view first shows and while one interface is switched off is reported as a fraction of a
// 50 ms stall budget ("first_show_stall_fraction", "edit_stall_fraction", goal at most 1):
// the cards of a long list are built a batch per turn, and an edit rebuilds only the card
// that changed.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "agent.h"
#include "app/ui/theme/theme_ui.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/interfaces/interfaces_screen.h"
#include "app/core/services/preferences.h"
#include "tests/support/run_loop.h"
#include "tests/support_agent/agent_thread.h"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr int kInterfaces = 200;
constexpr double kBudgetSeconds = 0.100;

// A document of 200 interfaces: plain cards and VLANs, half of them serving DHCP.
ConfigModel twoHundred(const ConfigModel& seed) {
  std::vector<InterfaceModel> list;
  for (int i = 0; i < kInterfaces; ++i) {
    InterfaceModel ifc;
    const bool vlan = i % 3 != 0;
    ifc.id = "if_bench_" + std::to_string(i);
    ifc.name = i % 4 == 0 ? "" : "Network " + std::to_string(i);
    ifc.parent = vlan ? "eth1" : "";
    ifc.vlanId = vlan ? 100 + i : 0;
    ifc.device = vlan ? "eth1." + std::to_string(ifc.vlanId) : "ens" + std::to_string(i);
    ifc.zone = i == 0 ? "WAN" : "Z" + std::to_string(i % 12);
    ifc.addressType = i % 5 == 0 ? "dhcp" : "static";
    ifc.ipv4 = "10." + std::to_string(i) + ".0.1/24";
    ifc.dnsServers = ImmutableList<std::string>{"1.1.1.1"};
    if (i % 2 == 1) {
      ifc.dhcp = share(DHCPConfigModel{.enabled = true,
                                       .rangeStart = "10." + std::to_string(i) + ".0.100",
                                       .rangeEnd = "10." + std::to_string(i) + ".0.200"});
    }
    list.push_back(std::move(ifc));
  }
  return seed.copyWith({.interfaces = ImmutableList<InterfaceModel>(std::move(list))});
}

struct Session {
  Session() {
    currentLanguage = AppLanguage::en;
    installApplicationStyle();
    provider = std::make_unique<ConfigProvider>(prefs, timers);
    provider->changeAgentUrl(agent.url());
    provider->api.trustFingerprint(agent.fingerprint());
    testing::blockOn(provider->login(agent::kFactoryAdminName, agent::kDefaultAdminPassword));
    testing::blockOn(provider->updateCandidate(twoHundred(*provider->workingConfig())));
    window.set_default_size(1280, 940);
    window.show();
  }
  // Runs the main loop until `done`, answering the longest single turn in seconds.
  static double longestTurn(const std::function<bool()>& done) {
    double longest = 0;
    while (!done()) {
      const auto start = Clock::now();
      g_main_context_iteration(nullptr, TRUE);
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return longest;
  }
  // Shows `view` in the window, lays it out and draws it; then takes it away again.
  template <class Build>
  double timeShown(Build build) {
    const auto start = Clock::now();
    std::unique_ptr<Gtk::Widget> view = build();
    window.add(*view);
    window.show_all();
    testing::drainMainContext();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window.remove();
    view.reset();
    testing::drainMainContext();
    return seconds;
  }

  testing::AgentThread agent;
  MemoryPreferences prefs;
  ManualTimerSource timers;
  std::unique_ptr<ConfigProvider> provider;
  Gtk::Window window;
};

std::unique_ptr<Gtk::Widget> plainList() {
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  for (int i = 0; i < kInterfaces; ++i) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Network " + std::to_string(i)),
                    Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<Gtk::Switch>(), Gtk::PACK_SHRINK);
    box->pack_start(*row, Gtk::PACK_SHRINK);
  }
  scroller->add(*box);
  return scroller;
}

void BM_InterfacesView200(benchmark::State& state) {
  static Session* session = new Session();  // lives for the process
  double plain = 0;
  double view = 0;
  for (auto _ : state) {
    plain += session->timeShown(plainList);
    const double seconds = session->timeShown(
        [] { return std::make_unique<InterfacesScreen>(*session->provider, session->timers); });
    view += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["ratio_to_plain_list"] = view / plain;
  state.counters["budget_fraction"] = view / state.iterations() / kBudgetSeconds;
}
BENCHMARK(BM_InterfacesView200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_InterfacesView200Stalls(benchmark::State& state) {
  static Session* session = new Session();
  constexpr double kStallBudgetSeconds = 0.050;
  double firstShow = 0;
  double edit = 0;
  for (auto _ : state) {
    auto view = std::make_unique<InterfacesScreen>(*session->provider, session->timers);
    session->window.add(*view);
    session->window.show_all();
    firstShow = std::max(firstShow, Session::longestTurn([&] {
                           return !view->rebuildPending() && !g_main_context_pending(nullptr);
                         }));
    // Switch the last interface off and on again: each store answers and rebuilds.
    const std::size_t last = session->provider->workingConfig()->interfaces.size() - 1;
    for (bool enabled : {false, true}) {
      bool stored = false;
      Scope scope;
      const ConfigModel& doc = *session->provider->workingConfig();
      scope.spawn(
          [](ConfigProvider& provider, ConfigModel next, bool& stored)
              -> Task<void> {
            Task<bool> storing = provider.updateCandidate(std::move(next));
            co_await storing;
            stored = true;
          }(*session->provider,
              doc.copyWith({.interfaces = doc.interfaces.with(
                                last, doc.interfaces[last].copyWith({.enabled = enabled}))}),
              stored));
      edit =
          std::max(edit, Session::longestTurn([&] {
                     return stored && !view->rebuildPending() && !g_main_context_pending(nullptr);
                   }));
    }
    session->window.remove();
    view.reset();
    testing::drainMainContext();
  }
  state.counters["first_show_stall_fraction"] = firstShow / kStallBudgetSeconds;
  state.counters["edit_stall_fraction"] = edit / kStallBudgetSeconds;
}
BENCHMARK(BM_InterfacesView200Stalls)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
