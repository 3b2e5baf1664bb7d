// The monitoring views' readers of agent answers: any text either parses as JSON or is
// refused; any JSON value is read by the device, traffic-type and service records
// (which refuse what they cannot take) and by the network-health rules (which read every
// counter of any shape as a number and never fail). The first byte chooses whether the
// value is also taken as the previous snapshot of itself with each counter halved.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/models/monitoring_models.h"
#include "app/core/views/network_health/network_health_rules.h"
#include "app/core/views/services/services_rules.h"
#include "app/core/views/device_dashboard/device_dashboard_rules.h"
#include "app/core/views/device_dashboard/traffic_types_rules.h"

namespace {

void readHealth(const nlohmann::json& current, const nlohmann::json* previous) {
  using namespace velmora;
  static const TimeZone utc = TimeZone::utc();
  (void)healthProblems(current, previous, utc);
  (void)tcpCells(current, previous);
  (void)kernelCells(current, previous);
  (void)idsCells(current, previous);
  const auto elapsed = elapsedSeconds(current, previous, utc);
  for (const nlohmann::json* iface : interfacesOf(current)) {
    (void)interfaceBadges(*iface);
    (void)interfaceCells(*iface, interfaceByDevice(previous, textOf(*iface, "device")), elapsed);
  }
  HealthSnapshots snapshots;
  snapshots.accept(current);
  if (previous) snapshots.accept(*previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size == 0) return 0;
  const bool withPrevious = data[0] & 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;

  if (auto devices = DashboardDataModel::fromJson(value)) {
    for (auto column : {DeviceSortColumn::name, DeviceSortColumn::ip, DeviceSortColumn::vendor,
                        DeviceSortColumn::rx})
      (void)deviceRows(devices->devices, "A4:", {column, true});
    (void)downloadSlices(*devices, "Others");
    (void)zoneSlices(*devices, "Others");
  }
  if (auto types = TrafficTypesModel::fromJson(value)) {
    (void)categorySlices(
        *types, [](const std::string& c) { return c; }, "Others");
    (void)deviceBars(*types);
  }
  if (auto service = ServiceStatusModel::fromJson(value)) {
    (void)serviceBadgeText(*service);
    (void)restartQuestionText(*service);
  }
  const nlohmann::json* previous = nullptr;
  nlohmann::json halved;
  if (withPrevious && value.is_object()) {
    halved = value;
    for (auto& [key, member] : halved.items()) {
      if (member.is_number_integer()) member = member.get<std::int64_t>() / 2;
    }
    previous = &halved;
  }
  readHealth(value, previous);
  return 0;
}
