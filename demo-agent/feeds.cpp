#include "feeds.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "agent.h"
#include "config_store.h"
#include "router.h"
#include "simulation.h"

namespace velmora::agent {

namespace {
Json* findById(Json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (auto& item : list) {
    if (item.is_object() && item.value("id", "") == id) return &item;
  }
  return nullptr;
}

const Json* findIn(const Json& doc, const char* listKey, const std::string& id) {
  if (!doc.contains(listKey) || !doc[listKey].is_array()) return nullptr;
  for (const auto& item : doc[listKey]) {
    if (item.is_object() && item.value("id", "") == id) return &item;
  }
  return nullptr;
}

const Json* blocklistIn(const Json& doc, const std::string& id) {
  if (!doc.contains("dns") || !doc["dns"].is_object()) return nullptr;
  return findIn(doc["dns"], "blocklists", id);
}

// An http(s) address with a host; the reason it is not one otherwise.
std::string urlProblem(const std::string& url) {
  std::string rest;
  if (url.rfind("https://", 0) == 0)
    rest = url.substr(8);
  else if (url.rfind("http://", 0) == 0)
    rest = url.substr(7);
  else
    return "The URL must begin with https:// or http://.";
  std::string host = rest.substr(0, rest.find_first_of("/:?#"));
  if (host.empty()) return "The URL names no host.";
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return "The URL holds blanks or control characters.";
  }
  if (host.size() > 8 && host.compare(host.size() - 8, 8, ".invalid") == 0) {
    return "Could not resolve host: " + host;
  }
  return "";
}

std::vector<std::string> cidrList(std::uint64_t key, int count, int minPrefix, int maxPrefix) {
  Rng rng(key);
  std::set<std::string> seen;
  std::vector<std::string> out;
  while (static_cast<int>(out.size()) < count) {
    auto ip = parseIpv4(publicAddress(rng));
    int prefix = rng.range(minPrefix, maxPrefix);
    std::uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
    std::string text =
        prefix == 32 ? ipv4Text(*ip) : ipv4Text(*ip & mask) + "/" + std::to_string(prefix);
    if (seen.insert(text).second) out.push_back(text);
  }
  return out;
}

std::string domainAt(std::uint64_t key, std::size_t i) {
  static const char* prefixes[] = {"ads",      "track",   "metrics",   "pixel",   "stats",
                                   "click",    "beacon",  "telemetry", "tag",     "analytics",
                                   "adserver", "promo",   "banner",    "counter", "log",
                                   "events",   "collect", "sync",      "srv",     "cdn"};
  static const char* words[] = {"alpha",  "nova",   "zenith", "apex",   "orbit", "pulse", "vector",
                                "lumen",  "quanta", "vertex", "nimbus", "echo",  "delta", "sigma",
                                "prism",  "flux",   "ember",  "cobalt", "onyx",  "raven", "atlas",
                                "boreal", "cirrus", "dyna",   "helix"};
  static const char* tlds[] = {"com", "net", "org", "io",     "info",
                               "biz", "xyz", "top", "online", "site"};
  constexpr std::uint64_t kSpace = 20ull * 25 * 25 * 10;  // every combination once
  std::uint64_t n = (i * 7919 + key % kSpace) % kSpace;
  std::string d = prefixes[n % 20];
  n /= 20;
  d += ".";
  d += words[n % 25];
  n /= 25;
  d += words[n % 25];
  n /= 25;
  return d + "." + tlds[n % 10];
}
}  // namespace

void Feeds::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/interfaces/discover", Access::session,
             [this](const Request&) { return Response::json(discoverInterfaces()); });
  router.add("POST", "/api/v1/interfaces/renew-dhcp", Access::admin, [this](const Request& r) {
    return Response::json(renewDhcp(requireText(requireBody(r), "id")));
  });
  router.add("POST", "/api/v1/objects/refresh-source", Access::admin, [this](const Request& r) {
    std::string id = requireText(requireBody(r), "object_id");
    if (!refreshObjectSource(id)) {
      const Json* obj = findIn(agent_.config().candidate(), "objects", id);
      if (!obj) obj = findIn(agent_.config().running(), "objects", id);
      return Response::text(502,
                            obj ? (*obj)["source"].value("last_error", "") : "The fetch failed.");
    }
    return Response::json({{"status", "updated"}, {"object_id", id}});
  });
  router.add("POST", "/api/v1/dns/refresh-blocklist", Access::admin, [this](const Request& r) {
    std::string id = requireText(requireBody(r), "blocklist_id");
    if (!refreshBlocklist(id)) {
      const Json* list = blocklistIn(agent_.config().candidate(), id);
      if (!list) list = blocklistIn(agent_.config().running(), id);
      return Response::text(502, list ? list->value("last_error", "") : "The fetch failed.");
    }
    return Response::json({{"status", "updated"}, {"blocklist_id", id}});
  });
  router.add("GET", "/api/v1/dns/blocklist-domains", Access::session, [this](const Request& r) {
    auto it = r.query.find("id");
    if (it == r.query.end() || it->second.empty()) throw HttpError{400, "Give the blocklist's id."};
    return Response::json(blocklistDomains(it->second));
  });
}

Json Feeds::discoverInterfaces() {
  // The cards plugged into the appliance: the office's four (eth3 is a spare that no
  // document names at first) and every plain card the running document names. A card
  // stays plugged in when the document stops naming it, and adding one to the document
  // plugs nothing new in. Each reports its burnt-in address, whatever override the
  // document sets; its link is up while the running document has it switched on.
  const Json& doc = agent_.config().running();
  const Json& ifaces = doc.contains("interfaces") && doc["interfaces"].is_array()
                           ? doc["interfaces"]
                           : Json::array();
  std::vector<std::string> cards = {"eth0", "eth1", "eth2", "eth3"};
  std::set<std::string> up;
  for (const auto& i : ifaces) {
    if (!i.is_object()) continue;
    const std::string device = i.value("device", "");
    const bool vlan = i.value("vlan_id", 0) > 0 || !i.value("parent", "").empty();
    if (device.empty() || vlan) continue;
    if (std::find(cards.begin(), cards.end(), device) == cards.end()) cards.push_back(device);
    if (i.value("enabled", true)) up.insert(device);
  }
  Json list = Json::array();
  list.push_back({{"name", "lo"},
                  {"mac", "00:00:00:00:00:00"},
                  {"is_up", true},
                  {"is_loopback", true},
                  {"is_vlan", false}});
  for (const std::string& card : cards) {
    list.push_back({{"name", card},
                    {"mac", sim_.cardMac(card)},
                    {"is_up", up.count(card) != 0},
                    {"is_loopback", false},
                    {"is_vlan", false}});
  }
  // The VLAN sub-interfaces of the running document, on the cards they sit on.
  for (const auto& i : ifaces) {
    if (!i.is_object()) continue;
    const std::string device = i.value("device", "");
    const std::string parent = i.value("parent", "");
    if (device.empty() || (i.value("vlan_id", 0) <= 0 && parent.empty())) continue;
    list.push_back({{"name", device},
                    {"mac", sim_.cardMac(parent.empty() ? device : parent)},
                    {"is_up", i.value("enabled", true) && up.count(parent) != 0},
                    {"is_loopback", false},
                    {"is_vlan", true}});
  }
  for (const char* vpn : {"wireguard", "openvpn"}) {
    if (doc.contains(vpn) && doc[vpn].is_object() && doc[vpn].value("enabled", false)) {
      list.push_back({{"name", std::string(vpn) == "wireguard" ? "wg0" : "tun0"},
                      {"mac", ""},
                      {"is_up", true},
                      {"is_loopback", false},
                      {"is_vlan", false}});
    }
  }
  return list;
}

Json Feeds::renewDhcp(const std::string& interfaceId) {
  const Json* iface = findIn(agent_.config().running(), "interfaces", interfaceId);
  if (!iface) throw HttpError{404, "No running interface has that id (apply it first)."};
  std::string device = iface->value("device", "");
  if (iface->value("address_type", "") != "dhcp") {
    throw HttpError{409, device + " has a static address; there is no DHCP lease to renew."};
  }
  if (!iface->value("enabled", true)) throw HttpError{409, device + " is switched off."};
  agent_.log("dhcp client: renewing the lease of " + device);
  return {{"status", "renewed"}, {"device", device}};
}

bool Feeds::refreshObjectSource(const std::string& objectId) {
  const Json* obj = findIn(agent_.config().candidate(), "objects", objectId);
  if (!obj) obj = findIn(agent_.config().running(), "objects", objectId);
  if (!obj) throw HttpError{404, "No object has that id."};
  if (!obj->contains("source") || !(*obj)["source"].is_object()) {
    throw HttpError{400, "That object has no source to fetch."};
  }
  const Json& source = (*obj)["source"];
  std::string kind = source.value("kind", "");
  std::string error;
  std::vector<std::string> values;
  std::uint64_t hour = static_cast<std::uint64_t>(sim_.nowSeconds() / 3600);
  if (kind == "spamhaus_drop" || kind == "spamhaus_edrop") {
    bool extended = kind == "spamhaus_edrop";
    Rng rng(sim_.hash({hashText(kind), hour}));
    values = cidrList(sim_.hash({hashText(kind), hour, 1}),
                      extended ? rng.range(20, 40) : rng.range(60, 90), 15, 24);
  } else if (kind == "tor_exit_nodes") {
    Rng rng(sim_.hash({hashText(kind), hour}));
    values = cidrList(sim_.hash({hashText(kind), hour, 1}), rng.range(150, 250), 32, 32);
  } else if (kind == "geoip_country") {
    std::string code = source.value("country_code", "");
    bool valid = code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
                 std::isupper(static_cast<unsigned char>(code[1]));
    if (!valid) {
      error =
          "Unknown country code \"" + code + "\"; use two capital letters (ISO 3166-1 alpha-2).";
    } else {
      Rng rng(sim_.hash({hashText(code)}));
      values = cidrList(sim_.hash({hashText("geoip"), hashText(code)}), rng.range(30, 70), 12, 22);
    }
  } else if (kind == "custom_url") {
    std::string url = source.value("url", "");
    error = urlProblem(url);
    if (error.empty()) {
      Rng rng(sim_.hash({hashText(url), hour}));
      values = cidrList(sim_.hash({hashText(url), hour, 1}), rng.range(10, 60), 16, 32);
    }
  } else {
    error = "Unknown source kind \"" + kind + "\".";
  }
  std::string now = isoTime(sim_.now());
  agent_.config().maintain([&](Json& doc) {
    Json* target = doc.contains("objects") ? findById(doc["objects"], objectId) : nullptr;
    if (!target || !target->contains("source") || !(*target)["source"].is_object()) return false;
    Json& src = (*target)["source"];
    if (error.empty()) {
      (*target)["values"] = values;
      src["last_updated"] = now;
      src["entry_count"] = values.size();
    }
    src["last_error"] = error;
    return true;
  });
  agent_.log("objects: fetched the list of " + objectId +
             (error.empty() ? "" : " - failed: " + error));
  return error.empty();
}

bool Feeds::refreshBlocklist(const std::string& blocklistId) {
  const Json* list = blocklistIn(agent_.config().candidate(), blocklistId);
  if (!list) list = blocklistIn(agent_.config().running(), blocklistId);
  if (!list) throw HttpError{404, "No blocklist has that id."};
  std::string kind = list->value("kind", "");
  std::uint64_t hour = static_cast<std::uint64_t>(sim_.nowSeconds() / 3600);
  std::string error;
  long long count = 0;
  Rng rng(sim_.hash({hashText(blocklistId), hour}));
  if (kind == "stevenblack_hosts") {
    count = rng.range(80000, 90000);
  } else if (kind == "custom_domain_url") {
    error = urlProblem(list->value("url", ""));
    count = rng.range(500, 5000);
  } else {
    error = "Unknown blocklist kind \"" + kind + "\".";
  }
  std::string now = isoTime(sim_.now());
  agent_.config().maintain([&](Json& doc) {
    if (!doc.contains("dns") || !doc["dns"].is_object() || !doc["dns"].contains("blocklists"))
      return false;
    Json* target = findById(doc["dns"]["blocklists"], blocklistId);
    if (!target) return false;
    if (error.empty()) {
      (*target)["last_updated"] = now;
      (*target)["entry_count"] = count;
    }
    (*target)["last_error"] = error;
    return true;
  });
  agent_.log("dns: fetched blocklist " + blocklistId +
             (error.empty() ? "" : " - failed: " + error));
  return error.empty();
}

std::vector<std::string> Feeds::blocklistDomains(const std::string& blocklistId) {
  const Json* list = blocklistIn(agent_.config().running(), blocklistId);
  if (!list) list = blocklistIn(agent_.config().candidate(), blocklistId);
  if (!list) throw HttpError{404, "No blocklist has that id."};
  long long count = list->value("entry_count", 0LL);
  std::size_t n = static_cast<std::size_t>(std::clamp<long long>(count, 0, kMaxBlocklistDomains));
  std::uint64_t key = sim_.hash({hashText(blocklistId), hashText(list->value("last_updated", ""))});
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(domainAt(key, i));
  return out;
}

}  // namespace velmora::agent
