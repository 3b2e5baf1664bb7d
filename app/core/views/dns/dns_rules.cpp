#include "app/core/views/dns/dns_rules.h"

#include <algorithm>
#include <chrono>

#include "app/core/base/match_text.h"
#include "app/core/i18n/localization.h"
#include "app/core/views/interfaces/interfaces_rules.h"
#include "app/core/views/objects/objects_rules.h"

namespace velmora {

DNSConfigModel defaultDnsSection() {
  return DNSConfigModel{}.copyWith(
      {.upstreamServers = ImmutableList<std::string>{"1.1.1.1", "1.0.0.1"}});
}

DNSConfigModel currentDns(const ConfigModel* document) {
  if (document == nullptr || !document->dns) return defaultDnsSection();
  return *document->dns;
}

ConfigModel withDns(const ConfigModel& document, DNSConfigModel dns) {
  return document.copyWith({.dns = share(std::move(dns))});
}

std::string upstreamText(const DNSConfigModel& dns) {
  return joinList(dns.upstreamServers);
}

std::string dotHostnameText(const DNSConfigModel& dns) {
  return dns.dotHostname.empty() ? std::string(kDefaultDotHostname) : dns.dotHostname;
}

DNSConfigModel withResolverSaved(const DNSConfigModel& dns, std::string_view upstream,
                                 std::string_view tlsHostname) {
  return dns.copyWith({.upstreamServers = splitCommaList(upstream),
                       .dotHostname = std::string(trimText(tlsHostname))});
}

DNSConfigModel withLocalDomain(const DNSConfigModel& dns, std::string_view domain) {
  return dns.copyWith({.localDomain = std::string(trimText(domain))});
}

std::string blocklistKindLabel(std::string_view kind) {
  if (kind == kStevenBlackKind) return "StevenBlack hosts";
  if (kind == kCustomUrlKind) return std::string(tr("dns.anpassad_url"));
  return std::string(kind);
}

std::optional<BlocklistStatus> blocklistStatus(const DNSBlocklistSourceModel& list,
                                               const TimeZone& zone) {
  if (list.lastUpdated.empty() && list.lastError.empty()) return std::nullopt;
  BlocklistStatus status;
  status.updated = list.lastUpdated.empty() ? "Aldrig uppdaterad"
                                            : "Uppdaterad: " + shortTime(list.lastUpdated, zone);
  if (!list.lastError.empty()) status.error = "Fel: " + list.lastError;
  return status;
}

BlocklistDraft withBlocklistKind(BlocklistDraft draft, std::string_view kind) {
  draft.kind = std::string(kind);
  if (kind == kStevenBlackKind && trimText(draft.name).empty()) draft.name = "StevenBlack hosts";
  return draft;
}

DNSBlocklistSourceModel blocklistFromDraft(const BlocklistDraft& draft, WallTime now) {
  DNSBlocklistSourceModel list;
  list.id = idMadeAt("dnsbl_", now);
  const std::string name(trimText(draft.name));
  list.name = name.empty() ? blocklistKindLabel(draft.kind) : name;
  list.enabled = true;
  list.kind = draft.kind;
  list.url = std::string(trimText(draft.url));
  list.refreshHours = parseDecimal(trimText(draft.refreshHours)).value_or(24);
  list.lastUpdated.clear();
  list.lastError.clear();
  list.entryCount = 0;
  return list;
}

ImmutableList<DNSBlocklistSourceModel> withBlocklistEnabled(
    const ImmutableList<DNSBlocklistSourceModel>& lists, std::string_view id, bool enabled) {
  ImmutableList<DNSBlocklistSourceModel> out = lists;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].id == id) out = out.with(i, lists[i].copyWith({.enabled = enabled}));
  }
  return out;
}

ImmutableList<DNSBlocklistSourceModel> withoutBlocklist(
    const ImmutableList<DNSBlocklistSourceModel>& lists, std::string_view id) {
  ImmutableList<DNSBlocklistSourceModel> out = lists;
  for (std::size_t i = lists.size(); i-- > 0;) {
    if (lists[i].id == id) out = out.removeAt(i);
  }
  return out;
}

std::string fqdn(std::string_view hostname, std::string_view domain) {
  if (hostname.empty()) return {};
  if (domain.empty()) return std::string(hostname);
  return std::string(hostname) + "." + std::string(domain);
}

std::optional<DNSStaticRecordModel> staticRecordFrom(std::string_view hostname,
                                                     std::string_view ip) {
  DNSStaticRecordModel record;
  record.hostname = std::string(trimText(hostname));
  record.ip = std::string(trimText(ip));
  if (record.hostname.empty() || record.ip.empty()) return std::nullopt;
  return record;
}

std::vector<DhcpLeaseModel> registeredDevices(const std::vector<DhcpLeaseModel>& leases) {
  std::vector<std::pair<std::string, const DhcpLeaseModel*>> keyed;
  for (const DhcpLeaseModel& lease : leases) {
    if (!trimText(lease.hostname).empty()) keyed.emplace_back(lowerText(lease.hostname), &lease);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<DhcpLeaseModel> out;
  out.reserve(keyed.size());
  for (const auto& [key, lease] : keyed)
    out.push_back(*lease);
  return out;
}

std::vector<DhcpLeaseModel> devicesMatching(const std::vector<DhcpLeaseModel>& devices,
                                            std::string_view search) {
  const std::string needle = lowerText(search);
  if (needle.empty()) return devices;
  std::vector<DhcpLeaseModel> out;
  for (const DhcpLeaseModel& device : devices) {
    if (lowerText(device.hostname).find(needle) != std::string::npos ||
        lowerText(device.ip).find(needle) != std::string::npos ||
        lowerText(device.mac).find(needle) != std::string::npos) {
      out.push_back(device);
    }
  }
  return out;
}

}  // namespace velmora
