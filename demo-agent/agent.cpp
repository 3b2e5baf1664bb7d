#include "agent.h"

#include <iostream>
#include <random>

#include "auth.h"
#include "backup.h"
#include "config_store.h"
#include "devices.h"
#include "dhcp_leases.h"
#include "faults.h"
#include "feeds.h"
#include "firewall_log.h"
#include "ids.h"
#include "log_text.h"
#include "monitoring.h"
#include "notifications.h"
#include "seed_config.h"
#include "services.h"
#include "simulation.h"
#include "state_files.h"
#include "system.h"
#include "tools.h"
#include "vpn.h"
#include "work_queue.h"

namespace velmora::agent {

void logToStderr(const std::string& line) {
  std::cerr << line << std::endl;
}

Agent::Agent(AgentOptions options, Clock& clock) : options_(std::move(options)), clock_(clock) {
  offload_ = options_.offload;
  if (!offload_) {
    work_ = std::make_unique<WorkQueue>(kKeyWorkThreads, kKeyWorkQueue);
    offload_ = [work = work_.get()](std::function<void()> job, std::function<void()> done) {
      return work->submit(std::move(job), std::move(done));
    };
  }
  files_ = std::make_unique<StateFiles>(options_.stateDir);
  for (const std::string& name : files_->removedLeftovers()) {
    log("state: removed " + name + ", left by a write that did not end");
  }
  keys_ = std::make_unique<ApplianceKeys>(loadOrCreateKeys(*files_));
  auth_ = std::make_unique<AuthService>(*files_, clock_, options_.passwordIterations,
                                        options_.adminPassword, offload_, options_.loginLimits);
  config_ = std::make_unique<ConfigStore>(
      *files_, clock_, [this](const std::string& line) { log(line); },
      [this](Json& doc) {
        // The public halves of the appliance's own keys are the agent's to state.
        if (doc.contains("openvpn") && doc["openvpn"].is_object()) {
          doc["openvpn"]["ca_cert_pem"] = keys_->openvpnCa.cert;
        }
        if (doc.contains("wireguard") && doc["wireguard"].is_object()) {
          doc["wireguard"]["server_public_key"] = keys_->wireguard.publicKey;
        }
      },
      files_->exists("config.json") ? Json() : seedConfiguration(*keys_, clock_.now()));
  system_ = std::make_unique<SystemInfo>(*this);
  notifications_ = std::make_unique<NotificationSettings>(*files_);
  backup_ = std::make_unique<BackupService>(*this);
  std::uint64_t seed = options_.seed
                           ? *options_.seed
                           : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  sim_ = std::make_unique<Simulation>(*this, seed);
  faults_ = std::make_unique<FaultInjector>(clock_);
  monitoring_ = std::make_unique<Monitoring>(*sim_);
  services_ = std::make_unique<ServiceManager>(*this);
  firewallLog_ = std::make_unique<FirewallLog>(*sim_);
  ids_ = std::make_unique<IdsEngine>(*this, *sim_);
  devices_ = std::make_unique<DeviceStats>(*sim_, *firewallLog_, *ids_);
  leases_ = std::make_unique<DhcpLeases>(*sim_);
  tools_ = std::make_unique<DiagnosticTools>(*this, *sim_);
  vpn_ = std::make_unique<VpnService>(*this);
  feeds_ = std::make_unique<Feeds>(*this, *sim_);

  router_ = std::make_unique<Router>(
      [this](const std::string& token) { return auth_->authenticate(token); });
  auth_->registerRoutes(*router_);
  config_->registerRoutes(*router_);
  system_->registerRoutes(*router_);
  notifications_->registerRoutes(*router_);
  backup_->registerRoutes(*router_);
  monitoring_->registerRoutes(*router_);
  services_->registerRoutes(*router_);
  firewallLog_->registerRoutes(*router_);
  ids_->registerRoutes(*router_);
  devices_->registerRoutes(*router_);
  leases_->registerRoutes(*router_);
  tools_->registerRoutes(*router_);
  vpn_->registerRoutes(*router_);
  feeds_->registerRoutes(*router_);
}

Agent::~Agent() = default;

void Agent::log(const std::string& line) const {
  options_.log(escapeForLog(line));
}

void Agent::dispatch(Request request, Reply reply) {
  if (request.path == kFaultPath && options_.faultPath) {
    faults_->administer(request, reply);
    return;
  }
  if (faults_->intercept(request, reply, [this](Request r, Reply next) {
        dispatchNow(std::move(r), std::move(next));
      })) {
    return;
  }
  dispatchNow(std::move(request), std::move(reply));
}

void Agent::dispatchNow(Request request, Reply reply) {
  if (restarting()) {
    reply(Response::text(503, "The agent is restarting."));
    return;
  }
  try {
    ids_->syncAutoBlock();
  } catch (const std::exception& e) {
    // The request is answered all the same; the blocks are added with a later one.
    log(std::string("ids: the auto-block could not be saved: ") + e.what());
  }
  router_->dispatch(std::move(request), std::move(reply));
}

Response Agent::handle(Request request) {
  std::optional<Response> answer;
  dispatch(std::move(request), [&answer](Response r) { answer = std::move(r); });
  return answer ? std::move(*answer) : Response::text(500, "The route answers later.");
}

void Agent::simulateRestart() {
  restartUntil_ = clock_.now() + options_.restartTime;
}

bool Agent::restarting() const {
  return clock_.now() < restartUntil_;
}

Json Agent::exportState() const {
  return {{"config", config_->exportState()},
          {"users", auth_->exportUsers()},
          {"notifications", notifications_->exportState()},
          {"keys", keys_->toJson()}};
}

void Agent::importState(const Json& state) {
  if (!state.is_object()) throw HttpError{400, "The backup holds no state."};
  ApplianceKeys keys = ApplianceKeys::fromJson(state.value("keys", Json()));
  Json configBefore = config_->snapshot();
  Json notificationsBefore = notifications_->exportState();
  ApplianceKeys keysBefore = *keys_;
  try {
    config_->importState(state.value("config", Json()));
    notifications_->importState(state.value("notifications", Json()));
    replaceKeys(keys);
    // Last: it ends every session, and it checks the list before it changes anything.
    auth_->importUsers(state.value("users", Json()));
  } catch (...) {
    config_->importState(configBefore);
    notifications_->importState(notificationsBefore);
    replaceKeys(keysBefore);
    throw;
  }
}

void Agent::factoryReset(const std::string& adminRecord) {
  replaceKeys(ApplianceKeys::generate());
  config_->reset(seedConfiguration(*keys_, clock_.now()));
  notifications_->reset();
  auth_->resetToFactory(adminRecord);
}

void Agent::replaceKeys(const ApplianceKeys& keys) {
  saveKeys(*files_, keys);
  *keys_ = keys;
}

}  // namespace velmora::agent
