#pragma once
// Records of the monitoring views, read from the agent's answers: services, IDS alerts,
// per-device traffic and traffic types. (The firewall log entry is in
// firewall_log_model.h.)
//
// Each record is read strictly (record_fields.h): a missing or null key takes the default
// of its field list; a value of another JSON type makes the record, and the whole answer
// that holds it, unreadable.
//
//   auto services = api.getServicesStatus();         // a list of ServiceStatusModel
//   if (services[0].active == "failed") ...
//   auto data = co_await api.getDashboardDevices("5m", 30);
//   for (const DeviceStatModel& d : data->devices) label(d.displayName());

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/models/record_fields.h"

namespace velmora {

// ---- Services ---------------------------------------------------------------------------

// One system service of the appliance with its state as the service manager reports it.
// `id` is sent back to restart it ("agent" is the agent itself); `active` is "active",
// "activating", "reloading", "failed", "inactive" or another state; `configured` is false
// when the service is not enabled in the configuration.
#define VELMORA_SERVICE_STATUS_FIELDS(X)                 \
  X(std::string, id, "id", "", Strict)                   \
  X(std::string, name, "name", "", Strict)               \
  X(std::string, description, "description", "", Strict) \
  X(std::string, unit, "unit", "", Strict)               \
  X(std::string, active, "active", "unknown", Strict)    \
  X(std::string, sub, "sub", "unknown", Strict)          \
  X(bool, configured, "configured", true, Strict)

struct ServiceStatusModel {
  VELMORA_RECORD_BODY(ServiceStatusModel, VELMORA_SERVICE_STATUS_FIELDS)
};

// ---- Security events ----------------------------------------------------------------------

// One alert of the intrusion-detection engine. `timestamp` is as the engine wrote it (ISO
// 8601, or month/day/year-hour:minute:second.fraction); `severity` runs from 1 (most
// severe) to 3; `sid` is 0 when the alert has no signature id.
#define VELMORA_SECURITY_EVENT_FIELDS(X)             \
  X(std::string, timestamp, "timestamp", "", Strict) \
  X(std::int64_t, severity, "severity", 3, Strict)   \
  X(std::string, signature, "signature", "", Strict) \
  X(std::int64_t, sid, "sid", 0, Strict)             \
  X(std::string, category, "category", "", Strict)   \
  X(std::string, srcIp, "src_ip", "", Strict)        \
  X(std::int64_t, srcPort, "src_port", 0, Strict)    \
  X(std::string, dstIp, "dst_ip", "", Strict)        \
  X(std::int64_t, dstPort, "dst_port", 0, Strict)    \
  X(std::string, protocol, "protocol", "", Strict)

struct SecurityEventModel {
  VELMORA_RECORD_BODY(SecurityEventModel, VELMORA_SECURITY_EVENT_FIELDS)
};

// ---- Device dashboard -----------------------------------------------------------------------

// One traffic sample: bytes received and sent; `t` is the sample time (not shown).
#define VELMORA_TRAFFIC_POINT_FIELDS(X) \
  X(std::int64_t, t, "t", 0, Strict)    \
  X(std::int64_t, rx, "rx", 0, Strict)  \
  X(std::int64_t, tx, "tx", 0, Strict)

struct TrafficPointModel {
  VELMORA_RECORD_BODY(TrafficPointModel, VELMORA_TRAFFIC_POINT_FIELDS)
};

// Bytes received and sent by all devices in the period.
#define VELMORA_TRAFFIC_TOTALS_FIELDS(X) \
  X(std::int64_t, rx, "rx", 0, Strict)   \
  X(std::int64_t, tx, "tx", 0, Strict)

struct TrafficTotalsModel {
  VELMORA_RECORD_BODY(TrafficTotalsModel, VELMORA_TRAFFIC_TOTALS_FIELDS)
};

using TrafficPointList = std::vector<TrafficPointModel>;

// One device seen on the appliance's networks. Rates are bytes per second, volumes bytes
// in the period; `interface` and `first_seen` are read (and must have their types) but
// not shown.
#define VELMORA_DEVICE_STAT_FIELDS(X)                                   \
  X(std::string, ip, "ip", "", Strict)                                  \
  X(std::string, mac, "mac", "", Strict)                                \
  X(std::string, hostname, "hostname", "", Strict)                      \
  X(std::string, vendor, "vendor", "", Strict)                          \
  X(std::string, interface, "interface", "", Strict)                    \
  X(std::string, zone, "zone", "", Strict)                              \
  X(bool, online, "online", false, Strict)                              \
  X(bool, randomizedMac, "randomized_mac", false, Strict)               \
  X(std::int64_t, firstSeen, "first_seen", 0, Strict)                   \
  X(std::int64_t, lastSeen, "last_seen", 0, Strict)                     \
  X(std::int64_t, rxBps, "rx_bps", 0, Strict)                           \
  X(std::int64_t, txBps, "tx_bps", 0, Strict)                           \
  X(std::int64_t, rxBytes, "rx_bytes", 0, Strict)                       \
  X(std::int64_t, txBytes, "tx_bytes", 0, Strict)                       \
  X(std::int64_t, blockedConnections, "blocked_connections", 0, Strict) \
  X(std::int64_t, idsAlerts, "ids_alerts", 0, Strict)                   \
  X(bool, isNew, "is_new", false, Strict)                               \
  X(TrafficPointList, sparkline, "sparkline", {}, Strict)

struct DeviceStatModel {
  VELMORA_RECORD_BODY(DeviceStatModel, VELMORA_DEVICE_STAT_FIELDS)
  // The host name, or the address when the agent knows no name.
  const std::string& displayName() const { return hostname.empty() ? ip : hostname; }
};

using DeviceStatList = std::vector<DeviceStatModel>;
using ZoneTrafficMap = std::map<std::string, TrafficPointModel>;

// The answer of the device dashboard: every device, traffic per zone, and the totals.
// `resolution` and `sampled_at` are read (and must have their types) but not shown.
#define VELMORA_DASHBOARD_DATA_FIELDS(X)                 \
  X(DeviceStatList, devices, "devices", {}, Strict)      \
  X(ZoneTrafficMap, zones, "zones", {}, Strict)          \
  X(TrafficTotalsModel, totals, "totals", {}, Strict)    \
  X(std::int64_t, totalRxBps, "total_rx_bps", 0, Strict) \
  X(std::int64_t, totalTxBps, "total_tx_bps", 0, Strict) \
  X(std::string, resolution, "resolution", "5m", Strict) \
  X(std::int64_t, sampledAt, "sampled_at", 0, Strict)

struct DashboardDataModel {
  VELMORA_RECORD_BODY(DashboardDataModel, VELMORA_DASHBOARD_DATA_FIELDS)
};

// ---- Traffic types ------------------------------------------------------------------------

// Bytes received and sent in one traffic category ("streaming", "social", ...).
#define VELMORA_TRAFFIC_CATEGORY_FIELDS(X)         \
  X(std::string, category, "category", "", Strict) \
  X(std::int64_t, rx, "rx", 0, Strict)             \
  X(std::int64_t, tx, "tx", 0, Strict)

struct TrafficCategoryModel {
  VELMORA_RECORD_BODY(TrafficCategoryModel, VELMORA_TRAFFIC_CATEGORY_FIELDS)
};

// One of the busiest domains with its volume in bytes.
#define VELMORA_TRAFFIC_DOMAIN_FIELDS(X)       \
  X(std::string, domain, "domain", "", Strict) \
  X(std::int64_t, bytes, "bytes", 0, Strict)

struct TrafficDomainModel {
  VELMORA_RECORD_BODY(TrafficDomainModel, VELMORA_TRAFFIC_DOMAIN_FIELDS)
};

using TrafficCategoryList = std::vector<TrafficCategoryModel>;
using TrafficCategoryMap = std::map<std::string, TrafficCategoryList>;
using TrafficDomainList = std::vector<TrafficDomainModel>;

// What the network is used for: totals per category, per device address, the busiest
// domains, and names for the device addresses (any JSON value taken as text, null as "").
// `resolution` is read (and must be a text) but not shown.
#define VELMORA_TRAFFIC_TYPES_FIELDS(X)                        \
  X(TrafficCategoryList, categories, "categories", {}, Strict) \
  X(TrafficCategoryMap, perDevice, "per_device", {}, Strict)   \
  X(TrafficDomainList, topDomains, "top_domains", {}, Strict)  \
  X(TextMap, deviceNames, "device_names", {}, AsText)          \
  X(std::string, resolution, "resolution", "1h", Strict)       \
  X(bool, idsOnInside, "ids_on_inside", false, Strict)

struct TrafficTypesModel {
  VELMORA_RECORD_BODY(TrafficTypesModel, VELMORA_TRAFFIC_TYPES_FIELDS)
};

}  // namespace velmora
