#pragma once
// The VPN view's rules, without any display: the sections it works on, the address it
// proposes for a new WireGuard peer, the entries it adds, the client file it shows once,
// and the names the files are saved under.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"
#include "app/core/format/time_format.h"

namespace velmora {

// The sections a document without them is edited as; the first save writes them whole.
WireGuardConfigModel defaultWireGuard();
OpenVPNConfigModel defaultOpenVpn();

// The document's section, or the default above when it has none.
WireGuardConfigModel currentWireGuard(const ConfigModel& document);
OpenVPNConfigModel currentOpenVpn(const ConfigModel& document);

// The listen port of the port field: the trimmed text read as a decimal number from 1 to
// 65535; `stored` when the text is anything else.
std::int64_t portFromText(std::string_view text, std::int64_t stored);

// The address proposed for the next peer, as "a.b.c.d/32": the lowest host address of the
// server's network that neither the server nor any peer holds. The network is the
// server's `address` ("10.66.66.1/24"; without a prefix it is read as /24); one that cannot
// be read as an IPv4 address with a prefix up to 32 stands for the default network
// 10.66.66.0/24. The network's own address and its broadcast address are never proposed
// (a /31 has two hosts and a /32 none). None when every host address is taken.
std::optional<std::string> suggestNextClientIp(const WireGuardConfigModel& section);

// A new peer: "peer-" and the time in milliseconds; the trimmed name, or `fallbackName`
// when it is blank; the trimmed address; enabled.
WireGuardPeerModel newPeer(std::string_view name, std::string_view address, std::string publicKey,
                           WallTime now, std::string_view fallbackName);

// A new OpenVPN client: "ovpn-client-" and the time in milliseconds, enabled and not
// revoked, issued at `now` as local ISO-8601 time without a zone ("2024-05-01T09:30:00.123").
OpenVPNClientModel newOpenVpnClient(std::string name, std::string serial, std::string certPem,
                                    WallTime now, const TimeZone& zone = TimeZone::local());

// The name an issue dialog sends: trimmed, or `fallbackName` when blank.
std::string clientNameOrDefault(std::string_view name, std::string_view fallbackName);

// The text of the "Endpoint" line: the section's endpoint and ":" and its listen port. An
// endpoint that already names a port ("host:51820", "[2001:db8::1]:51820") is used as it
// is; a bare IPv6 address is put in brackets; an empty one reads
// "<SÄTT-ENDPOINT-I-SERVERINSTÄLLNINGAR>".
std::string wireGuardEndpoint(const WireGuardConfigModel& section);

// The server's public key in the running appliance's server information: its
// "public_key" when that is a text; none otherwise.
std::optional<std::string> serverKeyOf(const nlohmann::json& info);

// The server key a client file names: the running appliance's key when it reported one,
// else the section's.
std::string serverKeyFor(const WireGuardConfigModel& section,
                         const std::optional<std::string>& runningKey);

// The client file of a peer: an [Interface] with the peer's private key and address, and a
// [Peer] naming the server, its endpoint, a full tunnel and a keepalive; every line ends
// with a line feed. A value is cut at its first line break, so a value can never add a line.
std::string wireGuardClientConfig(const WireGuardPeerModel& peer, std::string_view privateKey,
                                  const WireGuardConfigModel& section,
                                  const std::optional<std::string>& runningServerKey);

// A file-name stem from a name the user or the agent chose: trimmed, every run of
// characters other than A-Z, a-z, 0-9, "_", "." and "-" made one "_", leading dots taken
// away (no hidden file), at most 64 characters; "klient" when nothing is left. Always a
// plain file name once a suffix is added.
std::string safeFileName(std::string_view name);

}  // namespace velmora
