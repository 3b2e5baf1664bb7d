#include "ids.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "agent.h"
#include "config_store.h"
#include "router.h"
#include "simulation.h"

namespace velmora::agent {

namespace {
constexpr double kSlotSec = 60.0;
constexpr double kMeanPerSlot = 0.6;
constexpr auto kLiveSpan = std::chrono::hours(24);
constexpr auto kHistorySpan = std::chrono::hours(24 * 7);

enum class Kind { inbound, webAttack, outbound, download, decoder };

struct Signature {
  long long sid;
  const char* msg;
  const char* ruleCategory;
  const char* classification;
  int severity;
  const char* proto;  // "" for decoder alerts without IP
  int port;
  Kind kind;
  double weight;
};

const std::vector<Signature>& signatures() {
  static const std::vector<Signature> list = {
      {2001219, "ET SCAN Potential SSH Scan", "scan", "Attempted Information Leak", 2, "TCP", 22,
       Kind::inbound, 6},
      {2010935, "ET SCAN Suspicious inbound to MSSQL port 1433", "scan", "Potentially Bad Traffic",
       2, "TCP", 1433, Kind::inbound, 4},
      {2010937, "ET SCAN Suspicious inbound to mySQL port 3306", "scan", "Potentially Bad Traffic",
       2, "TCP", 3306, Kind::inbound, 3},
      {2002910, "ET SCAN Potential VNC Scan 5900-5920", "scan", "Attempted Information Leak", 2,
       "TCP", 5900, Kind::inbound, 3},
      {2009582, "ET SCAN NMAP -sS window 1024", "scan", "Attempted Information Leak", 2, "TCP", 443,
       Kind::inbound, 3},
      {2008578, "ET SCAN Sipvicious Scan", "scan", "Attempted Information Leak", 2, "UDP", 5060,
       Kind::inbound, 2},
      {2400001, "ET DROP Spamhaus DROP Listed Traffic Inbound group 2", "drop", "Misc Attack", 2,
       "TCP", 445, Kind::inbound, 3},
      {2403303, "ET CINS Active Threat Intelligence Poor Reputation IP group 4", "ciarmy",
       "Misc Attack", 2, "TCP", 23, Kind::inbound, 4},
      {2024364, "ET SCAN Possible Nmap User-Agent Observed", "scan", "Web Application Attack", 1,
       "TCP", 80, Kind::webAttack, 1},
      {2034647, "ET EXPLOIT Apache log4j RCE Attempt (http ldap) (Inbound)", "exploit",
       "Attempted Administrator Privilege Gain", 1, "TCP", 80, Kind::webAttack, 0.6},
      {2011716, "ET WEB_SERVER Possible SQL Injection Attempt UNION SELECT", "web_server",
       "Web Application Attack", 1, "TCP", 443, Kind::webAttack, 0.8},
      {2013028, "ET POLICY curl User-Agent Outbound", "policy", "Attempted Information Leak", 2,
       "TCP", 80, Kind::outbound, 3},
      {2013031, "ET POLICY Python-urllib/ Suspicious User Agent", "policy",
       "Attempted Information Leak", 2, "TCP", 80, Kind::outbound, 1.5},
      {2027758, "ET DNS Query for .to TLD", "dns", "Potentially Bad Traffic", 2, "UDP", 53,
       Kind::outbound, 2},
      {2027865, "ET INFO Observed DNS Query to .cloud TLD", "info", "Potentially Bad Traffic", 2,
       "UDP", 53, Kind::outbound, 3},
      {2019416, "ET POLICY SSLv3 outbound connection from client vulnerable to POODLE attack",
       "policy", "Potentially Bad Traffic", 3, "TCP", 443, Kind::outbound, 1},
      {2003089, "ET GAMES STEAM Connection (v2)", "games", "Potential Corporate Privacy Violation",
       1, "TCP", 27030, Kind::outbound, 1.5},
      {2008581, "ET P2P BitTorrent DHT ping request", "p2p",
       "Potential Corporate Privacy Violation", 1, "UDP", 6881, Kind::outbound, 0.7},
      {2024897, "ET USER_AGENTS Go HTTP Client User-Agent", "user_agents", "Misc activity", 3,
       "TCP", 80, Kind::outbound, 2},
      {2018959, "ET POLICY PE EXE or DLL Windows file download HTTP", "policy",
       "Potential Corporate Privacy Violation", 1, "TCP", 80, Kind::download, 1},
      {2200121, "SURICATA Ethertype unknown", "decoder-events", "Generic Protocol Command Decode",
       3, "", 0, Kind::decoder, 12},
      {2200074, "SURICATA TCPv4 invalid checksum", "decoder-events",
       "Generic Protocol Command Decode", 3, "TCP", 443, Kind::decoder, 4},
      {2210045, "SURICATA STREAM Packet with invalid ack", "stream-events",
       "Generic Protocol Command Decode", 3, "TCP", 443, Kind::decoder, 5},
      {2221010, "SURICATA HTTP unable to match response to request", "app-layer-events",
       "Generic Protocol Command Decode", 3, "TCP", 80, Kind::decoder, 3}};
  return list;
}

struct Category {
  const char* name;
  int total;
};

const std::vector<Category>& categories() {
  static const std::vector<Category> list = {{"app-layer-events", 120},
                                             {"attack_response", 131},
                                             {"ciarmy", 1},
                                             {"coinminer", 315},
                                             {"current_events", 402},
                                             {"decoder-events", 162},
                                             {"dns", 84},
                                             {"dos", 73},
                                             {"drop", 1},
                                             {"exploit", 2107},
                                             {"exploit_kit", 1911},
                                             {"games", 96},
                                             {"hunting", 3290},
                                             {"info", 1208},
                                             {"malware", 9812},
                                             {"mobile_malware", 2413},
                                             {"p2p", 158},
                                             {"phishing", 5234},
                                             {"policy", 1322},
                                             {"scan", 391},
                                             {"shellcode", 204},
                                             {"stream-events", 79},
                                             {"user_agents", 61},
                                             {"web_client", 297},
                                             {"web_server", 4795},
                                             {"web_specific_apps", 12140},
                                             {"worm", 19}};
  return list;
}

const Signature* signatureBySid(long long sid) {
  for (const auto& s : signatures()) {
    if (s.sid == sid) return &s;
  }
  return nullptr;
}

const Json& idsSection(const Json& doc) {
  static const Json none = Json::object();
  return doc.contains("ids") && doc["ids"].is_object() ? doc["ids"] : none;
}

std::set<long long> silencedSids(const Json& ids) {
  std::set<long long> out;
  const Json& list = ids.value("disabled_signatures", Json::array());
  if (!list.is_array()) return out;
  for (const auto& s : list) {
    if (s.is_object() && s.contains("sid") && s["sid"].is_number_integer())
      out.insert(s["sid"].get<long long>());
  }
  return out;
}

std::set<std::string> offCategories(const Json& ids) {
  std::set<std::string> out;
  const Json& list = ids.value("disabled_categories", Json::array());
  if (!list.is_array()) return out;
  for (const auto& c : list) {
    if (c.is_string())
      out.insert(c.get<std::string>());
    else if (c.is_number())
      out.insert(c.dump());
  }
  return out;
}
}  // namespace

void IdsEngine::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/diagnostics/security-events", Access::session,
             [this](const Request& r) { return Response::json(securityEvents(r)); });
  router.add("GET", "/api/v1/ids/rules", Access::session,
             [this](const Request&) { return Response::json(rules()); });
  router.add("POST", "/api/v1/ids/rules", Access::admin,
             [this](const Request& r) { return Response::json(change(requireBody(r)), 202); });
}

bool IdsEngine::enabled() const {
  return idsSection(sim_.running()).value("enabled", false);
}

std::vector<Alert> IdsEngine::slotAlerts(long long slot) {
  std::vector<Alert> out;
  Rng count(sim_.hash({hashText("ids-count"), static_cast<std::uint64_t>(slot)}));
  int n = count.poisson(kMeanPerSlot, 32);
  if (n == 0) return out;
  const SimNetwork& net = sim_.network();
  const Json& ids = idsSection(sim_.running());
  const SimInterface* monitored = net.byDevice(ids.value("interface", ""));
  if (!monitored) monitored = net.wan();
  if (!monitored) return out;
  bool onWan = monitored->wan;
  const SimInterface* wan = net.wan();
  std::vector<const SimHost*> inside, servers;
  TimePoint now = sim_.now();
  for (const auto& h : net.hosts) {
    if (!h.onlineAt(now)) continue;
    if (onWan || h.device == monitored->device) inside.push_back(&h);
    if (h.role == "server" && (onWan || h.device == monitored->device)) servers.push_back(&h);
  }
  double total = 0;
  for (const auto& s : signatures())
    total += s.weight;
  for (int i = 0; i < n; ++i) {
    Rng rng(sim_.hash(
        {hashText("ids"), static_cast<std::uint64_t>(slot), static_cast<std::uint64_t>(i)}));
    Alert a;
    a.at = fromSeconds((static_cast<double>(slot) + rng.uniform()) * kSlotSec);
    double x = rng.uniform() * total;
    const Signature* sig = &signatures().back();
    for (const auto& s : signatures()) {
      if ((x -= s.weight) < 0) {
        sig = &s;
        break;
      }
    }
    a.severity = sig->severity;
    a.signature = sig->msg;
    a.sid = sig->sid;
    a.category = sig->classification;
    a.protocol = sig->proto;
    std::string wanIp = wan ? wan->address : monitored->address;
    auto insideAddress = [&](const SimHost* h) { return onWan ? wanIp : h->ip; };
    switch (sig->kind) {
      case Kind::inbound:
        if (!onWan) continue;  // scans stop at the WAN
        a.srcIp = publicAddress(rng);
        a.dstIp = wanIp;
        break;
      case Kind::webAttack: {
        if (servers.empty()) continue;
        const SimHost* target = rng.pick(servers);
        a.srcIp = publicAddress(rng);
        a.dstIp = onWan ? wanIp : target->ip;
        break;
      }
      case Kind::outbound:
      case Kind::download: {
        if (inside.empty()) continue;
        const SimHost* h = rng.pick(inside);
        a.srcIp = insideAddress(h);
        a.dstIp = publicAddress(rng);
        if (sig->kind == Kind::download) std::swap(a.srcIp, a.dstIp);
        break;
      }
      case Kind::decoder:
        if (std::string(sig->proto).empty()) break;  // no IP header to show
        if (inside.empty()) continue;
        a.srcIp = publicAddress(rng);
        a.dstIp = insideAddress(rng.pick(inside));
        break;
    }
    bool toInside = sig->kind == Kind::download || sig->kind == Kind::decoder ||
                    sig->kind == Kind::inbound || sig->kind == Kind::webAttack;
    if (!a.protocol.empty()) {
      int ephemeral = rng.range(32768, 60999);
      if (toInside) {
        a.srcPort =
            sig->kind == Kind::download || sig->kind == Kind::decoder ? sig->port : ephemeral;
        a.dstPort =
            sig->kind == Kind::download || sig->kind == Kind::decoder ? ephemeral : sig->port;
      } else {
        a.srcPort = ephemeral;
        a.dstPort = sig->port;
      }
    }
    out.push_back(std::move(a));
  }
  return out;
}

std::vector<Alert> IdsEngine::alerts(TimePoint from, TimePoint to, const std::string& severity,
                                     std::size_t limit) {
  std::vector<Alert> out;
  if (!enabled() || to <= from || limit == 0) return out;
  const Json& ids = idsSection(sim_.running());
  std::set<long long> silenced = silencedSids(ids);
  std::set<std::string> off = offCategories(ids);
  long long first = static_cast<long long>(std::floor(seconds(from) / kSlotSec));
  long long last = static_cast<long long>(std::floor(seconds(to) / kSlotSec));
  for (long long slot = last; slot >= first; --slot) {
    std::vector<Alert> in = slotAlerts(slot);
    std::sort(in.begin(), in.end(), [](const Alert& a, const Alert& b) { return a.at > b.at; });
    for (auto& a : in) {
      if (a.at < from || a.at >= to || silenced.count(a.sid)) continue;
      if (off.count(signatureBySid(a.sid)->ruleCategory)) continue;
      bool pass =
          severity.empty() ||
          (severity == "blocking" ? a.severity <= 2 : std::to_string(a.severity) == severity);
      if (!pass) continue;
      out.push_back(std::move(a));
      if (out.size() == limit) return out;
    }
  }
  return out;
}

std::map<std::string, long long> IdsEngine::alertsByAddress(TimePoint from, TimePoint to) {
  std::map<std::string, long long> counts;
  from = std::max(from, sim_.now() - kHistorySpan);
  for (const auto& a : alerts(from, to, "", static_cast<std::size_t>(-1))) {
    if (!a.srcIp.empty()) ++counts[a.srcIp];
    if (!a.dstIp.empty() && a.dstIp != a.srcIp) ++counts[a.dstIp];
  }
  return counts;
}

Json IdsEngine::securityEvents(const Request& request) {
  auto param = [&](const char* key, const std::string& fallback) {
    auto it = request.query.find(key);
    return it == request.query.end() || it->second.empty() ? fallback : it->second;
  };
  std::string source = param("source", "live");
  if (source != "live" && source != "history")
    throw HttpError{400, "\"source\" is live or history."};
  std::string severity = param("severity", "");
  if (!severity.empty() && severity != "1" && severity != "2" && severity != "3" &&
      severity != "blocking") {
    throw HttpError{400, "\"severity\" is 1, 2, 3 or blocking."};
  }
  std::string limitText = param("limit", "1000");
  if (limitText.size() > 5 || limitText.find_first_not_of("0123456789") != std::string::npos) {
    throw HttpError{400, "\"limit\" must be a whole number."};
  }
  std::size_t limit = std::clamp<std::size_t>(std::stoul(limitText), 1, 5000);
  bool live = source == "live";
  TimePoint now = sim_.now();
  std::vector<Alert> list =
      alerts(now - (live ? kLiveSpan : kHistorySpan), now + Millis(1), severity, limit);
  if (live) std::reverse(list.begin(), list.end());  // eve.json: oldest first, newest last
  Json out = Json::array();
  for (const auto& a : list) {
    std::string stamp = live ? sim_.eveTime(a.at) : sim_.fastLogTime(a.at);
    out.push_back({{"timestamp", stamp},
                   {"severity", a.severity},
                   {"signature", a.signature},
                   {"sid", a.sid},
                   {"category", a.category},
                   {"src_ip", a.srcIp},
                   {"src_port", a.srcPort},
                   {"dst_ip", a.dstIp},
                   {"dst_port", a.dstPort},
                   {"protocol", a.protocol}});
  }
  return out;
}

void IdsEngine::syncAutoBlock() {
  const TimePoint now = sim_.now();
  const TimePoint from = blockedUntil_ ? std::max(*blockedUntil_, now - kLiveSpan) : now;
  blockedUntil_ = now;
  const Json& ids = idsSection(sim_.running());
  if (!ids.value("auto_block", false) || from >= now) return;
  const std::string objectId = ids.value("auto_block_object_id", "");
  const Json& severityValue = ids.value("auto_block_severity", Json(2));
  const int limit = severityValue.is_number_integer() ? severityValue.get<int>() : 2;
  if (objectId.empty()) return;
  std::set<std::string> own;
  for (const auto& i : sim_.network().interfaces) {
    if (!i.address.empty()) own.insert(i.address);
  }
  std::vector<std::string> sources;
  for (const Alert& a : alerts(from, now, "", static_cast<std::size_t>(-1))) {
    if (a.severity > limit || a.srcIp.empty() || own.count(a.srcIp)) continue;
    if (std::find(sources.begin(), sources.end(), a.srcIp) == sources.end())
      sources.push_back(a.srcIp);
  }
  if (sources.empty()) return;
  // Oldest first, as they were blocked.
  std::reverse(sources.begin(), sources.end());
  agent_.config().maintain([&](Json& doc) {
    if (!doc.contains("objects") || !doc["objects"].is_array()) return false;
    bool changed = false;
    for (Json& object : doc["objects"]) {
      if (!object.is_object() || object.value("id", "") != objectId) continue;
      Json& values = object["values"];
      if (!values.is_array()) values = Json::array();
      for (const std::string& ip : sources) {
        if (std::find(values.begin(), values.end(), Json(ip)) != values.end()) continue;
        values.push_back(ip);
        changed = true;
      }
    }
    return changed;
  });
  agent_.log("ids: auto-block added " + std::to_string(sources.size()) + " source address(es)");
}

std::string IdsEngine::updateStatus() const {
  if (!changedAt_) return "inactive";
  auto since = agent_.clock().now() - *changedAt_;
  if (since < std::chrono::seconds(3)) return "activating";
  if (since < kRuleReloadTime) return "active";
  return "inactive";
}

Json IdsEngine::rules() const {
  const Json& ids = idsSection(sim_.running());
  std::set<long long> silenced = silencedSids(ids);
  std::set<std::string> off = offCategories(ids);
  Json cats = Json::array();
  for (const auto& c : categories()) {
    int silencedHere = 0;
    for (long long sid : silenced) {
      const Signature* s = signatureBySid(sid);
      if (s && c.name == std::string(s->ruleCategory)) ++silencedHere;
    }
    bool disabled = off.count(c.name) > 0;
    int enabledCount = disabled ? 0 : std::max(0, c.total - c.total / 11 - silencedHere);
    cats.push_back(
        {{"name", c.name}, {"total", c.total}, {"enabled", enabledCount}, {"disabled", disabled}});
  }
  Json sigs = Json::array();
  const Json& list = ids.value("disabled_signatures", Json::array());
  if (list.is_array()) {
    for (const auto& s : list) {
      if (!s.is_object()) continue;
      sigs.push_back({{"sid", s.value("sid", 0LL)},
                      {"signature", s.value("signature", "")},
                      {"disabled_at", s.value("disabled_at", "")}});
    }
  }
  return {{"categories", cats}, {"disabled_signatures", sigs}, {"update_status", updateStatus()}};
}

Json IdsEngine::change(const Json& body) {
  static const std::vector<std::string> keys = {"enable_category", "disable_category",
                                                "silence_sid", "unsilence_sid"};
  if (body.size() != 1 || std::find(keys.begin(), keys.end(), body.begin().key()) == keys.end()) {
    throw HttpError{
        400, "Send exactly one of enable_category, disable_category, silence_sid, unsilence_sid."};
  }
  std::string action = body.begin().key();
  const Json& value = body.begin().value();
  if (!sim_.running().contains("ids") || !sim_.running()["ids"].is_object()) {
    throw HttpError{409, "Intrusion detection is not configured."};
  }
  std::function<bool(Json&)> edit;
  if (action == "enable_category" || action == "disable_category") {
    if (!value.is_string()) throw HttpError{400, "The category must be a text."};
    std::string name = value.get<std::string>();
    bool known = std::any_of(categories().begin(), categories().end(),
                             [&](const Category& c) { return name == c.name; });
    if (!known) throw HttpError{404, "No rule category of that name."};
    bool disable = action == "disable_category";
    edit = [name, disable](Json& doc) {
      if (!doc.contains("ids") || !doc["ids"].is_object()) return false;
      Json& list = doc["ids"]["disabled_categories"];
      if (!list.is_array()) list = Json::array();
      auto it = std::find(list.begin(), list.end(), Json(name));
      if (disable && it == list.end()) {
        list.push_back(name);
        return true;
      }
      if (!disable && it != list.end()) {
        list.erase(it);
        return true;
      }
      return false;
    };
  } else {
    if (!value.is_number_integer() || value.get<long long>() <= 0) {
      throw HttpError{400, "The signature id must be a positive integer."};
    }
    long long sid = value.get<long long>();
    bool silence = action == "silence_sid";
    if (!silence && !silencedSids(idsSection(sim_.running())).count(sid)) {
      throw HttpError{404, "That signature is not silenced."};
    }
    const Signature* known = signatureBySid(sid);
    std::string text = known ? known->msg : "";
    std::string at = isoTime(agent_.clock().now());
    edit = [sid, silence, text, at](Json& doc) {
      if (!doc.contains("ids") || !doc["ids"].is_object()) return false;
      Json& list = doc["ids"]["disabled_signatures"];
      if (!list.is_array()) list = Json::array();
      auto it = std::find_if(list.begin(), list.end(), [&](const Json& s) {
        return s.is_object() && s.value("sid", 0LL) == sid;
      });
      if (silence && it == list.end()) {
        Json entry = {{"sid", sid}, {"disabled_at", at}};
        if (!text.empty()) entry["signature"] = text;
        list.push_back(entry);
        return true;
      }
      if (!silence && it != list.end()) {
        list.erase(it);
        return true;
      }
      return false;
    };
  }
  agent_.config().maintain(edit);
  changedAt_ = agent_.clock().now();
  agent_.log("ids: " + action + " " + value.dump() + "; reloading the rules");
  return {{"status", "update_started"}, {"update_status", updateStatus()}};
}

}  // namespace velmora::agent
