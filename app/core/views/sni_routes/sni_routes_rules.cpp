#include "app/core/views/sni_routes/sni_routes_rules.h"

#include <cctype>
#include <chrono>

#include "app/core/i18n/localization.h"
#include "app/core/views/policies/policy_editor_rules.h"
#include "app/core/base/match_text.h"

namespace velmora {

namespace {

std::string joined(const ImmutableList<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::vector<std::string> names(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    std::string part = trimmed(text.substr(start, end - start));
    if (!part.empty()) out.push_back(std::move(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

BackendEdit BackendEdit::fromModel(const SNIBackendModel& backend) {
  BackendEdit edit;
  edit.hostnames = joined(backend.hostnames);
  edit.ip = backend.targetIp;
  edit.port = backend.targetPort == 0 ? std::string() : std::to_string(backend.targetPort);
  edit.type = backend.isLocalOpenVPN() ? "openvpn" : "internal";
  return edit;
}

SNIBackendModel BackendEdit::toModel() const {
  SNIBackendModel backend;
  backend.hostnames = names(hostnames);
  if (type == "openvpn") {
    backend.localService = "openvpn";
    return backend;
  }
  backend.targetIp = trimmed(ip);
  backend.targetPort = portOrDefault(port, 0);
  return backend;
}

SniRouteDraft sniDraftOf(const SNIRouteModel* route) {
  SniRouteDraft draft;
  if (!route) return draft;
  draft.name = route->name;
  draft.listenPort = std::to_string(route->listenPort);
  draft.externalIp = route->externalIp;
  if (!route->backends.empty()) {
    draft.backends.clear();
    for (const SNIBackendModel& backend : route->backends)
      draft.backends.push_back(BackendEdit::fromModel(backend));
  }
  if (route->defaultBackend) {
    draft.fallbackOn = true;
    draft.fallback = BackendEdit::fromModel(*route->defaultBackend);
  }
  return draft;
}

SNIRouteModel sniRouteFromDraft(const SniRouteDraft& draft, const SNIRouteModel* existing,
                                WallTime now) {
  SNIRouteModel route;
  if (existing) {
    route = *existing;
  } else {
    route.id = idMadeAt("sni_", now);
    route.enabled = true;
  }
  route.name = trimmed(draft.name);
  route.listenPort = portOrDefault(draft.listenPort, 0);
  route.externalIp = trimmed(draft.externalIp);
  std::vector<SNIBackendModel> backends;
  for (const BackendEdit& edit : draft.backends)
    backends.push_back(edit.toModel());
  route.backends = std::move(backends);
  route.defaultBackend = draft.fallbackOn ? share(draft.fallback.toModel()) : nullptr;
  return route;
}

ImmutableList<SNIRouteModel> withSniRoute(const ImmutableList<SNIRouteModel>& routes,
                                          std::optional<std::size_t> index, SNIRouteModel route) {
  if (index && *index < routes.size()) return routes.with(*index, std::move(route));
  return routes.append(std::move(route));
}

std::string sniCardTitle(const SNIRouteModel& route) {
  std::string title =
      (route.name.empty() ? route.id : route.name) + "  ·  TCP " + std::to_string(route.listenPort);
  if (!route.externalIp.empty()) title += " @ " + route.externalIp;
  return title;
}

std::string sniTargetText(const SNIBackendModel& backend) {
  if (backend.isLocalOpenVPN()) return std::string(tr("sni.lokal_openvpn"));
  return backend.targetIp + ":" + std::to_string(backend.targetPort);
}

std::string sniCardSubtitle(const SNIRouteModel& route) {
  std::string text = trp("sni.namn_mal_count", {{"n", std::to_string(route.backends.size())}});
  if (route.defaultBackend) {
    text += trp("sni.fallback_suffix", {{"target", sniTargetText(*route.defaultBackend)}});
  }
  return text;
}

std::vector<std::string> sniBackendLines(const SNIRouteModel& route) {
  std::vector<std::string> lines;
  for (const SNIBackendModel& backend : route.backends)
    lines.push_back("• " + joined(backend.hostnames) + "  →  " + sniTargetText(backend));
  return lines;
}

bool openVpnNoteShown(const ConfigModel& document) {
  if (!document.openvpn || !document.openvpn->enabled) return true;
  std::string protocol = document.openvpn->protocol;
  for (char& c : protocol)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return protocol != "tcp";
}

}  // namespace velmora
