// The agent's lease records: any text either parses as JSON or is refused; an array is
// read record by record as the agent client reads it (one unreadable record empties the
// whole answer), and the leases then go through every rule the DHCP and DNS-devices views
// apply: the filter and each sort order, the time texts, the address keys, the registered
// devices and their names. The first byte chooses the sort direction and a search text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/views/dhcp/dhcp_rules.h"
#include "app/core/views/dns/dns_rules.h"

namespace {

std::vector<velmora::DhcpLeaseModel> readLeases(const nlohmann::json& answer) {
  std::vector<velmora::DhcpLeaseModel> out;
  if (!answer.is_array()) return out;
  for (const auto& element : answer) {
    auto lease = velmora::DhcpLeaseModel::fromJson(element);
    if (!lease) return {};
    out.push_back(std::move(*lease));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size == 0) return 0;
  const bool ascending = data[0] & 1;
  const char* searches[] = {"", "a", "192.168.", ":0"};
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (answer.is_discarded()) return 0;
  const std::vector<DhcpLeaseModel> leases = readLeases(answer);
  static const TimeZone utc = TimeZone::utc();
  const WallTime now{std::chrono::seconds(1'700'000'000)};

  LeaseFilter filter;
  filter.search = searches[(data[0] >> 1) & 3];
  for (const std::string& name : leaseInterfaces(leases)) {
    filter.interface = name;
    break;
  }
  for (int column = 0; column <= static_cast<int>(LeaseColumn::expires); ++column)
    (void)visibleLeases(leases, filter, static_cast<LeaseColumn>(column), ascending);
  for (const DhcpLeaseModel& lease : leases) {
    (void)leaseIpKey(lease.ip);
    (void)ipSortKey(lease.ip);
    (void)leaseTimeText(lease.startTs, utc);
    (void)expiryText(lease.expireTs, now, utc);
    (void)leaseLabel(lease);
    (void)fqdn(lease.hostname, "lan");
  }
  const std::vector<DhcpLeaseModel> devices = registeredDevices(leases);
  (void)devicesMatching(devices, filter.search);
  return 0;
}
