#include "app/core/frame/main_rules.h"

#include <array>
#include <cctype>

#include <nlohmann/json.hpp>

#include "app/core/format/traffic_format.h"
#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"

namespace velmora {

namespace {

constexpr std::array<Destination, 18> kDestinations{{
    {DestinationView::dashboard, "nav.dashboard", true},
    {DestinationView::tacticalHud, "nav.tactical_hud", true},
    {DestinationView::interfaces, "nav.interfaces", true},
    {DestinationView::policies, "nav.policies", true},
    {DestinationView::objects, "nav.objects", true},
    {DestinationView::staticRoutes, "nav.routing", true},
    {DestinationView::sniRoutes, "nav.sni", false},
    {DestinationView::vpn, "nav.vpn", false},
    {DestinationView::dns, "nav.dns", false},
    {DestinationView::dnsDevices, "nav.dns_devices", false},
    {DestinationView::dhcp, "nav.dhcp", false},
    {DestinationView::firewallLog, "nav.logging", true},
    {DestinationView::securityEvents, "nav.ids", false},
    {DestinationView::idsRules, "nav.ids_rules", false},
    {DestinationView::services, "nav.services", true},
    {DestinationView::networkHealth, "nav.network_health", true},
    {DestinationView::tools, "nav.tools", true},
    {DestinationView::settings, "nav.settings", true},
}};

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A scalar as text: a string as it stands, a number or flag as JSON writes it; anything
// else (null, an object, an array) gives "".
std::string scalarText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return "";
}

}  // namespace

std::span<const Destination> allDestinations() {
  return kDestinations;
}

std::vector<Destination> destinationsFor(const ConfigModel* running) {
  const bool hostMode = running != nullptr && running->settings->isHostMode();
  std::vector<Destination> list;
  for (const Destination& d : kDestinations) {
    if (!hostMode || d.inHostMode) list.push_back(d);
  }
  return list;
}

int clampSelection(int selected, std::size_t count) {
  if (selected >= 0 && static_cast<std::size_t>(selected) >= count) return 0;
  return selected;
}

std::optional<int> positionOf(const std::vector<Destination>& destinations, DestinationView view) {
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    if (destinations[i].view == view) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<std::string> wanAddress(const ConfigModel* running, const ConfigModel* candidate) {
  const ConfigModel* document = running != nullptr ? running : candidate;
  if (document == nullptr) return std::nullopt;
  for (const InterfaceModel& ifc : document->interfaces) {
    if (!ifc.enabled || !equalsIgnoringCase(ifc.zone, "WAN")) continue;
    const std::string_view address = trimmed(ifc.ipv4);
    if (address.empty()) continue;
    return std::string(address.substr(0, address.find('/')));
  }
  return std::nullopt;
}

std::optional<std::string> degradedComponentsText(const std::optional<nlohmann::json>& status) {
  if (!status || !status->is_object()) return std::nullopt;
  const auto list = status->find("degraded_backends");
  if (list == status->end() || !list->is_array() || list->empty()) return std::nullopt;
  std::string text;
  for (const nlohmann::json& element : *list) {
    if (!element.is_object()) continue;
    const auto message = element.find("message");
    if (message == element.end()) continue;
    const std::string line = scalarText(*message);
    if (line.empty()) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::string failedServicesText(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  if (names.size() == 1) return trp("main.service_alarm_one", {{"name", names.front()}});
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  const std::string count = std::to_string(names.size());
  return trp("main.service_alarm_many", {{"count", count}, {"names", joined}});
}

std::string firewallVersionText(const std::optional<nlohmann::json>& status) {
  std::string version;
  if (status && status->is_object()) {
    if (const auto v = status->find("version"); v != status->end()) version = scalarText(*v);
  }
  return "FIREWALL OS " + (version.empty() ? std::string("—") : version);
}

std::string transferProgressText(const TransferProgress& progress) {
  const std::string received = formatBytes(static_cast<std::int64_t>(progress.received));
  if (!progress.total) return trp("main.received", {{"received", received}});
  return trp("main.received_of",
             {{"received", received},
              {"total", formatBytes(static_cast<std::int64_t>(*progress.total))}});
}

}  // namespace velmora
