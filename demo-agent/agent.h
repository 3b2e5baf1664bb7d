#pragma once
// The agent's state object: the state directory, the clock, every module and the router
// that maps API requests onto them. The HTTPS server (server.h) only carries requests to
// dispatch(); tests call dispatch() or handle() directly.
//
// Adding an area of the API: write a module with registerRoutes(Router&) and call it from
// the constructor in agent.cpp, next to the others.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "clock.h"
#include "crypto.h"
#include "http.h"
#include "login_guard.h"
#include "router.h"

namespace velmora::agent {

class AuthService;
class BackupService;
class ConfigStore;
class DeviceStats;
class DhcpLeases;
class DiagnosticTools;
class FaultInjector;
class Feeds;
class FirewallLog;
class IdsEngine;
class Monitoring;
class ServiceManager;
class Simulation;
class VpnService;
class NotificationSettings;
class StateFiles;
class SystemInfo;
class WorkQueue;
struct ApplianceKeys;

// The appliance's factory-default administrator password. The agent uses it only as the
// default of --admin-password: the password "master" gets at first start and after a
// factory reset.
inline constexpr const char* kDefaultAdminPassword = "Copperlanterns5813#";
inline constexpr const char* kFactoryAdminName = "master";
inline constexpr int kDefaultPasswordIterations = 600000;

using LogSink = std::function<void(const std::string&)>;
// Writes one line to stderr.
void logToStderr(const std::string& line);

// The agent's own threads for password hashes and backup keys, and how many jobs may wait
// for them before a request answers 503.
inline constexpr unsigned kKeyWorkThreads = 2;
inline constexpr std::size_t kKeyWorkQueue = 16;

struct AgentOptions {
  std::filesystem::path stateDir;
  std::string adminPassword = kDefaultAdminPassword;
  // PBKDF2 rounds for new password records (tests use fewer).
  int passwordIterations = kDefaultPasswordIterations;
  // Key derivation of new backups (tests use a cheaper one).
  ScryptParams backupKdf;
  // How long a simulated restart (upgrade, restore, factory reset) refuses requests.
  Millis restartTime{8000};
  // Every line the agent logs, escaped (log_text.h); the server logs its request lines on
  // its own.
  LogSink log = logToStderr;
  // Where password hashes and backup keys are derived, so that they never hold up other
  // requests; none: on the agent's own threads (kKeyWorkThreads, kKeyWorkQueue). Tests
  // run them in place.
  Offload offload;
  LoginLimits loginLimits;
  // Serve the fault-injection path "/_faults" (faults.h) to this machine; without it the
  // path is unknown. Faults given at start need no path.
  bool faultPath = false;
  // Seed of the simulated network and its traffic; none picks a random one.
  std::optional<std::uint64_t> seed;
};

class Agent {
 public:
  // Loads the state directory, or fills it with a fresh appliance at first start. Throws
  // std::runtime_error when a state file is damaged.
  Agent(AgentOptions options, Clock& clock);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Answers a request through `reply`, exactly once. The fault-injection path ("/_faults",
  // faults.h) and the faults in force come first.
  void dispatch(Request request, Reply reply);
  // For routes that answer at once: the answer, or 500 when the route is asynchronous.
  Response handle(Request request);

  Router& router() { return *router_; }
  Clock& clock() { return clock_; }
  const AgentOptions& options() const { return options_; }
  const Offload& offload() const { return offload_; }
  const StateFiles& files() const { return *files_; }
  AuthService& auth() { return *auth_; }
  ConfigStore& config() { return *config_; }
  SystemInfo& system() { return *system_; }
  NotificationSettings& notifications() { return *notifications_; }
  const ApplianceKeys& keys() const { return *keys_; }
  Simulation& simulation() { return *sim_; }
  FaultInjector& faults() { return *faults_; }
  ServiceManager& services() { return *services_; }
  FirewallLog& firewallLog() { return *firewallLog_; }
  IdsEngine& ids() { return *ids_; }
  DhcpLeases& leases() { return *leases_; }
  void log(const std::string& line) const;

  // A simulated restart: every request answers 503 until the restart time has passed.
  void simulateRestart();
  bool restarting() const;

  // The whole state as one JSON value (backups), and back. importState replaces
  // everything or, when a part is refused, nothing; it throws HttpError 400 then.
  Json exportState() const;
  void importState(const Json& state);
  // Back to a freshly installed appliance with new keys; the firmware version stays.
  // `adminRecord`: the password record of "master" (hashed off the event loop).
  void factoryReset(const std::string& adminRecord);

 private:
  void replaceKeys(const ApplianceKeys& keys);
  void dispatchNow(Request request, Reply reply);

  AgentOptions options_;
  Clock& clock_;
  std::unique_ptr<WorkQueue> work_;  // when no offload was given
  Offload offload_;
  std::unique_ptr<StateFiles> files_;
  std::unique_ptr<ApplianceKeys> keys_;
  std::unique_ptr<AuthService> auth_;
  std::unique_ptr<ConfigStore> config_;
  std::unique_ptr<SystemInfo> system_;
  std::unique_ptr<NotificationSettings> notifications_;
  std::unique_ptr<BackupService> backup_;
  std::unique_ptr<Simulation> sim_;
  std::unique_ptr<FaultInjector> faults_;
  std::unique_ptr<Monitoring> monitoring_;
  std::unique_ptr<ServiceManager> services_;
  std::unique_ptr<FirewallLog> firewallLog_;
  std::unique_ptr<IdsEngine> ids_;
  std::unique_ptr<DeviceStats> devices_;
  std::unique_ptr<DhcpLeases> leases_;
  std::unique_ptr<DiagnosticTools> tools_;
  std::unique_ptr<VpnService> vpn_;
  std::unique_ptr<Feeds> feeds_;
  std::unique_ptr<Router> router_;
  TimePoint restartUntil_{};
};

}  // namespace velmora::agent
