#pragma once
// The device dashboard's rules, without a display: which devices the search finds, how
// the table sorts by each column and what choosing a header does, the donuts' slices,
// the header's counts and the colour roles of the table's cells.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/models/monitoring_models.h"
#include "app/core/theme/tone.h"
#include "app/core/format/traffic_format.h"

namespace velmora {

// The table's sortable columns, in the order of the table.
enum class DeviceSortColumn { name, ip, zone, vendor, rxBps, txBps, rx, tx, blocked, alerts };

struct DeviceSort {
  DeviceSortColumn column = DeviceSortColumn::rx;  // the biggest downloaders first
  bool ascending = false;
  bool operator==(const DeviceSort&) const = default;
};

// Choosing a column header: the active column turns its direction; another column becomes
// active, ascending for the text columns (name, ip, zone, vendor), descending for the
// numbers.
DeviceSort chooseSortColumn(DeviceSort current, DeviceSortColumn column);

// An address as the table sorts it: four dot-separated parts each read as an integer
// (an unreadable part 0), as one number with the first part highest; 0 for an address
// that does not have four parts (IPv6 among them).
std::int64_t ipv4SortKey(std::string_view ip);

// True when the device matches the search text (trimmed; empty matches every device):
// its display name, address, MAC address, vendor or zone contains the text, without
// regard to case (MAC addresses come upper- or lower-case from the agent).
bool deviceMatches(const DeviceStatModel& device, std::string_view search);

// The rows of the table: the matching devices sorted by `sort` (ties keep the agent's
// order).
std::vector<const DeviceStatModel*> deviceRows(const DeviceStatList& devices,
                                               std::string_view search, DeviceSort sort);

// The donuts' slices: display names and received bytes (top 10), display names and sent
// bytes (top 10), zones ("—" for an unnamed one) and received plus sent bytes (top 8);
// the rest as one slice labelled `othersLabel`.
std::vector<PieSlice> downloadSlices(const DashboardDataModel& data, std::string_view othersLabel);
std::vector<PieSlice> uploadSlices(const DashboardDataModel& data, std::string_view othersLabel);
std::vector<PieSlice> zoneSlices(const DashboardDataModel& data, std::string_view othersLabel);

// The header's counts.
int onlineDeviceCount(const DashboardDataModel& data);
int newDeviceCount(const DashboardDataModel& data);

// The resolution chips: the fixed text and the value sent to the agent.
struct ResolutionChoice {
  std::string_view label;
  std::string_view value;
};
inline constexpr ResolutionChoice kDeviceResolutions[4] = {
    {"3 h", "1m"}, {"48 h", "5m"}, {"90 d", "1h"}, {"2 år", "1d"}};

// The colour roles of the table's cells: a rate (`tone` from 1 byte per second, faint
// below), a count (`tone` from 1, faint at 0), the "new devices" figure (warning from 1,
// muted at 0) and the online dot (success when online, faint otherwise).
Tone rateTone(std::int64_t bytesPerSecond, Tone tone);
Tone countTone(std::int64_t count, Tone tone);
Tone newDevicesTone(int count);
Tone onlineDotTone(bool online);

// The sparkline series of a device: the received and the sent values of its samples.
std::vector<std::int64_t> sparkRx(const DeviceStatModel& device);
std::vector<std::int64_t> sparkTx(const DeviceStatModel& device);

}  // namespace velmora
