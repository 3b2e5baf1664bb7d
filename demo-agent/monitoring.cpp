#include "monitoring.h"

#include <algorithm>
#include <cmath>

#include "router.h"
#include "simulation.h"

namespace velmora::agent {

namespace {
constexpr double kMeanPacket = 860.0;  // bytes per packet, on average
constexpr double kSlot = 300.0;        // sporadic counters move in 5-minute slots

long long whole(double v) {
  return static_cast<long long>(std::floor(v));
}

bool enabledIn(const Json& doc, const char* section) {
  return doc.contains(section) && doc[section].is_object() && doc[section].value("enabled", false);
}
}  // namespace

void Monitoring::registerRoutes(Router& router) {
  router.add("GET", "/api/v1/diagnostics/bandwidth", Access::session,
             [this](const Request&) { return Response::json(bandwidth()); });
  router.add("GET", "/api/v1/diagnostics/network-health", Access::session,
             [this](const Request&) { return Response::json(networkHealth()); });
}

std::vector<DeviceCounters> Monitoring::counters() {
  const SimNetwork& net = sim_.network();
  TimePoint boot = sim_.bootTime(), now = sim_.now();
  double from = seconds(boot), to = seconds(now);
  std::vector<DeviceCounters> out;
  double allRx = 0, allTx = 0;  // what the inside devices received and sent
  for (const auto& h : net.hosts) {
    allRx += h.rxBytes(boot, now);
    allTx += h.txBytes(boot, now);
  }
  for (const auto& i : net.interfaces) {
    DeviceCounters c{i.device};
    RateCurve own = RateCurve::make(sim_.hash({hashText("own"), hashText(i.device)}), 600);
    c.rxBytes = c.txBytes = 0;
    if (i.enabled) {
      c.rxBytes = own.integral(from, to);
      c.txBytes = 0.7 * c.rxBytes;
      if (i.wan) {
        c.rxBytes += 1.03 * allRx;
        c.txBytes += 1.03 * allTx;
      } else {
        for (const auto& h : net.hosts) {
          const SimInterface* at = net.byDevice(h.device);
          bool behind = h.device == i.device || (at && at->parent == i.device);
          if (!behind) continue;
          c.rxBytes += h.txBytes(boot, now);  // what the device sends, the firewall receives
          c.txBytes += h.rxBytes(boot, now);
        }
      }
    }
    out.push_back(c);
  }
  RateCurve loop = RateCurve::make(sim_.hash({hashText("lo")}), 5000);
  double lo = loop.integral(from, to);
  out.push_back({"lo", lo, lo});
  const Json& doc = sim_.running();
  if (enabledIn(doc, "wireguard")) {
    RateCurve wg = RateCurve::make(sim_.hash({hashText("wg0")}), 9000);
    out.push_back({"wg0", wg.integral(from, to), 3.1 * wg.integral(from, to)});
  }
  if (enabledIn(doc, "openvpn")) {
    RateCurve tun = RateCurve::make(sim_.hash({hashText("tun0")}), 4000);
    out.push_back({"tun0", tun.integral(from, to), 2.4 * tun.integral(from, to)});
  }
  return out;
}

Json Monitoring::bandwidth() {
  Json list = Json::array();
  for (const auto& c : counters()) {
    list.push_back({{"device", c.device},
                    {"rx_bytes", whole(c.rxBytes)},
                    {"tx_bytes", whole(c.txBytes)},
                    {"rx_packets", whole(c.rxBytes / kMeanPacket)},
                    {"tx_packets", whole(c.txBytes / kMeanPacket)}});
  }
  return list;
}

Json Monitoring::networkHealth() {
  const SimNetwork& net = sim_.network();
  const Json& doc = sim_.running();
  TimePoint boot = sim_.bootTime(), now = sim_.now();
  double from = seconds(boot), to = seconds(now);
  auto events = [&](const std::string& what, const std::string& device, double p, int size) {
    return eventCount(sim_.hash({hashText(what), hashText(device)}), from, to, kSlot, p, size);
  };
  std::map<std::string, DeviceCounters> byDevice;
  for (const auto& c : counters())
    byDevice[c.device] = c;

  Json interfaces = Json::array();
  for (const auto& i : net.interfaces) {
    const DeviceCounters& c = byDevice[i.device];
    bool physical = i.parent.empty() && i.vlanId == 0;
    double multicastRate = i.zone == "IOT" ? 9.0 : i.wan ? 1.5 : 4.0;
    bool noisy = i.zone == "IOT" || i.zone == "GUEST";
    long long up = i.enabled ? 1 : 0;
    interfaces.push_back(
        {{"device", i.device},
         {"name", i.name},
         {"zone", i.zone},
         {"oper_state", i.enabled ? "up" : "down"},
         {"virtual", !physical},
         {"vlan_id", i.vlanId},
         {"speed_mbps", physical ? 1000 : 0},
         {"duplex", physical ? "full" : ""},
         {"rx_packets", whole(c.rxBytes / kMeanPacket)},
         {"tx_packets", whole(c.txBytes / kMeanPacket)},
         {"multicast", up * whole(multicastRate * (to - from))},
         {"rx_errors", up * (i.wan ? events("rx_errors", i.device, 0.004, 2) : 0)},
         {"tx_errors", 0},
         {"rx_dropped", up * events("rx_dropped", i.device, noisy ? 0.12 : 0.02, 3)},
         {"tx_dropped", 0},
         {"rx_over_errors", 0},
         {"rx_fifo_errors", 0},
         {"rx_missed_errors", up * (i.wan ? events("rx_missed", i.device, 0.003, 4) : 0)},
         {"rx_crc_errors", 0},
         {"rx_frame_errors", 0},
         {"collisions", 0},
         {"tx_carrier_errors", 0}});
  }

  RateCurve segs = RateCurve::make(sim_.hash({hashText("tcp_out")}), 380);
  long long outSegs = whole(segs.integral(from, to));
  long long retrans = outSegs / 260 + events("retrans", "tcp", 0.3, 40);
  double conn = 180;
  for (const auto& h : net.hosts) {
    if (h.onlineAt(now)) conn += 25 + h.rx.rate(to) / 2500;
  }
  Json snapshot = {
      {"uptime_seconds", whole(to - from)},
      {"collected_at", isoTime(now)},
      {"interfaces", interfaces},
      {"tcp",
       {{"out_segs", outSegs},
        {"retrans_segs", retrans},
        {"in_errs", events("in_errs", "tcp", 0.05, 2)},
        {"udp_in_errors", events("udp_in", "udp", 0.03, 3)},
        {"udp_rcvbuf_errors", 0}}},
      {"softnet", {{"dropped", 0}, {"squeezed", events("squeezed", "softnet", 0.35, 6)}}},
      {"conntrack", {{"count", whole(conn)}, {"max", 262144}}},
      {"arp_watch_since", isoTime(boot + std::chrono::seconds(45))},
  };
  if (doc.contains("ids") && doc["ids"].is_object() && doc["ids"].value("enabled", false)) {
    double idsFrom = from + 60;
    auto idsEvents = [&](const char* what, double p, int size) {
      return eventCount(sim_.hash({hashText(what)}), idsFrom, to, kSlot, p, size);
    };
    snapshot["suricata"] = {
        {"kernel_drops", idsEvents("ids_drops", 0.03, 30)},
        {"tcp_overlap", whole(0.02 * (to - idsFrom))},
        {"tcp_reassembly_gap", whole(0.004 * (to - idsFrom)) + idsEvents("ids_gap", 0.2, 5)},
        {"decoder_invalid", idsEvents("ids_invalid", 0.25, 3)},
        {"timestamp", isoTime(fromSeconds(std::floor(to / 8) * 8))}};
  }

  // The ARP watch keeps changes for 24 hours: one guest address moved to a new device.
  Json conflicts = Json::array();
  TimePoint flipAt = boot + std::chrono::hours(47) + std::chrono::minutes(12);
  for (const auto& h : net.hosts) {
    if (h.zone != "GUEST" || !h.onlineAt(now) || now - flipAt > std::chrono::hours(24)) continue;
    Rng rng(sim_.hash({hashText("arp"), hashText(h.ip)}));
    char old[20];
    std::snprintf(old, sizeof old, "%02x:%02x:%02x:%02x:%02x:%02x", 0x02 | (rng.range(0, 63) << 2),
                  rng.range(0, 255), rng.range(0, 255), rng.range(0, 255), rng.range(0, 255),
                  rng.range(0, 255));
    conflicts.push_back(
        {{"ip", h.ip},
         {"device", h.device},
         {"alternating", false},
         {"macs", {old, h.mac}},
         {"flips", {{{"at", isoTime(flipAt)}, {"old_mac", old}, {"new_mac", h.mac}}}}});
    break;
  }
  snapshot["arp_conflicts"] = conflicts;
  Json shared = Json::array();
  if (const SimInterface* wan = net.wan(); wan && !wan->gateway.empty()) {
    if (auto gw = parseIpv4(wan->gateway)) {
      shared.push_back({{"mac", net.gatewayMac},
                        {"device", wan->device},
                        {"ips", {wan->gateway, ipv4Text(*gw + 1)}}});
    }
  }
  snapshot["shared_macs"] = shared;
  return snapshot;
}

}  // namespace velmora::agent
