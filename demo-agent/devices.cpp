#include "devices.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "firewall_log.h"
#include "ids.h"
#include "router.h"
#include "simulation.h"

namespace velmora::agent {

namespace {
using Weights = std::vector<std::pair<const char*, double>>;

const std::vector<std::string>& categoryOrder() {
  static const std::vector<std::string> order = {"streaming", "social", "messaging", "gaming",
                                                 "work",      "cloud",  "updates",   "smarthome",
                                                 "ads",       "web",    "other"};
  return order;
}

const Weights& profile(const std::string& role) {
  static const std::map<std::string, Weights> profiles = {
      {"laptop",
       {{"work", .3},
        {"web", .2},
        {"cloud", .15},
        {"updates", .1},
        {"streaming", .1},
        {"ads", .05},
        {"messaging", .05},
        {"other", .05}}},
      {"desktop",
       {{"work", .35}, {"web", .25}, {"updates", .15}, {"cloud", .1}, {"ads", .05}, {"other", .1}}},
      {"phone",
       {{"social", .35},
        {"streaming", .2},
        {"messaging", .15},
        {"web", .12},
        {"ads", .08},
        {"updates", .05},
        {"other", .05}}},
      {"tablet", {{"streaming", .4}, {"web", .2}, {"social", .2}, {"ads", .1}, {"updates", .1}}},
      {"tv", {{"streaming", .85}, {"updates", .1}, {"ads", .05}}},
      {"speaker", {{"streaming", .9}, {"smarthome", .1}}},
      {"nas", {{"cloud", .6}, {"updates", .2}, {"other", .2}}},
      {"printer", {{"updates", .5}, {"other", .5}}},
      {"camera", {{"smarthome", .9}, {"other", .1}}},
      {"thermostat", {{"smarthome", .95}, {"other", .05}}},
      {"smarthome", {{"smarthome", .95}, {"other", .05}}},
      {"server", {{"web", .5}, {"updates", .2}, {"other", .3}}}};
  auto it = profiles.find(role);
  return it == profiles.end() ? profiles.at("desktop") : it->second;
}

const std::vector<std::string>& domainsOf(const std::string& category) {
  static const std::map<std::string, std::vector<std::string>> domains = {
      {"streaming", {"googlevideo.com", "nflxvideo.net", "svtplay.se", "spotify.com", "twitch.tv"}},
      {"social", {"instagram.com", "facebook.com", "tiktokcdn.com", "reddit.com", "linkedin.com"}},
      {"messaging", {"whatsapp.net", "signal.org", "discord.com", "telegram.org"}},
      {"gaming", {"steamcontent.com", "epicgames.com", "xboxlive.com", "roblox.com"}},
      {"work", {"teams.microsoft.com", "outlook.office.com", "zoom.us", "slack.com", "github.com"}},
      {"cloud",
       {"dropbox.com", "icloud.com", "drive.google.com", "onedrive.live.com", "backblazeb2.com"}},
      {"updates",
       {"windowsupdate.com", "swcdn.apple.com", "deb.debian.org", "registry-1.docker.io",
        "registry.npmjs.org"}},
      {"smarthome", {"tuyaeu.com", "shelly.cloud", "meethue.com", "sonos.com", "nest.com"}},
      {"ads",
       {"doubleclick.net", "google-analytics.com", "googletagmanager.com", "scorecardresearch.com",
        "criteo.com"}},
      {"web", {"wikipedia.org", "svd.se", "cloudflare.com", "stackoverflow.com", "dn.se"}}};
  static const std::vector<std::string> none;
  auto it = domains.find(category);
  return it == domains.end() ? none : it->second;
}

long long whole(double v) {
  return static_cast<long long>(std::llround(std::max(0.0, v)));
}

std::optional<std::chrono::seconds> typesPeriod(const std::string& resolution) {
  using std::chrono::hours;
  if (resolution == "1h") return hours(48);
  if (resolution == "1d") return hours(24 * 90);
  return devicePeriod(resolution);
}

int intParam(const Request& r, const char* key, int fallback, int low, int high) {
  auto it = r.query.find(key);
  if (it == r.query.end() || it->second.empty()) return fallback;
  const std::string& v = it->second;
  if (v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos) {
    throw HttpError{400, std::string("\"") + key + "\" must be a whole number."};
  }
  return std::clamp(std::stoi(v), low, high);
}

std::string textParam(const Request& r, const char* key, const std::string& fallback) {
  auto it = r.query.find(key);
  return it == r.query.end() || it->second.empty() ? fallback : it->second;
}
}  // namespace

std::optional<std::chrono::seconds> devicePeriod(const std::string& resolution) {
  using std::chrono::hours;
  if (resolution == "1m") return hours(3);
  if (resolution == "5m") return hours(48);
  if (resolution == "1h") return hours(24 * 90);
  if (resolution == "1d") return hours(24 * 730);
  return std::nullopt;
}

void DeviceStats::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/dashboard/devices", Access::session, [this](const Request& r) {
    std::string res = textParam(r, "res", "5m");
    if (!devicePeriod(res)) throw HttpError{400, "\"res\" is 1m, 5m, 1h or 1d."};
    bool live = textParam(r, "live", "0") == "1";
    return Response::json(devices(res, intParam(r, "spark", 30, 0, 120), live));
  });
  router.add("GET", "/api/v1/dashboard/traffic-types", Access::session, [this](const Request& r) {
    std::string res = textParam(r, "res", "1h");
    if (!typesPeriod(res)) throw HttpError{400, "\"res\" is 1h or 1d."};
    return Response::json(
        trafficTypes(res, textParam(r, "ip", ""), intParam(r, "domains", 20, 1, 100)));
  });
}

Json DeviceStats::devices(const std::string& resolution, int spark, bool live) {
  const SimNetwork& net = sim_.network();
  TimePoint now = sim_.now();
  TimePoint from = now - *devicePeriod(resolution);
  long long sampledAt = static_cast<long long>(std::floor(seconds(now)));
  auto blocked = log_.deniedBySource(from, now);
  auto alerts = ids_.alertsByAddress(from, now);
  const double window = live ? 2.0 : 10.0;
  Json list = Json::array();
  Json zones = Json::object();
  double totalRx = 0, totalTx = 0, rxBps = 0, txBps = 0;
  for (const auto& h : net.hosts) {
    bool online = h.onlineAt(now);
    TimePoint windowStart = now - Millis(static_cast<long long>(window * 1000));
    double hostRxBps = online ? h.rxBytes(windowStart, now) / window : 0;
    double hostTxBps = online ? h.txBytes(windowStart, now) / window : 0;
    double rx = h.rxBytes(from, now), tx = h.txBytes(from, now);
    Json sparkline = Json::array();
    if (spark > 0) {
      double bucket = std::max(60.0, 3600.0 / spark);
      for (int k = spark - 1; k >= 0; --k) {
        TimePoint end = now - Millis(static_cast<long long>(k * bucket * 1000));
        TimePoint start = end - Millis(static_cast<long long>(bucket * 1000));
        sparkline.push_back({{"t", static_cast<long long>(seconds(end))},
                             {"rx", whole(h.rxBytes(start, end))},
                             {"tx", whole(h.txBytes(start, end))}});
      }
    }
    Rng rng(
        sim_.hash({hashText("seen"), hashText(h.mac), static_cast<std::uint64_t>(sampledAt / 30)}));
    long long lastSeen = online ? sampledAt - rng.range(0, 25)
                                : static_cast<long long>(seconds(h.leftAt.value_or(h.firstSeen)));
    auto count = [](const std::map<std::string, long long>& m, const std::string& ip) {
      auto it = m.find(ip);
      return it == m.end() ? 0LL : it->second;
    };
    list.push_back(
        {{"ip", h.ip},
         {"mac", h.mac},
         {"hostname", h.hostname},
         {"vendor", h.vendor},
         {"interface", h.device},
         {"zone", h.zone},
         {"online", online},
         {"randomized_mac", h.randomizedMac},
         {"first_seen", static_cast<long long>(seconds(h.firstSeen))},
         {"last_seen", lastSeen},
         {"rx_bps", whole(hostRxBps)},
         {"tx_bps", whole(hostTxBps)},
         {"rx_bytes", whole(rx)},
         {"tx_bytes", whole(tx)},
         {"blocked_connections", count(blocked, h.ip)},
         {"ids_alerts", count(alerts, h.ip) + (h.ipv6.empty() ? 0 : count(alerts, h.ipv6))},
         {"is_new", now - h.firstSeen < std::chrono::hours(24)},
         {"sparkline", sparkline}});
    Json& z = zones[h.zone];
    if (z.is_null()) z = {{"t", sampledAt}, {"rx", 0LL}, {"tx", 0LL}};
    z["rx"] = z["rx"].get<long long>() + whole(rx);
    z["tx"] = z["tx"].get<long long>() + whole(tx);
    totalRx += static_cast<double>(whole(rx));  // the totals add up what is listed
    totalTx += static_cast<double>(whole(tx));
    rxBps += hostRxBps;
    txBps += hostTxBps;
  }
  return {{"devices", list},
          {"zones", zones},
          {"totals", {{"rx", whole(totalRx)}, {"tx", whole(totalTx)}}},
          {"total_rx_bps", whole(rxBps)},
          {"total_tx_bps", whole(txBps)},
          {"resolution", resolution},
          {"sampled_at", sampledAt}};
}

Json DeviceStats::trafficTypes(const std::string& resolution, const std::string& ip, int domains) {
  const SimNetwork& net = sim_.network();
  const Json& doc = sim_.running();
  const Json ids = doc.contains("ids") && doc["ids"].is_object() ? doc["ids"] : Json::object();
  TimePoint now = sim_.now(), from = now - *typesPeriod(resolution);
  const SimInterface* monitored = net.byDevice(ids.value("interface", ""));
  bool running = ids.value("enabled", false) && monitored;
  bool inside = running && !monitored->wan;
  const SimInterface* wan = net.wan();
  std::string wanIp = wan ? wan->address : "";

  std::map<std::string, std::map<std::string, std::pair<double, double>>> perDevice;
  Json names = Json::object();
  if (running) {
    for (const auto& h : net.hosts) {
      const SimInterface* at = net.byDevice(h.device);
      bool seen =
          !inside || h.device == monitored->device || (at && at->parent == monitored->device);
      if (!seen) continue;
      std::string address = inside ? h.ip : wanIp;
      if (!ip.empty() && address != ip) continue;
      double rx = 1.15 * h.rxBytes(from, now), tx = 1.15 * h.txBytes(from, now);
      for (const auto& [category, share] : profile(h.role)) {
        auto& cell = perDevice[address][category];
        cell.first += rx * share;
        cell.second += tx * share;
      }
      if (inside) names[address] = h.hostname;
    }
    if (!inside && perDevice.count(wanIp)) {
      const Json& settings = doc.value("settings", Json::object());
      names[wanIp] = settings.value("hostname", "firewall") + " (WAN)";
    }
  }
  std::map<std::string, std::pair<double, double>> totals;
  Json devicesJson = Json::object();
  for (const auto& [address, cats] : perDevice) {
    Json list = Json::array();
    for (const auto& name : categoryOrder()) {
      auto it = cats.find(name);
      if (it == cats.end()) continue;
      list.push_back(
          {{"category", name}, {"rx", whole(it->second.first)}, {"tx", whole(it->second.second)}});
      totals[name].first += it->second.first;
      totals[name].second += it->second.second;
    }
    devicesJson[address] = list;
  }
  Json categories = Json::array();
  std::vector<std::pair<std::string, double>> domainBytes;
  static const double shares[] = {0.4, 0.25, 0.15, 0.12, 0.08};
  for (const auto& name : categoryOrder()) {
    auto it = totals.find(name);
    if (it == totals.end()) continue;
    categories.push_back(
        {{"category", name}, {"rx", whole(it->second.first)}, {"tx", whole(it->second.second)}});
    const auto& list = domainsOf(name);
    for (std::size_t d = 0; d < list.size() && d < 5; ++d) {
      domainBytes.emplace_back(list[d], (it->second.first + it->second.second) * shares[d]);
    }
  }
  std::sort(domainBytes.begin(), domainBytes.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  Json top = Json::array();
  for (std::size_t d = 0; d < domainBytes.size() && static_cast<int>(d) < domains; ++d) {
    top.push_back({{"domain", domainBytes[d].first}, {"bytes", whole(domainBytes[d].second)}});
  }
  return {{"categories", categories}, {"per_device", devicesJson}, {"top_domains", top},
          {"device_names", names},    {"resolution", resolution},  {"ids_on_inside", inside}};
}

}  // namespace velmora::agent
