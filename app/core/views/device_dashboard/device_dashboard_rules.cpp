#include "app/core/views/device_dashboard/device_dashboard_rules.h"

#include <algorithm>

#include "app/core/base/match_text.h"

namespace velmora {

namespace {

bool isTextColumn(DeviceSortColumn column) {
  return column == DeviceSortColumn::name || column == DeviceSortColumn::ip ||
         column == DeviceSortColumn::zone || column == DeviceSortColumn::vendor;
}

std::int64_t numberOf(const DeviceStatModel& d, DeviceSortColumn column) {
  switch (column) {
    case DeviceSortColumn::rxBps:
      return d.rxBps;
    case DeviceSortColumn::txBps:
      return d.txBps;
    case DeviceSortColumn::rx:
      return d.rxBytes;
    case DeviceSortColumn::tx:
      return d.txBytes;
    case DeviceSortColumn::blocked:
      return d.blockedConnections;
    case DeviceSortColumn::alerts:
      return d.idsAlerts;
    case DeviceSortColumn::ip:
      return ipv4SortKey(d.ip);
    default:
      return 0;
  }
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::vector<PieSlice> deviceSlices(const DashboardDataModel& data, bool received,
                                   std::string_view othersLabel) {
  std::vector<SliceItem> items;
  items.reserve(data.devices.size());
  for (const DeviceStatModel& d : data.devices)
    items.push_back({d.displayName(), received ? d.rxBytes : d.txBytes});
  return buildSlices(std::move(items), othersLabel, 10);
}

}  // namespace

DeviceSort chooseSortColumn(DeviceSort current, DeviceSortColumn column) {
  if (current.column == column) return {column, !current.ascending};
  return {column, isTextColumn(column)};
}

std::int64_t ipv4SortKey(std::string_view ip) {
  std::int64_t parts[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = ip.find('.', start);
    const std::string_view part =
        ip.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == 4) return 0;
    // Read as an integer: a part that is no number counts 0 (a very long one too).
    parts[count++] = part.size() <= 9 ? parseDecimal(part).value_or(0) : 0;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != 4) return 0;
  return ((parts[0] * 256 + parts[1]) * 256 + parts[2]) * 256 + parts[3];
}

bool deviceMatches(const DeviceStatModel& device, std::string_view search) {
  const std::string needle = lowerText(trimText(search));
  if (needle.empty()) return true;
  return contains(lowerText(device.displayName()), needle) ||
         contains(lowerText(device.ip), needle) || contains(lowerText(device.mac), needle) ||
         contains(lowerText(device.vendor), needle) || contains(lowerText(device.zone), needle);
}

std::vector<const DeviceStatModel*> deviceRows(const DeviceStatList& devices,
                                               std::string_view search, DeviceSort sort) {
  std::vector<const DeviceStatModel*> rows;
  for (const DeviceStatModel& d : devices) {
    if (deviceMatches(d, search)) rows.push_back(&d);
  }
  auto less = [&](const DeviceStatModel* a, const DeviceStatModel* b) {
    switch (sort.column) {
      case DeviceSortColumn::name:
        return lowerText(a->displayName()) < lowerText(b->displayName());
      case DeviceSortColumn::zone:
        return a->zone < b->zone;
      case DeviceSortColumn::vendor:
        return lowerText(a->vendor) < lowerText(b->vendor);
      default:
        return numberOf(*a, sort.column) < numberOf(*b, sort.column);
    }
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const auto* a, const auto* b) {
    return sort.ascending ? less(a, b) : less(b, a);
  });
  return rows;
}

std::vector<PieSlice> downloadSlices(const DashboardDataModel& data, std::string_view othersLabel) {
  return deviceSlices(data, true, othersLabel);
}

std::vector<PieSlice> uploadSlices(const DashboardDataModel& data, std::string_view othersLabel) {
  return deviceSlices(data, false, othersLabel);
}

std::vector<PieSlice> zoneSlices(const DashboardDataModel& data, std::string_view othersLabel) {
  std::vector<SliceItem> items;
  for (const auto& [zone, point] : data.zones)
    items.push_back({zone.empty() ? "—" : zone, point.rx + point.tx});
  return buildSlices(std::move(items), othersLabel, 8);
}

int onlineDeviceCount(const DashboardDataModel& data) {
  return static_cast<int>(std::count_if(data.devices.begin(), data.devices.end(),
                                        [](const DeviceStatModel& d) { return d.online; }));
}

int newDeviceCount(const DashboardDataModel& data) {
  return static_cast<int>(std::count_if(data.devices.begin(), data.devices.end(),
                                        [](const DeviceStatModel& d) { return d.isNew; }));
}

Tone rateTone(std::int64_t bytesPerSecond, Tone tone) {
  return bytesPerSecond < 1 ? Tone::faint : tone;
}

Tone countTone(std::int64_t count, Tone tone) {
  return count >= 1 ? tone : Tone::faint;
}

Tone newDevicesTone(int count) {
  return count >= 1 ? Tone::warn : Tone::muted;
}

Tone onlineDotTone(bool online) {
  return online ? Tone::ok : Tone::faint;
}

std::vector<std::int64_t> sparkRx(const DeviceStatModel& device) {
  std::vector<std::int64_t> out;
  for (const TrafficPointModel& p : device.sparkline)
    out.push_back(p.rx);
  return out;
}

std::vector<std::int64_t> sparkTx(const DeviceStatModel& device) {
  std::vector<std::int64_t> out;
  for (const TrafficPointModel& p : device.sparkline)
    out.push_back(p.tx);
  return out;
}

}  // namespace velmora
