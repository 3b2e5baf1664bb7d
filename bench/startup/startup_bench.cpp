// Start-up time of velmora-gui, from starting the process to the first drawn frame of its
// login view, as a ratio to a bare GTK 3 window written in C (bare_window.c: one label,
// 1280x940, no application object) timed the same way in the same run, and beside a
// minimal gtkmm application (minimal_window.cpp); and the resident size after a login
// beside the bare window's, both once settled.
//
// Each program writes "velmora-startup <milestone> <CLOCK_MONOTONIC ns>" to standard
// error when VELMORA_STARTUP_PROBE is set; the time is that stamp less the one taken just
// before the process was started. Runs rotate between the three programs; every run gets
// an empty settings folder, so velmora-gui opens on its login view.
//
// Goals in a Release build: the counter "ratio" (median velmora-gui / median bare window)
// at most 1.5, and "rss_ratio" at most 1.4. Run under a display and a session bus, as on a
// desktop: xvfb-run -a dbus-run-session -- build/<x>/bin/bench_startup
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "agent.h"
#include "app/core/providers/config_provider.h"
#include "app/core/services/file_preferences.h"
#include "app/core/services/tls_trust_io.h"
#include "clock.h"
#include "http.h"
#include "server.h"
#include "tls.h"

// Last: its macros (None, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace velmora {
namespace {

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-startup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One started program, its standard error read line by line on the main loop.
class Run {
 public:
  Run(const char* program, const std::filesystem::path& configHome) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDERR_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE));
    g_subprocess_launcher_setenv(launcher, "VELMORA_STARTUP_PROBE", "1", TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", configHome.c_str(), TRUE);
    const char* argv[] = {program, nullptr};
    GError* error = nullptr;
    started_ = monotonicNs();
    process_ = g_subprocess_launcher_spawnv(launcher, argv, &error);
    g_object_unref(launcher);
    if (process_ == nullptr) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("could not start " + std::string(program) + ": " + message);
    }
    lines_ = g_data_input_stream_new(g_subprocess_get_stderr_pipe(process_));
  }
  ~Run() {
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(lines_);
    g_object_unref(process_);
  }

  // Runs the main loop until the program reports `milestone`; the time from the start of
  // the process to it, in milliseconds. Gives up after a minute.
  double waitFor(const std::string& milestone) {
    const std::string prefix = "velmora-startup " + milestone + " ";
    GCancellable* giveUp = g_cancellable_new();
    const guint watchdog = g_timeout_add_seconds(
        60,
        [](gpointer cancellable) {
          g_cancellable_cancel(G_CANCELLABLE(cancellable));
          return G_SOURCE_REMOVE;
        },
        giveUp);
    std::optional<double> elapsed;
    while (std::optional<std::string> line = readLine(giveUp)) {
      if (line->rfind(prefix, 0) == 0) {
        elapsed = (std::stoll(line->substr(prefix.size())) - started_) / 1e6;
        break;
      }
    }
    if (!g_cancellable_is_cancelled(giveUp)) g_source_remove(watchdog);
    g_object_unref(giveUp);
    if (!elapsed) throw std::runtime_error("no " + milestone + " from the program");
    return *elapsed;
  }

  // The program's resident size now, in MiB.
  double residentMiB() const {
    std::ifstream status("/proc/" + std::string(g_subprocess_get_identifier(process_)) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmRSS:") {
        double kib = 0;
        status >> kib;
        return kib / 1024;
      }
      status.ignore(1 << 16, '\n');
    }
    return 0;
  }

 private:
  // One line of standard error, read on the main loop (which meanwhile serves whatever
  // else runs on it); none at the end of the stream or when `giveUp` is cancelled.
  std::optional<std::string> readLine(GCancellable* giveUp) {
    struct Pending {
      bool done = false;
      char* line = nullptr;
    } pending;
    g_data_input_stream_read_line_async(
        lines_, G_PRIORITY_DEFAULT, giveUp,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          p->line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result,
                                                         nullptr, nullptr);
          p->done = true;
        },
        &pending);
    while (!pending.done)
      g_main_context_iteration(nullptr, TRUE);
    if (pending.line == nullptr) return std::nullopt;
    std::string line = pending.line;
    g_free(pending.line);
    return line;
  }

  long long started_ = 0;
  GSubprocess* process_ = nullptr;
  GDataInputStream* lines_ = nullptr;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeToFirstFrame(const char* program, const char* milestone) {
  TempDir config;
  Run run(program, config.path());
  return run.waitFor(milestone);
}

// The three programs in every iteration, in rotating order; the iteration time is
// velmora-gui's.
void BM_StartupToLoginFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("needs a display (run under xvfb-run)");
    return;
  }
  // Warm the file and font caches once for each.
  timeToFirstFrame(BARE_WINDOW_PROGRAM, "first-frame");
  timeToFirstFrame(MINIMAL_WINDOW_PROGRAM, "first-frame");
  timeToFirstFrame(VELMORA_GUI_PROGRAM, "login-frame");
  std::vector<double> gui, minimal, bare;
  int turn = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          gui.push_back(timeToFirstFrame(VELMORA_GUI_PROGRAM, "login-frame"));
          break;
        case 1:
          minimal.push_back(timeToFirstFrame(MINIMAL_WINDOW_PROGRAM, "first-frame"));
          break;
        default:
          bare.push_back(timeToFirstFrame(BARE_WINDOW_PROGRAM, "first-frame"));
      }
    }
    turn = (turn + 1) % 3;
    state.SetIterationTime(gui.back() / 1000);
  }
  state.counters["velmora_ms"] = median(gui);
  state.counters["minimal_ms"] = median(minimal);
  state.counters["bare_ms"] = median(bare);
  state.counters["ratio"] = median(gui) / median(bare);
  state.counters["gtkmm_ratio"] = median(gui) / median(minimal);
  state.counters["minimal_vs_bare"] = median(minimal) / median(bare);
}
BENCHMARK(BM_StartupToLoginFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// Runs the main loop (which serves the agent in this process) for `seconds`.
void settle(int seconds) {
  bool done = false;
  g_timeout_add_seconds(
      seconds,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &done);
  while (!done)
    g_main_context_iteration(nullptr, TRUE);
}

// The toolkit keeps the visuals it chose for OpenGL in a property of the display's root
// window: the first program on a display loads the GL driver to choose them (on an X
// server without a GPU a software driver of about 45 MB), every later one reads the
// property and loads no driver. Removing it makes the next program start as the first.
void forgetToolkitVisuals() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "GDK_VISUALS", False));
  XSync(display, False);
  XCloseDisplay(display);
}

// How long after the first frame the resident size is read: on an X server without a GPU
// the toolkit loads a software GL driver of about 45 MB after its first frame, in every
// program that lets it (velmora-gui keeps it from loading one).
constexpr int kSettleSeconds = 10;

// The resident size of velmora-gui logged in (a remembered session to the demo agent in
// this process, restored at start, with both documents loaded) beside the bare window's,
// each read kSettleSeconds after its first frame.
void BM_ResidentSizeAfterLogin(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("needs a display (run under xvfb-run)");
    return;
  }
  TempDir agentState;
  agent::ManualClock clock;
  agent::AgentOptions options;
  options.stateDir = agentState.path() / "state";
  options.passwordIterations = 1000;
  options.log = [](const std::string&) {};
  agent::Agent demo(options, clock);
  agent::ServerOptions serverOptions;
  serverOptions.port = 0;
  serverOptions.certificate =
      agent::makeSelfSigned("velmora-demo-agent", {"IP:127.0.0.1"}, false, 30);
  serverOptions.log = options.log;
  agent::Server server(demo, serverOptions);

  double gui = 0, bare = 0, guiCached = 0, bareCached = 0;
  for (auto _ : state) {
    agent::Request login;
    login.method = "POST";
    login.path = "/api/v1/auth/login";
    login.headers["content-type"] = "application/json";
    login.body = nlohmann::json{
        {"username", agent::kFactoryAdminName},
        {"password", agent::kDefaultAdminPassword},
        {"remember",
         true}}.dump();
    // The login answers once the password is checked, away from the loop.
    std::optional<agent::Response> answered;
    demo.dispatch(std::move(login), [&answered](agent::Response r) { answered = std::move(r); });
    while (!answered)
      g_main_context_iteration(nullptr, TRUE);
    const agent::Response answer = std::move(*answered);
    const auto reply = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !reply.is_object() || !reply.contains("token")) {
      state.SkipWithError(("the demo agent refused the login: " + answer.body).c_str());
      return;
    }
    const std::string token = reply.at("token").get<std::string>();

    TempDir config;
    {
      const std::string url = "https://127.0.0.1:" + std::to_string(server.port());
      FilePreferences preferences((config.path() / "velmora-gui" / "preferences.json").string());
      preferences.setString(ConfigProvider::kUrlKey, url);
      preferences.setString(ConfigProvider::kTokenKey, token);
      preferences.setString(ConfigProvider::kRoleKey, "admin");
      preferences.setString(ConfigProvider::kUserKey, agent::kFactoryAdminName);
      preferences.setBool(ConfigProvider::kRememberKey, true);
      setTrustedFingerprint(preferences, *addressKeyForUrl(url),
                            agent::certificateFingerprint(serverOptions.certificate.cert));
    }
    const auto guiResident = [&] {
      Run run(VELMORA_GUI_PROGRAM, config.path());
      run.waitFor("session-ready");
      settle(kSettleSeconds);
      return run.residentMiB();
    };
    const auto bareResident = [] {
      TempDir empty;
      Run run(BARE_WINDOW_PROGRAM, empty.path());
      run.waitFor("first-frame");
      settle(kSettleSeconds);
      return run.residentMiB();
    };
    // Each as the first program on the display (the bare window loads the GL driver,
    // velmora-gui does not) ...
    forgetToolkitVisuals();
    gui = guiResident();
    forgetToolkitVisuals();
    bare = bareResident();
    // ... and each after another program (neither loads it), as on a desktop in use.
    guiCached = guiResident();
    bareCached = bareResident();
  }
  state.counters["velmora_rss_mib"] = gui;
  state.counters["bare_rss_mib"] = bare;
  state.counters["rss_ratio"] = gui / bare;
  state.counters["velmora_rss_no_gl_mib"] = guiCached;
  state.counters["bare_rss_no_gl_mib"] = bareCached;
  state.counters["rss_ratio_no_gl"] = guiCached / bareCached;
}
BENCHMARK(BM_ResidentSizeAfterLogin)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
