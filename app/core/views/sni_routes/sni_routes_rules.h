#pragma once
// The SNI routes view's rules, without any display: a target editor's fields and the
// backend they make, the rule a save writes, and the texts of a rule's card.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/base/timer_source.h"
#include "app/core/models/config_model.h"

namespace velmora {

// The fields of one target editor in the rule dialog.
struct BackendEdit {
  std::string hostnames;          // names separated by commas
  std::string ip;                 // internal address
  std::string port = "443";       // a stored port of 0 shows as ""
  std::string type = "internal";  // "internal" or "openvpn"

  // The editor of a stored backend: names joined with ", ", "openvpn" for the local
  // OpenVPN server, else "internal".
  static BackendEdit fromModel(const SNIBackendModel& backend);
  // The backend the editor makes: the names split at "," and trimmed, blanks dropped; an
  // OpenVPN target has no address and port 0 whatever its hidden fields hold; else the
  // trimmed address and the port as a decimal number (0 when it is none).
  SNIBackendModel toModel() const;

  bool operator==(const BackendEdit&) const = default;
};

// What the rule dialog holds.
struct SniRouteDraft {
  std::string name;
  std::string listenPort = "443";
  std::string externalIp;
  std::vector<BackendEdit> backends{BackendEdit{}};
  bool fallbackOn = false;
  BackendEdit fallback{"", "", "443", "openvpn"};
};

// The dialog's fields for a stored rule, or for a new one when `route` is null: a rule
// without targets starts with one new target; the fallback starts from the stored one,
// else as a local OpenVPN target.
SniRouteDraft sniDraftOf(const SNIRouteModel* route);

// The rule a save writes: the existing id (else "sni_" and the time in milliseconds), the
// trimmed name, the existing "enabled" (true for a new rule), the listen port as a number
// (0 when it is none), the trimmed external address, every target and the fallback while
// it is switched on. Nothing is refused: the agent judges the rule.
SNIRouteModel sniRouteFromDraft(const SniRouteDraft& draft, const SNIRouteModel* existing,
                                WallTime now);

// The list with `route` at `index`, or appended when `index` is none or out of range.
ImmutableList<SNIRouteModel> withSniRoute(const ImmutableList<SNIRouteModel>& routes,
                                          std::optional<std::size_t> index, SNIRouteModel route);

// ---- The card ---------------------------------------------------------------------------

// "name  ·  TCP port" (the id when the name is empty) and " @ address" when one is set.
std::string sniCardTitle(const SNIRouteModel& route);
// "Local OpenVPN" (translated) for the local server, else "address:port".
std::string sniTargetText(const SNIBackendModel& backend);
// "{n} name targets" and, with a fallback, "  ·  fallback: {target}".
std::string sniCardSubtitle(const SNIRouteModel& route);
// "• names  →  target", one per target.
std::vector<std::string> sniBackendLines(const SNIRouteModel& route);
// Whether the OpenVPN note shows: the document's OpenVPN server is not both enabled and on
// TCP (the protocol compared without regard to case).
bool openVpnNoteShown(const ConfigModel& document);

}  // namespace velmora
