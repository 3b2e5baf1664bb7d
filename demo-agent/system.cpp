#include "system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "agent.h"
#include "config_store.h"
#include "crypto.h"
#include "router.h"
#include "state_files.h"

namespace velmora::agent {

namespace {
constexpr int kCpuCores = 4;
constexpr double kMemoryTotalGb = 8.0;
constexpr double kDiskTotalGb = 64.0;

// A smooth, repeatable wobble in [-1, 1] for simulated load figures.
double wobble(double seconds, double period, double phase) {
  return 0.6 * std::sin(seconds / period + phase) + 0.4 * std::sin(seconds / (period * 0.37));
}

double round1(double v) {
  return std::round(v * 10.0) / 10.0;
}

std::string uptimeText(std::chrono::seconds up) {
  long long total = up.count();
  long long days = total / 86400, hours = total % 86400 / 3600, minutes = total % 3600 / 60;
  auto part = [](long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  std::string text = "up ";
  if (days > 0) text += part(days, "day") + ", ";
  if (days > 0 || hours > 0) text += part(hours, "hour") + ", ";
  return text + part(minutes, "minute");
}

bool knownVersion(const std::string& v) {
  return !v.empty() && v.size() <= 32 && std::all_of(v.begin(), v.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
}
}  // namespace

SystemInfo::SystemInfo(Agent& agent)
    : agent_(agent),
      bootTime_(agent.clock().now() - std::chrono::hours(51) - std::chrono::minutes(17)) {
  if (auto stored = agent_.files().readJson("system.json")) {
    try {
      state_ = parse(*stored);
    } catch (const HttpError& e) {
      throw std::runtime_error("the state file " + agent_.files().path("system.json").string() +
                               " is damaged: " + e.message);
    }
    return;
  }
  TimePoint now = agent_.clock().now();
  State fresh;
  fresh.agentVersion = "2.4.1";
  fresh.webuiVersion = "2.4.0";
  fresh.retained = {{"2.4.1", isoTime(now - std::chrono::hours(24 * 21))},
                    {"2.3.7", isoTime(now - std::chrono::hours(24 * 83))},
                    {"2.3.2", isoTime(now - std::chrono::hours(24 * 152))}};
  save(fresh);
}

void SystemInfo::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/version", Access::open, [this](const Request&) {
    return Response::json({{"version", agentVersion()}});
  });
  router.add("GET", "/api/v1/system", Access::session,
             [this](const Request&) { return Response::json(status()); });
  router.add("GET", "/api/v1/system/update/check", Access::session,
             [this](const Request&) { return Response::json(updateCheck()); });
  router.add("POST", "/api/v1/system/update/download", Access::admin,
             [this](const Request&) { return Response::json(download()); });
  router.add("POST", "/api/v1/system/update/apply", Access::admin,
             [this](const Request&) { return Response::json(install()); });
  router.add("GET", "/api/v1/system/versions", Access::session,
             [this](const Request&) { return Response::json(versions()); });
  router.add("POST", "/api/v1/system/versions/rollback", Access::admin, [this](const Request& r) {
    return Response::json(rollbackTo(requireText(requireBody(r), "version")));
  });
  router.add("GET", "/api/v1/system/timezones", Access::session,
             [this](const Request&) { return Response::json(timezoneReply()); });
}

Json SystemInfo::status() const {
  TimePoint now = agent_.clock().now();
  double t = std::chrono::duration<double>(now.time_since_epoch()).count();
  double cpu = round1(std::clamp(14.0 + 9.0 * wobble(t, 23.0, 0.0), 0.5, 100.0));
  double memory = round1(std::clamp(43.0 + 4.0 * wobble(t, 310.0, 1.0), 0.0, 100.0));
  double disk = 23.4;
  const Json& settings = agent_.config().running().value("settings", Json::object());
  Json packages = Json::array();
  for (const auto& p : rebootPackages_)
    packages.push_back(p);
  return {{"hostname", settings.value("hostname", "velmora")},
          {"version", state_.agentVersion},
          {"webui_version", state_.webuiVersion},
          {"uptime", uptimeText(std::chrono::duration_cast<std::chrono::seconds>(now - bootTime_))},
          {"uptime_sec", std::chrono::duration_cast<std::chrono::seconds>(now - bootTime_).count()},
          {"time", isoTime(now)},
          {"timezone", timezoneReply()["current"]},
          {"cpu", cpu},
          {"cpu_percent", cpu},
          {"cpu_cores", kCpuCores},
          {"memory", memory},
          {"mem_percent", memory},
          {"memory_total_gb", kMemoryTotalGb},
          {"memory_free_pct", round1(100.0 - memory)},
          {"disk", disk},
          {"disk_total_gb", kDiskTotalGb},
          {"disk_free_gb", round1(kDiskTotalGb * (100.0 - disk) / 100.0)},
          {"degraded_backends", degraded_},
          {"reboot_required", rebootRequired_},
          {"reboot_required_pkgs", packages},
          {"awaiting_confirmation", agent_.config().awaitingConfirmation()}};
}

void SystemInfo::setRebootRequired(bool required, std::vector<std::string> packages) {
  rebootRequired_ = required;
  rebootPackages_ = std::move(packages);
}

Json SystemInfo::updateCheck() const {
  bool newer =
      state_.agentVersion != kLatestAgentVersion || state_.webuiVersion != kLatestWebuiVersion;
  return {{"agent", {{"current", state_.agentVersion}, {"available", kLatestAgentVersion}}},
          {"webui", {{"current", state_.webuiVersion}, {"available", kLatestWebuiVersion}}},
          {"update_available", newer}};
}

Json SystemInfo::download() {
  if (state_.agentVersion == kLatestAgentVersion && state_.webuiVersion == kLatestWebuiVersion) {
    throw HttpError{409, "The firewall already runs the newest firmware."};
  }
  State next = state_;
  next.downloaded = kLatestAgentVersion;
  save(next);
  return {{"verified", true},
          {"version", kLatestAgentVersion},
          {"sha256", sha256Hex(std::string("velmora-firmware-") + kLatestAgentVersion)}};
}

Json SystemInfo::install() {
  if (state_.downloaded.empty()) {
    throw HttpError{409, "No verified firmware bundle has been downloaded."};
  }
  State next = state_;
  next.agentVersion = next.downloaded;
  next.webuiVersion = kLatestWebuiVersion;
  next.downloaded.clear();
  std::erase_if(next.retained, [&](const Retained& r) { return r.version == next.agentVersion; });
  next.retained.insert(next.retained.begin(),
                       Retained{next.agentVersion, isoTime(agent_.clock().now())});
  if (next.retained.size() > kRetainedVersions) next.retained.resize(kRetainedVersions);
  save(next);
  agent_.log("firmware: installing " + next.agentVersion + "; the agent restarts");
  agent_.simulateRestart();
  return {{"status", "installing"}, {"version", next.agentVersion}};
}

Json SystemInfo::versions() const {
  Json list = Json::array();
  for (const auto& r : state_.retained) {
    list.push_back({{"version", r.version}, {"archived_at", r.archivedAt}});
  }
  return {{"versions", list}, {"current", state_.agentVersion}};
}

Json SystemInfo::rollbackTo(const std::string& version) {
  auto it = std::find_if(state_.retained.begin(), state_.retained.end(),
                         [&](const Retained& r) { return r.version == version; });
  if (it == state_.retained.end())
    throw HttpError{404, "That version is not kept on the firewall."};
  if (version == state_.agentVersion) throw HttpError{409, "That version is already running."};
  State next = state_;
  next.agentVersion = version;
  next.downloaded.clear();
  save(next);
  agent_.log("firmware: reinstalling " + version + "; the agent restarts");
  agent_.simulateRestart();
  return {{"status", "installing"}, {"version", version}};
}

const std::vector<std::string>& SystemInfo::timezones() {
  static const std::vector<std::string> zones = [] {
    std::set<std::string> found{"UTC"};
    // The system's zone tables: country code(s), coordinates, zone name, comment.
    for (const char* table : {"/usr/share/zoneinfo/zone.tab", "/usr/share/zoneinfo/zone1970.tab"}) {
      std::ifstream in(table);
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string codes, coordinates, zone;
        if (std::getline(fields, codes, '\t') && std::getline(fields, coordinates, '\t') &&
            std::getline(fields, zone, '\t')) {
          found.insert(zone);
        }
      }
    }
    if (found.size() == 1) {
      found.insert({"Europe/Stockholm", "Europe/Oslo", "Europe/Copenhagen", "Europe/Helsinki",
                    "Europe/Berlin", "Europe/London", "Europe/Paris", "America/New_York",
                    "America/Chicago", "America/Los_Angeles", "Asia/Tokyo", "Asia/Singapore",
                    "Australia/Sydney"});
    }
    return std::vector<std::string>(found.begin(), found.end());
  }();
  return zones;
}

Json SystemInfo::timezoneReply() const {
  const Json& settings = agent_.config().running().value("settings", Json::object());
  std::string current = settings.value("timezone", "");
  return {{"available", timezones()}, {"current", current.empty() ? "UTC" : current}};
}

Json SystemInfo::exportState() const {
  return toJson(state_);
}

void SystemInfo::importState(const Json& state) {
  save(parse(state));
}

void SystemInfo::save(const State& next) {
  agent_.files().writeJson("system.json", toJson(next));
  state_ = next;
}

SystemInfo::State SystemInfo::parse(const Json& value) {
  if (!value.is_object()) throw HttpError{400, "The system state is missing."};
  State s;
  s.agentVersion = requireText(value, "agent_version");
  s.webuiVersion = requireText(value, "webui_version");
  s.downloaded = optionalText(value, "downloaded");
  if (!knownVersion(s.agentVersion)) throw HttpError{400, "The system state is damaged."};
  for (const auto& r : value.value("retained", Json::array())) {
    if (!r.is_object()) throw HttpError{400, "The system state is damaged."};
    s.retained.push_back({requireText(r, "version"), optionalText(r, "archived_at")});
  }
  return s;
}

Json SystemInfo::toJson(const State& s) {
  Json retained = Json::array();
  for (const auto& r : s.retained) {
    retained.push_back({{"version", r.version}, {"archived_at", r.archivedAt}});
  }
  return {{"agent_version", s.agentVersion},
          {"webui_version", s.webuiVersion},
          {"retained", retained},
          {"downloaded", s.downloaded}};
}

}  // namespace velmora::agent
