#include "app/core/views/network_health/network_health_rules.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"

namespace velmora {

namespace {

const nlohmann::json& emptyObject() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string number(std::int64_t n) {
  return std::to_string(n);
}

std::int64_t sumOf(const nlohmann::json& object, std::initializer_list<std::string_view> keys) {
  std::int64_t sum = 0;
  for (std::string_view key : keys)
    sum += counterOf(object, key);
  return sum;
}

constexpr const char* kNone = "–";

}  // namespace

void HealthSnapshots::accept(Snapshot snapshot) {
  if (current && counterOf(snapshot, "uptime_seconds") < counterOf(*current, "uptime_seconds")) {
    previous.reset();  // rebooted: the counters started again
  } else {
    previous = std::move(current);
  }
  current = std::move(snapshot);
}

std::int64_t counterOf(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(value);
  }
  return 0;
}

const nlohmann::json& sectionOf(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return emptyObject();
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : emptyObject();
}

std::string textOf(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::vector<const nlohmann::json*> interfacesOf(const Snapshot& snapshot) {
  std::vector<const nlohmann::json*> out;
  if (!snapshot.is_object()) return out;
  auto it = snapshot.find("interfaces");
  if (it == snapshot.end() || !it->is_array()) return out;
  for (const nlohmann::json& iface : *it) {
    if (iface.is_object()) out.push_back(&iface);
  }
  return out;
}

const nlohmann::json* interfaceByDevice(const Snapshot* snapshot, std::string_view device) {
  if (!snapshot) return nullptr;
  for (const nlohmann::json* iface : interfacesOf(*snapshot)) {
    if (textOf(*iface, "device") == device) return iface;
  }
  return nullptr;
}

std::optional<std::int64_t> increaseOf(const nlohmann::json& current,
                                       const nlohmann::json* previous,
                                       std::initializer_list<std::string_view> keys) {
  if (!previous) return std::nullopt;
  std::int64_t sum = 0;
  for (std::string_view key : keys) {
    const std::int64_t delta = counterOf(current, key) - counterOf(*previous, key);
    if (delta < 0) return std::nullopt;
    sum += delta;
  }
  return sum;
}

std::optional<double> elapsedSeconds(const Snapshot& current, const Snapshot* previous,
                                     const TimeZone& zone) {
  if (!previous) return std::nullopt;
  const auto now = parseServerTime(textOf(current, "collected_at"), zone);
  const auto before = parseServerTime(textOf(*previous, "collected_at"), zone);
  if (!now || !before) return std::nullopt;
  return std::chrono::duration<double>(*now - *before).count();
}

std::string formatHealthNumber(std::int64_t n) {
  if (n > 999'999'999) return fixed(n / 1e9, 1) + " G";
  if (n > 999'999) return fixed(n / 1e6, 1) + " M";
  if (n < 10'000) return number(n);
  return fixed(n / 1e3, 1) + " k";
}

std::string formatUptime(std::int64_t s) {
  if (s < 0) s = 0;
  const std::int64_t d = s / 86400;
  const std::int64_t h = (s % 86400) / 3600;
  const std::int64_t m = (s % 3600) / 60;
  if (d > 0) return number(d) + "d " + number(h) + "h";
  if (h > 0) return number(h) + "h " + number(m) + "m";
  return number(m) + "m";
}

std::string formatClock(std::string_view iso, const TimeZone& zone) {
  const auto time = parseServerTime(iso, zone);
  if (!time) return "";
  // "YYYY-MM-DD hh:mm:ss": the clock is its end.
  const std::string full = zone.format(*time);
  return full.size() >= 8 ? full.substr(full.size() - 8) : full;
}

HealthCell counterCell(std::string label, const nlohmann::json& current,
                       const nlohmann::json* previous, std::initializer_list<std::string_view> keys,
                       Tone alert) {
  HealthCell cell;
  cell.label = std::move(label);
  const auto increase = increaseOf(current, previous, keys);
  if (!increase) {
    cell.value = kNone;
  } else {
    cell.value = "+" + formatHealthNumber(*increase);
    if (*increase > 0) {
      cell.tone = alert;
      cell.bold = true;
    }
  }
  cell.sub = trp("nethealth.total", {{"n", formatHealthNumber(sumOf(current, keys))}});
  return cell;
}

HealthCell rateCell(std::string label, const nlohmann::json& current,
                    const nlohmann::json* previous, std::string_view key,
                    std::optional<double> elapsed) {
  HealthCell cell;
  cell.label = std::move(label);
  const auto increase = increaseOf(current, previous, {key});
  if (!increase || !elapsed || *elapsed <= 0) {
    cell.value = kNone;
  } else {
    cell.value = formatHealthNumber(std::llround(*increase / *elapsed));
  }
  return cell;
}

std::string interfaceLabel(const nlohmann::json& iface) {
  const std::string name = textOf(iface, "name");
  const std::string device = textOf(iface, "device");
  if (!name.empty() && name != device) return name + " (" + device + ")";
  return device;
}

std::vector<HealthBadge> interfaceBadges(const nlohmann::json& iface) {
  std::vector<HealthBadge> badges;
  const std::string state = textOf(iface, "oper_state");
  if (state == "up") {
    badges.push_back({std::string(tr("nethealth.up")), Tone::ok});
  } else {
    badges.push_back({state.empty() ? "?" : state, Tone::danger});
  }
  const std::string zone = textOf(iface, "zone");
  if (!zone.empty()) badges.push_back({zone, Tone::accent});
  if (counterOf(iface, "vlan_id") > 0)
    badges.push_back({"VLAN " + number(counterOf(iface, "vlan_id")), Tone::info});
  if (iface.is_object() && iface.value("virtual", false) == true)
    badges.push_back({std::string(tr("nethealth.virtual")), Tone::muted});
  if (counterOf(iface, "speed_mbps") > 0) {
    const bool half = textOf(iface, "duplex") == "half";
    std::string speed = number(counterOf(iface, "speed_mbps")) + " Mbit";
    if (half) speed += " " + std::string(tr("nethealth.half"));
    badges.push_back({speed, half ? Tone::caution : Tone::muted});
  }
  return badges;
}

std::vector<HealthCell> interfaceCells(const nlohmann::json& iface, const nlohmann::json* previous,
                                       std::optional<double> elapsed) {
  auto label = [](std::string_view key) { return std::string(tr(key)); };
  std::vector<HealthCell> cells;
  cells.push_back(rateCell(label("nethealth.rx_pps"), iface, previous, "rx_packets", elapsed));
  cells.push_back(rateCell(label("nethealth.tx_pps"), iface, previous, "tx_packets", elapsed));
  HealthCell multicast =
      rateCell(label("nethealth.bcast_ps"), iface, previous, "multicast", elapsed);
  if (counterOf(iface, "multicast") == 0) multicast.value = kNone;
  cells.push_back(multicast);
  cells.push_back(counterCell(label("nethealth.errors"), iface, previous,
                              {"rx_errors", "tx_errors"}, Tone::danger));
  cells.push_back(counterCell(label("nethealth.drops"), iface, previous,
                              {"rx_dropped", "tx_dropped"}, Tone::caution));
  cells.push_back(counterCell(label("nethealth.overruns"), iface, previous,
                              {"rx_over_errors", "rx_fifo_errors", "rx_missed_errors"},
                              Tone::caution));
  const bool isVirtual = iface.is_object() && iface.value("virtual", false) == true;
  if (!isVirtual) {
    cells.push_back(counterCell(label("nethealth.crc"), iface, previous,
                                {"rx_crc_errors", "rx_frame_errors"}, Tone::danger));
    cells.push_back(
        counterCell(label("nethealth.collisions"), iface, previous, {"collisions"}, Tone::danger));
    cells.push_back(counterCell(label("nethealth.carrier"), iface, previous, {"tx_carrier_errors"},
                                Tone::danger));
  }
  return cells;
}

std::optional<double> intervalRetransPercent(const Snapshot& current, const Snapshot* previous) {
  if (!previous || !current.contains("tcp") || !previous->contains("tcp")) return std::nullopt;
  const nlohmann::json& now = sectionOf(current, "tcp");
  const nlohmann::json& before = sectionOf(*previous, "tcp");
  const std::int64_t out = counterOf(now, "out_segs") - counterOf(before, "out_segs");
  const std::int64_t retrans = counterOf(now, "retrans_segs") - counterOf(before, "retrans_segs");
  if (out < 50 || retrans < 0) return std::nullopt;
  return retrans * 100.0 / out;
}

std::optional<double> bootRetransPercent(const Snapshot& current) {
  const nlohmann::json& tcp = sectionOf(current, "tcp");
  const std::int64_t out = counterOf(tcp, "out_segs");
  if (out == 0) return std::nullopt;
  return counterOf(tcp, "retrans_segs") * 100.0 / out;
}

double conntrackPercent(const Snapshot& current) {
  const nlohmann::json& ct = sectionOf(current, "conntrack");
  const std::int64_t max = counterOf(ct, "max");
  if (max < 1) return 0;
  return counterOf(ct, "count") * 100.0 / max;
}

std::vector<HealthCell> tcpCells(const Snapshot& current, const Snapshot* previous) {
  const nlohmann::json& tcp = sectionOf(current, "tcp");
  const nlohmann::json* before = previous ? &sectionOf(*previous, "tcp") : nullptr;
  std::vector<HealthCell> cells;
  HealthCell now;
  now.label = tr("nethealth.retrans_now");
  now.value = kNone;
  if (auto pct = intervalRetransPercent(current, previous)) {
    now.value = fixed(*pct, 2) + " %";
    if (*pct >= 2) now.tone = Tone::caution;
  }
  cells.push_back(now);
  HealthCell boot;
  boot.label = tr("nethealth.retrans_total");
  boot.value = kNone;
  if (auto pct = bootRetransPercent(current)) boot.value = fixed(*pct, 2) + " %";
  boot.sub = formatHealthNumber(counterOf(tcp, "retrans_segs")) + " / " +
             formatHealthNumber(counterOf(tcp, "out_segs"));
  cells.push_back(boot);
  cells.push_back(counterCell(std::string(tr("nethealth.tcp_in_errs")), tcp, before, {"in_errs"},
                              Tone::caution));
  cells.push_back(counterCell(std::string(tr("nethealth.udp_errs")), tcp, before,
                              {"udp_in_errors", "udp_rcvbuf_errors"}, Tone::caution));
  return cells;
}

std::vector<HealthCell> kernelCells(const Snapshot& current, const Snapshot* previous) {
  const nlohmann::json& softnet = sectionOf(current, "softnet");
  const nlohmann::json* before = previous ? &sectionOf(*previous, "softnet") : nullptr;
  std::vector<HealthCell> cells;
  cells.push_back(counterCell(std::string(tr("nethealth.softnet_dropped")), softnet, before,
                              {"dropped"}, Tone::danger));
  cells.push_back(counterCell(std::string(tr("nethealth.softnet_squeezed")), softnet, before,
                              {"squeezed"}, Tone::muted));
  const nlohmann::json& ct = sectionOf(current, "conntrack");
  const double pct = conntrackPercent(current);
  cells.push_back({std::string(tr("nethealth.conntrack")), fixed(pct, 1) + " %",
                   pct >= 80 ? Tone::caution : Tone::text, false,
                   number(counterOf(ct, "count")) + " / " + number(counterOf(ct, "max"))});
  return cells;
}

std::vector<HealthCell> idsCells(const Snapshot& current, const Snapshot* previous) {
  if (!current.is_object() || !current.contains("suricata") || !current["suricata"].is_object())
    return {};
  const nlohmann::json& ids = current["suricata"];
  const nlohmann::json* before = nullptr;
  if (previous && previous->is_object() && previous->contains("suricata") &&
      (*previous)["suricata"].is_object()) {
    before = &(*previous)["suricata"];
  }
  return {
      counterCell(std::string(tr("nethealth.ids_kernel_drops")), ids, before, {"kernel_drops"},
                  Tone::caution),
      counterCell(std::string(tr("nethealth.ids_overlap")), ids, before, {"tcp_overlap"},
                  Tone::muted),
      counterCell(std::string(tr("nethealth.ids_gap")), ids, before, {"tcp_reassembly_gap"},
                  Tone::muted),
      counterCell(std::string(tr("nethealth.ids_invalid")), ids, before, {"decoder_invalid"},
                  Tone::caution),
  };
}

std::vector<ProblemLine> healthProblems(const Snapshot& current, const Snapshot* previous,
                                        const TimeZone& zone) {
  std::vector<ProblemLine> lines;
  const auto elapsed = elapsedSeconds(current, previous, zone);
  for (const nlohmann::json* iface : interfacesOf(current)) {
    const std::string label = interfaceLabel(*iface);
    const nlohmann::json* before = interfaceByDevice(previous, textOf(*iface, "device"));
    auto increase = [&](std::string_view key) {
      return increaseOf(*iface, before, {key}).value_or(0);
    };
    const std::int64_t errors = increase("rx_errors") + increase("tx_errors");
    if (errors > 0)
      lines.push_back(
          {trp("nethealth.p_errors", {{"n", number(errors)}, {"iface", label}}), Tone::danger});
    const std::int64_t drops = increase("rx_dropped") + increase("tx_dropped");
    if (drops > 0)
      lines.push_back(
          {trp("nethealth.p_drops", {{"n", number(drops)}, {"iface", label}}), Tone::caution});
    if (textOf(*iface, "duplex") == "half")
      lines.push_back({trp("nethealth.p_half", {{"iface", label}}), Tone::caution});
    if (textOf(*iface, "oper_state") == "down" && !textOf(*iface, "zone").empty())
      lines.push_back({trp("nethealth.p_down", {{"iface", label}}), Tone::danger});
    if (counterOf(*iface, "multicast") != 0 && elapsed && *elapsed > 0) {
      if (auto delta = increaseOf(*iface, before, {"multicast"})) {
        const double rate = *delta / *elapsed;
        if (rate >= 500)
          lines.push_back(
              {trp("nethealth.p_storm", {{"n", fixed(rate, 0)}, {"iface", label}}), Tone::danger});
      }
    }
  }
  if (auto pct = intervalRetransPercent(current, previous); pct && *pct >= 2)
    lines.push_back({trp("nethealth.p_retrans", {{"pct", fixed(*pct, 1)}}), Tone::caution});
  const nlohmann::json* softnetBefore = previous ? &sectionOf(*previous, "softnet") : nullptr;
  if (auto d = increaseOf(sectionOf(current, "softnet"), softnetBefore, {"dropped"}); d && *d > 0)
    lines.push_back({trp("nethealth.p_softnet", {{"n", number(*d)}}), Tone::danger});
  const nlohmann::json& ct = sectionOf(current, "conntrack");
  if (counterOf(ct, "max") > 0 &&
      static_cast<double>(counterOf(ct, "count")) / counterOf(ct, "max") >= 0.8)
    lines.push_back({std::string(tr("nethealth.p_conntrack")), Tone::caution});
  const nlohmann::json* idsBefore = previous ? &sectionOf(*previous, "suricata") : nullptr;
  if (current.is_object() && current.contains("suricata")) {
    if (auto d = increaseOf(sectionOf(current, "suricata"), idsBefore, {"kernel_drops"});
        d && *d > 0)
      lines.push_back({trp("nethealth.p_ids_drops", {{"n", number(*d)}}), Tone::caution});
  }
  if (current.is_object() && current.contains("arp_conflicts") &&
      current["arp_conflicts"].is_array()) {
    for (const nlohmann::json& conflict : current["arp_conflicts"]) {
      if (conflict.is_object() && conflict.value("alternating", false) == true)
        lines.push_back(
            {trp("nethealth.p_conflict", {{"ip", textOf(conflict, "ip")}}), Tone::danger});
    }
  }
  return lines;
}

std::string healthOkText(bool hasPrevious) {
  return std::string(tr(hasPrevious ? "nethealth.ok" : "nethealth.ok_first"));
}

}  // namespace velmora
