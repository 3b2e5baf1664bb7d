#include "app/core/frame/pending_changes_rules.h"

#include <array>
#include <utility>

#include <glib.h>

namespace velmora {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kSectionTitles{{
    {"interfaces", "Gränssnitt"},
    {"policies", "Policyer"},
    {"objects", "Objekt"},
    {"zones", "Zoner"},
    {"static_routes", "Statiska rutter"},
    {"sni_routes", "SNI-routning"},
    {"dns", "DNS"},
    {"openvpn", "OpenVPN"},
    {"wireguard", "WireGuard"},
    {"ids", "IDS"},
    {"syslog", "Syslog"},
    {"settings", "Inställningar"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kFieldLabels{{
    {"enabled", "aktiverad"},
    {"ipv4", "IP-adress"},
    {"address_type", "adresstyp"},
    {"zone", "zon"},
    {"source_zone", "från"},
    {"dest_zone", "till"},
    {"service", "tjänst"},
    {"action", "åtgärd"},
    {"gateway", "gateway"},
    {"dns_servers", "DNS-servrar"},
    {"mtu", "MTU"},
    {"mac_address", "MAC-adress"},
    {"timezone", "tidszon"},
    {"rollback_timeout_sec", "rollback-timeout"},
    {"values", "värden"},
    {"reservations", "reservationer"},
}};

template <std::size_t N>
std::optional<std::string_view> lookUp(
    const std::array<std::pair<std::string_view, std::string_view>, N>& table,
    std::string_view key) {
  for (const auto& [k, v] : table) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// Unicode upper case ("ä" becomes "Ä").
std::string upperCase(std::string_view text) {
  gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string out(upper);
  g_free(upper);
  return out;
}

std::string orDash(const std::optional<std::string>& text) {
  return text && !text->empty() ? *text : std::string("—");
}

}  // namespace

std::vector<SectionChanges> groupBySection(const std::vector<ConfigChange>& changes) {
  std::vector<SectionChanges> groups;
  for (const ConfigChange& change : changes) {
    SectionChanges* group = nullptr;
    for (SectionChanges& g : groups) {
      if (g.section == change.section) group = &g;
    }
    if (group == nullptr) group = &groups.emplace_back(SectionChanges{change.section, {}});
    group->changes.push_back(change);
  }
  return groups;
}

std::string sectionHeading(std::string_view section) {
  return upperCase(lookUp(kSectionTitles, section).value_or(section));
}

std::string fieldLabel(std::string_view field) {
  return std::string(lookUp(kFieldLabels, field).value_or(field));
}

ChangeRowText changeRowText(const ConfigChange& change) {
  ChangeRowText row;
  row.item = change.item;
  row.fieldLabel = change.field.empty() ? "" : fieldLabel(change.field);
  if (!row.item.empty() && !row.fieldLabel.empty()) row.separator = " · ";
  if (change.kind == ChangeKind::modified) {
    row.before = orDash(change.before);
    row.after = orDash(change.after);
  } else {
    const std::optional<std::string>& shown = change.after ? change.after : change.before;
    if (shown && !shown->empty()) row.summary = *shown;
  }
  return row;
}

}  // namespace velmora
