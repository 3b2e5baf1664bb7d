// The device table's search and sorting by every column, the header choice, and the
// donuts' slices and the cells' colour roles.
#include "app/core/views/device_dashboard/device_dashboard_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

DeviceStatModel device(std::string ip, std::string host, std::int64_t rxBytes = 0) {
  DeviceStatModel d;
  d.ip = std::move(ip);
  d.hostname = std::move(host);
  d.rxBytes = rxBytes;
  return d;
}

std::vector<std::string> ips(const std::vector<const DeviceStatModel*>& rows) {
  std::vector<std::string> out;
  for (const auto* d : rows)
    out.push_back(d->ip);
  return out;
}

TEST(DeviceSearch, MatchesEveryFieldWithoutRegardToCase) {
  DeviceStatModel d = device("192.168.1.20", "Anna-MacBook");
  d.mac = "A4:83:E7:1F:00:2B";  // as some agents store it
  d.vendor = "Apple";
  d.zone = "LAN";
  const struct {
    const char* search;
    bool found;
  } cases[] = {
      {"", true},        {"   ", true},      {"anna", true},     {"MACBOOK", true},
      {"168.1.2", true}, {"a4:83:e7", true}, {"A4:83:E7", true}, {"1f:00", true},
      {"apple", true},   {"lan", true},      {" anna ", true},   {"bob", false},
      {"b4:83", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(deviceMatches(d, c.search), c.found) << c.search;
}

TEST(DeviceSearch, ADeviceWithoutHostNameIsFoundByItsAddress) {
  DeviceStatModel d = device("10.0.0.7", "");
  EXPECT_EQ(d.displayName(), "10.0.0.7");
  EXPECT_TRUE(deviceMatches(d, "0.0.7"));
}

TEST(DeviceSort, IpKeysReadFourPartsAndEverythingElseIsZero) {
  const struct {
    const char* ip;
    std::int64_t key;
  } cases[] = {
      {"10.0.0.1", 0x0a000001}, {"192.168.1.20", 0xc0a80114}, {"fe80::1", 0}, {"10.0.1", 0},
      {"1.2.3.4.5", 0},         {"10.x.0.1", 0x0a000001},     {"", 0},        {"0.0.0.300", 300},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ipv4SortKey(c.ip), c.key) << c.ip;
}

TEST(DeviceSort, EveryColumnSortsBothWays) {
  DeviceStatList list;
  // name, ip, zone, vendor and the numbers each give a different order.
  auto a = device("10.0.0.9", "bravo");
  a.zone = "lan";
  a.vendor = "Cisco";
  a.rxBps = 5, a.txBps = 1, a.rxBytes = 30, a.txBytes = 20, a.blockedConnections = 0,
  a.idsAlerts = 2;
  auto b = device("10.0.0.10", "Alpha");
  b.zone = "WAN";
  b.vendor = "apple";
  b.rxBps = 1, b.txBps = 9, b.rxBytes = 10, b.txBytes = 30, b.blockedConnections = 7,
  b.idsAlerts = 0;
  auto c = device("fe80::2", "charlie");
  c.zone = "DMZ";
  c.vendor = "Dell";
  c.rxBps = 3, c.txBps = 4, c.rxBytes = 20, c.txBytes = 10, c.blockedConnections = 3,
  c.idsAlerts = 1;
  list = {a, b, c};
  const struct {
    DeviceSortColumn column;
    std::vector<std::string> ascending;
  } cases[] = {
      {DeviceSortColumn::name, {"10.0.0.10", "10.0.0.9", "fe80::2"}},
      {DeviceSortColumn::ip, {"fe80::2", "10.0.0.9", "10.0.0.10"}},
      {DeviceSortColumn::zone, {"fe80::2", "10.0.0.10", "10.0.0.9"}},  // "DMZ" < "WAN" < "lan"
      {DeviceSortColumn::vendor, {"10.0.0.10", "10.0.0.9", "fe80::2"}},
      {DeviceSortColumn::rxBps, {"10.0.0.10", "fe80::2", "10.0.0.9"}},
      {DeviceSortColumn::txBps, {"10.0.0.9", "fe80::2", "10.0.0.10"}},
      {DeviceSortColumn::rx, {"10.0.0.10", "fe80::2", "10.0.0.9"}},
      {DeviceSortColumn::tx, {"fe80::2", "10.0.0.9", "10.0.0.10"}},
      {DeviceSortColumn::blocked, {"10.0.0.9", "fe80::2", "10.0.0.10"}},
      {DeviceSortColumn::alerts, {"10.0.0.10", "fe80::2", "10.0.0.9"}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ips(deviceRows(list, "", {k.column, true})), k.ascending)
        << static_cast<int>(k.column);
    std::vector<std::string> descending(k.ascending.rbegin(), k.ascending.rend());
    EXPECT_EQ(ips(deviceRows(list, "", {k.column, false})), descending)
        << static_cast<int>(k.column);
  }
  EXPECT_EQ(ips(deviceRows(list, "LAN", {})), std::vector<std::string>{"10.0.0.9"});
}

TEST(DeviceSort, ChoosingHeaders) {
  DeviceSort sort;  // rx, descending: the biggest downloaders first
  EXPECT_EQ(sort, (DeviceSort{DeviceSortColumn::rx, false}));
  sort = chooseSortColumn(sort, DeviceSortColumn::rx);
  EXPECT_EQ(sort, (DeviceSort{DeviceSortColumn::rx, true}));
  sort = chooseSortColumn(sort, DeviceSortColumn::name);
  EXPECT_EQ(sort, (DeviceSort{DeviceSortColumn::name, true}));
  sort = chooseSortColumn(sort, DeviceSortColumn::blocked);
  EXPECT_EQ(sort, (DeviceSort{DeviceSortColumn::blocked, false}));
  for (auto text : {DeviceSortColumn::ip, DeviceSortColumn::zone, DeviceSortColumn::vendor})
    EXPECT_TRUE(chooseSortColumn(sort, text).ascending);
  for (auto number : {DeviceSortColumn::rxBps, DeviceSortColumn::txBps, DeviceSortColumn::tx,
                      DeviceSortColumn::alerts})
    EXPECT_FALSE(chooseSortColumn(sort, number).ascending);
}

TEST(DeviceDonuts, TwelveDevicesGiveTenNamedSlicesAndOthers) {
  DashboardDataModel data;
  for (int i = 1; i <= 12; ++i) {
    DeviceStatModel d =
        device("10.0.0." + std::to_string(i), i == 12 ? "" : "host" + std::to_string(i), i * 100);
    d.txBytes = i;
    data.devices.push_back(d);
  }
  const auto down = downloadSlices(data, "Others");
  ASSERT_EQ(down.size(), 11u);
  EXPECT_EQ(down[0].label, "10.0.0.12");  // no host name: the address
  EXPECT_EQ(down[0].value, 1200);
  EXPECT_EQ(down[0].color, kDonutPalette[0]);
  EXPECT_EQ(down[10].label, "Others");
  EXPECT_EQ(down[10].value, 100 + 200);
  EXPECT_EQ(down[10].color, kOthersSliceColor);
  EXPECT_EQ(uploadSlices(data, "Others")[0].value, 12);

  data.zones = {{"", TrafficPointModel{.rx = 5, .tx = 5}}, {"LAN", {.rx = 100, .tx = 1}}};
  const auto zones = zoneSlices(data, "Others");
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].label, "LAN");
  EXPECT_EQ(zones[1].label, "—");
  EXPECT_EQ(zones[1].value, 10);
  data.zones.clear();
  EXPECT_TRUE(zoneSlices(data, "Others").empty());
}

TEST(DeviceDashboardLooks, CountsAndTones) {
  DashboardDataModel data;
  data.devices = {device("a", ""), device("b", ""), device("c", "")};
  data.devices[0].online = true;
  data.devices[1].isNew = true;
  EXPECT_EQ(onlineDeviceCount(data), 1);
  EXPECT_EQ(newDeviceCount(data), 1);
  EXPECT_EQ(newDevicesTone(1), Tone::warn);
  EXPECT_EQ(newDevicesTone(0), Tone::muted);
  EXPECT_EQ(rateTone(0, Tone::ok), Tone::faint);
  EXPECT_EQ(rateTone(1, Tone::ok), Tone::ok);
  EXPECT_EQ(countTone(0, Tone::danger), Tone::faint);
  EXPECT_EQ(countTone(1, Tone::danger), Tone::danger);
  EXPECT_EQ(onlineDotTone(true), Tone::ok);
  EXPECT_EQ(onlineDotTone(false), Tone::faint);
  DeviceStatModel spark;
  spark.sparkline = {{.rx = 1, .tx = 2}, {.rx = 3, .tx = 4}};
  EXPECT_EQ(sparkRx(spark), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(sparkTx(spark), (std::vector<std::int64_t>{2, 4}));
}

}  // namespace
}  // namespace velmora
