// velmora-demo-agent: a stand-in for the appliance's agent, for running and testing the
// client without an appliance.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <glib.h>
#include <sys/resource.h>

#include "agent.h"
#include "faults.h"
#include "server.h"
#include "state_files.h"
#include "tls.h"

namespace {

constexpr const char* kUsage = R"(Usage: velmora-demo-agent [OPTIONS]

A stand-in for the Velmora firewall agent: serves the agent API over HTTPS with a
simulated small-office appliance behind it.

Options:
  --listen ADDR:PORT       where to listen (default 127.0.0.1:8443; [::1]:8443 for IPv6;
                           port 0 picks a free one)
  --state-dir DIR          where the agent keeps its state (default
                           $XDG_STATE_HOME/velmora-demo-agent, else
                           ~/.local/state/velmora-demo-agent)
  --admin-password PW      password of the factory administrator "master", used at first
                           start and after a factory reset (default: the appliance's
                           factory default, Copperlanterns5813#); other users of this
                           machine can read it in the process list
  --admin-password-file F  the same password, read from the first line of file F, so it
                           does not show in the process list
  --rotate-certificate     make a new HTTPS certificate before starting (clients that
                           pinned the old one will see a changed certificate)
  --seed N                 make the simulated network and its traffic reproducible
                           (default: a random seed at every start)
  --fault SPEC             start with a fault in force, SPEC being its JSON form, e.g.
                           '{"path": "/api/v1/diagnostics/bandwidth", "status": 500}'
                           (may be repeated)
  --fault-path             serve /_faults, where any program on this machine may add and
                           remove faults without logging in (for failure tests only)
  --help                   show this text

Sign in as "master". Everything is kept in the state directory; delete it to start
afresh.
)";

struct Options {
  std::string host = "127.0.0.1";
  int port = 8443;
  std::string stateDir;
  std::string adminPassword = velmora::agent::kDefaultAdminPassword;
  bool rotate = false;
  std::optional<std::uint64_t> seed;
  std::vector<std::string> faults;
  bool faultPath = false;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "velmora-demo-agent: " << message << "\n"
            << "Try --help.\n";
  std::exit(2);
}

bool parseListen(const std::string& text, Options& out) {
  std::string host, port;
  if (!text.empty() && text[0] == '[') {
    auto close = text.find("]:");
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty() || port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  int value = std::stoi(port);
  if (value > 65535) return false;
  out.host = host;
  out.port = value;
  return true;
}

Options parseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool inlineValue = false;
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    auto takeValue = [&]() {
      if (inlineValue) return value;
      if (i + 1 >= args.size()) fail(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--listen") {
      if (!parseListen(takeValue(), options)) fail("--listen wants ADDR:PORT");
    } else if (arg == "--state-dir") {
      options.stateDir = takeValue();
      if (options.stateDir.empty()) fail("--state-dir wants a directory");
    } else if (arg == "--admin-password") {
      options.adminPassword = takeValue();
      if (options.adminPassword.empty()) fail("--admin-password must not be empty");
    } else if (arg == "--admin-password-file") {
      const std::string path = takeValue();
      std::ifstream file(path);
      std::string line;
      if (!file || !std::getline(file, line)) fail("--admin-password-file: cannot read " + path);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) fail("--admin-password-file: the first line is empty");
      options.adminPassword = line;
    } else if (arg == "--rotate-certificate") {
      options.rotate = true;
    } else if (arg == "--seed") {
      std::string text = takeValue();
      if (text.empty() || text.size() > 19 ||
          text.find_first_not_of("0123456789") != std::string::npos) {
        fail("--seed wants a whole number");
      }
      options.seed = std::stoull(text);
    } else if (arg == "--fault") {
      options.faults.push_back(takeValue());
    } else if (arg == "--fault-path") {
      options.faultPath = true;
    } else {
      fail("unknown option " + arg);
    }
  }
  return options;
}

bool isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::agent;
  Options options = parseArguments(argc, argv);
  std::signal(SIGPIPE, SIG_IGN);
  // Room for the connections the server allows at once (ConnectionLimits) beside its own
  // files: many systems start a program with 1024.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096 &&
      files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(4096, files.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  try {
    AgentOptions agentOptions;
    agentOptions.stateDir = options.stateDir.empty() ? StateFiles::defaultDir()
                                                     : std::filesystem::path(options.stateDir);
    agentOptions.adminPassword = options.adminPassword;
    agentOptions.seed = options.seed;
    agentOptions.faultPath = options.faultPath;
    GLibClock clock;
    Agent agent(agentOptions, clock);
    for (const auto& spec : options.faults) {
      try {
        agent.faults().add(Fault::fromJson(parseJson(spec).value_or(Json())));
      } catch (const HttpError& e) {
        throw std::runtime_error("--fault " + spec + ": " + e.message);
      }
    }

    std::vector<std::string> names = {"DNS:localhost", "IP:127.0.0.1", "IP:::1"};
    if (!isLoopback(options.host) && options.host != "0.0.0.0" && options.host != "::") {
      names.push_back("IP:" + options.host);
    }
    ServerOptions serverOptions;
    serverOptions.host = options.host;
    serverOptions.port = static_cast<std::uint16_t>(options.port);
    serverOptions.certificate = loadOrCreateServerCertificate(agent.files(), options.rotate, names);
    Server server(agent, serverOptions);

    std::string shown =
        options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cerr << "velmora-demo-agent: listening on https://" << shown << ":" << server.port()
              << "\nvelmora-demo-agent: state in " << agentOptions.stateDir.string()
              << "\nvelmora-demo-agent: certificate SHA-256 "
              << certificateFingerprint(serverOptions.certificate.cert) << std::endl;
    if (!isLoopback(options.host)) {
      std::cerr << "velmora-demo-agent: warning: reachable from other machines; this is a demo "
                   "agent"
                << std::endl;
    }
    if (options.faultPath) {
      std::cerr << "velmora-demo-agent: faults may be injected at /_faults from this machine"
                << std::endl;
    }

    auto quit = [](gpointer data) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(data));
      return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGINT, quit, loop);
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    std::cerr << "velmora-demo-agent: stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "velmora-demo-agent: " << e.what() << std::endl;
    g_main_loop_unref(loop);
    return 1;
  }
  g_main_loop_unref(loop);
  return 0;
}
