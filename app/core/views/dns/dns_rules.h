#pragma once
// The DNS and DNS-devices views' rules, without any display: the section they edit (or its
// default), what each save writes, the blocklist texts, and the list of devices the
// resolver registers from their DHCP leases.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"
#include "app/core/models/editor_models.h"
#include "app/core/format/time_format.h"

namespace velmora {

// The TLS name of the public resolver behind the default upstream addresses.
inline constexpr std::string_view kDefaultDotHostname = "cloudflare-dns.com";
// An example address of a domain list, shown as the URL field's hint.
inline constexpr std::string_view kBlocklistUrlHint =
    "https://example.org/lists/blocked-domains.txt";

inline constexpr std::string_view kStevenBlackKind = "stevenblack_hosts";
inline constexpr std::string_view kCustomUrlKind = "custom_domain_url";

// The section the views work on when the document has none: resolver off, forwarding to
// 1.1.1.1 and 1.0.0.1, everything else empty or off.
DNSConfigModel defaultDnsSection();

// The document's `dns` section, or the default section without a document or section.
DNSConfigModel currentDns(const ConfigModel* document);

// The document with its `dns` section replaced.
ConfigModel withDns(const ConfigModel& document, DNSConfigModel dns);

// --- The resolver card ----------------------------------------------------------------

// The upstream field's text: the servers joined with ", ".
std::string upstreamText(const DNSConfigModel& dns);
// The TLS-hostname field's text: `dot_hostname`, or the default name when it is empty.
std::string dotHostnameText(const DNSConfigModel& dns);
// "Save": the upstream text split at ",", each part trimmed, empty parts dropped; the
// trimmed TLS-hostname text. Both are written whatever the mode.
DNSConfigModel withResolverSaved(const DNSConfigModel& dns, std::string_view upstream,
                                 std::string_view tlsHostname);

// The local-zone card's "Save": the trimmed domain.
DNSConfigModel withLocalDomain(const DNSConfigModel& dns, std::string_view domain);

// --- Blocklists -----------------------------------------------------------------------

// A blocklist kind's label ("StevenBlack hosts", "Custom URL"); any other kind as itself.
std::string blocklistKindLabel(std::string_view kind);

// The status line below a blocklist row: none until the agent has written an update time
// or an error. The time is shortTime() of the objects view ("2025-03-09 07:05").
struct BlocklistStatus {
  std::string updated;  // "Uppdaterad: ..." or "Aldrig uppdaterad"
  std::string error;    // "Fel: ..." or empty
};
std::optional<BlocklistStatus> blocklistStatus(const DNSBlocklistSourceModel& list,
                                               const TimeZone& zone = TimeZone::local());

// What the add-blocklist dialog holds.
struct BlocklistDraft {
  std::string name{"StevenBlack hosts"};
  std::string kind{kStevenBlackKind};
  std::string url;
  std::string refreshHours{"24"};
};

// The draft after choosing `kind`: a blank name becomes "StevenBlack hosts" when that
// kind is chosen.
BlocklistDraft withBlocklistKind(BlocklistDraft draft, std::string_view kind);

// "Create & fetch now": id "dnsbl_" and the time in milliseconds, the trimmed name or the
// kind's label, switched on, the trimmed URL (kept for either kind), the interval parsed as
// a decimal integer or 24, no status yet.
DNSBlocklistSourceModel blocklistFromDraft(const BlocklistDraft& draft, WallTime now);

// The list with the entry `id` switched; every other field kept.
ImmutableList<DNSBlocklistSourceModel> withBlocklistEnabled(
    const ImmutableList<DNSBlocklistSourceModel>& lists, std::string_view id, bool enabled);
// The list without the entry `id`.
ImmutableList<DNSBlocklistSourceModel> withoutBlocklist(
    const ImmutableList<DNSBlocklistSourceModel>& lists, std::string_view id);

// --- DNS devices ----------------------------------------------------------------------

// The name the resolver answers for a device: "" without a host name, host.domain with a
// domain, else the host name.
std::string fqdn(std::string_view hostname, std::string_view domain);

// The record "Add" appends: both texts trimmed; none when either is empty.
std::optional<DNSStaticRecordModel> staticRecordFrom(std::string_view hostname,
                                                     std::string_view ip);

// The leases with a host name (not blank), by lower-cased host name in code order.
std::vector<DhcpLeaseModel> registeredDevices(const std::vector<DhcpLeaseModel>& leases);
// The devices whose lower-cased host name, address or MAC contains the lower-cased
// search text (all of them for an empty search).
std::vector<DhcpLeaseModel> devicesMatching(const std::vector<DhcpLeaseModel>& devices,
                                            std::string_view search);

}  // namespace velmora
