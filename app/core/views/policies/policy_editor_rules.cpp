#include "app/core/views/policies/policy_editor_rules.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>

#include <arpa/inet.h>

#include "app/core/i18n/localization.h"
#include "app/core/base/match_text.h"

namespace velmora {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDottedQuad(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.size() > 3 || !allDigits(part) || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

std::vector<std::string> splitTrimmed(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    std::string part = trimmed(text.substr(start, end - start));
    if (!part.empty()) parts.push_back(std::move(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

}  // namespace

std::optional<TypedAddress> parseTypedAddress(std::string_view text) {
  // Only hex digits, dots, colons and the prefix's slash: the system's parser stops at a
  // NUL byte, so "::1" followed by anything after a NUL would otherwise read as an address.
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '/') {
      return std::nullopt;
    }
  }
  TypedAddress address;
  std::string_view host = text;
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    const std::string_view length = text.substr(slash + 1);
    if (length.size() > 3 || !allDigits(length)) return std::nullopt;
    address.prefix = std::stoi(std::string(length));
    host = text.substr(0, slash);
  }
  if (host.find(':') != std::string_view::npos) {
    in6_addr parsed{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &parsed) != 1) return std::nullopt;
    address.v6 = true;
  } else if (!isDottedQuad(host)) {
    return std::nullopt;
  }
  if (address.prefix && *address.prefix > (address.v6 ? 128 : 32)) return std::nullopt;
  return address;
}

std::vector<std::string> pickerChoices(const ConfigModel& document) {
  std::set<std::string> seen;
  for (std::string_view zone : kFixedZones)
    seen.insert(std::string(zone));
  std::vector<std::string> rest;
  const auto add = [&](const std::string& name) {
    if (seen.insert(name).second) rest.push_back(name);
  };
  for (const ZoneModel& zone : document.zones)
    add(zone.name);
  for (const ObjectModel& object : document.objects)
    add(object.name);
  // The fixed choices stay first, in their own order; only the names are sorted.
  std::stable_sort(rest.begin(), rest.end(),
                   [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  std::vector<std::string> choices(std::begin(kFixedZones), std::end(kFixedZones));
  choices.insert(choices.end(), rest.begin(), rest.end());
  return choices;
}

std::vector<std::string> filteredChoices(const std::vector<std::string>& choices,
                                         std::string_view search) {
  const std::string needle = lower(trimmed(search));
  std::vector<std::string> out;
  for (const std::string& choice : choices) {
    if (lower(choice).find(needle) != std::string::npos) out.push_back(choice);
  }
  return out;
}

std::vector<std::string> withEntry(std::vector<std::string> selection, std::string_view entry) {
  std::string text = trimmed(entry);
  if (text.empty() || std::find(selection.begin(), selection.end(), text) != selection.end()) {
    return selection;
  }
  selection.push_back(std::move(text));
  return selection;
}

std::string_view servicePresetKey(std::string_view preset) {
  if (preset == "ANY") return "pol.any_alla_tjanster_portar";
  if (preset == "HTTP") return "pol.http_tcp_80";
  if (preset == "HTTPS") return "pol.https_tcp_443";
  if (preset == "SSH") return "pol.ssh_tcp_22";
  if (preset == "DNS") return "pol.dns_udp_53";
  if (preset == "RDP") return "pol.rdp_tcp_3389";
  if (preset == "ICMP") return "pol.icmp_ping";
  return "pol.anpassad_port_protokoll_skriv_sjalv_t";
}

std::string presetOfService(std::string_view service) {
  for (std::string_view preset : kServicePresets) {
    if (preset != "CUSTOM" && preset == service) return std::string(preset);
  }
  return "CUSTOM";
}

std::string serviceOf(std::string_view preset, std::string_view customText) {
  std::string custom = trimmed(customText);
  if (!custom.empty()) return custom;
  if (preset == "CUSTOM") return "ANY";
  return std::string(preset);
}

std::int64_t portOrDefault(std::string_view text, std::int64_t fallback) {
  const std::string t = trimmed(text);
  const std::string_view digits = !t.empty() && (t[0] == '-' || t[0] == '+')
                                      ? std::string_view(t).substr(1)
                                      : std::string_view(t);
  if (!allDigits(digits) || digits.size() > 18) return fallback;
  return std::stoll(t);
}

namespace {

// The forward a draft describes (the port forwarding dialog's, or the rule editor's DNAT
// fields): its WAN port to its internal address and port, no external address.
template <class Draft>
auto natOf(const Draft& draft) {
  NATConfigModel nat;
  nat.externalPort = portOrDefault(draft.wanPort);
  nat.internalIp = draft.internalIp;
  nat.internalPort = portOrDefault(draft.internalPort);
  nat.protocol = draft.protocol;
  nat.externalIp = "";
  return share(std::move(nat));
}

}  // namespace

PolicyModel portForwardRule(const PortForwardDraft& draft, WallTime now) {
  PolicyModel p;
  p.id = idMadeAt("dnat_", now);
  p.name = draft.name;
  p.enabled = true;
  p.priority = 100;
  p.sourceZone = "WAN";
  p.destZone = "LAN";
  p.sourceObj = "ANY";
  p.destObj = "ANY";
  std::string service = draft.protocol;
  for (char& c : service)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  p.service = std::move(service);
  p.action = "dnat";
  p.nat = natOf(draft);
  p.logging = false;
  p.local = false;
  p.critical = false;
  p.isProtected = false;
  p.description = "";
  p.schedule = nullptr;
  return p;
}

std::vector<std::string> toggledDay(std::vector<std::string> days, std::string_view day) {
  const auto at = std::find(days.begin(), days.end(), day);
  if (at != days.end()) {
    days.erase(at);
  } else {
    days.emplace_back(day);
  }
  return days;
}

EditorDraft editorDraftOf(const PolicyModel* policy, const ConfigModel& document) {
  EditorDraft draft;
  if (!policy) {
    draft.name = std::string(tr("pol.ny_brandvaggsregel"));
    return draft;
  }
  const auto sideOf = [&](const std::string& zones, const std::string& ref) {
    std::vector<std::string> side = splitTrimmed(zones);
    if (ref != "ANY") {
      for (const ObjectModel& object : document.objects) {
        if (object.id == ref) {
          side.push_back(object.name);
          break;
        }
      }
    }
    return side;
  };
  draft.name = policy->name;
  draft.enabled = policy->enabled;
  draft.action = policy->action;
  draft.source = sideOf(policy->sourceZone, policy->sourceObj);
  draft.destination = sideOf(policy->destZone, policy->destObj);
  draft.local = policy->local;
  draft.servicePreset = presetOfService(policy->service);
  draft.customService = draft.servicePreset == "CUSTOM" ? policy->service : std::string();
  if (policy->schedule) {
    draft.scheduleOn = policy->schedule->enabled;
    draft.days.assign(policy->schedule->days.begin(), policy->schedule->days.end());
    draft.startTime = policy->schedule->startTime;
    draft.endTime = policy->schedule->endTime;
  }
  if (policy->nat) {
    draft.wanPort = std::to_string(policy->nat->externalPort);
    draft.internalIp = policy->nat->internalIp;
    draft.internalPort = std::to_string(policy->nat->internalPort);
    draft.protocol = policy->nat->protocol;
  }
  return draft;
}

namespace {

struct Side {
  std::vector<std::string> zones;
  std::vector<std::string> objectNames;
  std::string ref = "ANY";
};

}  // namespace

std::variant<EditorSave, MultipleObjects> saveDraft(const EditorDraft& draft,
                                                    const PolicyModel* existing,
                                                    const ConfigModel& document, WallTime now) {
  EditorSave save;
  std::set<std::string> zones(std::begin(kFixedZones), std::end(kFixedZones));
  for (const ZoneModel& zone : document.zones)
    zones.insert(zone.name);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();

  const auto resolve = [&](const std::vector<std::string>& selection) {
    Side side;
    for (const std::string& entry : selection) {
      if (zones.count(entry)) {
        side.zones.push_back(entry);
        continue;
      }
      const ObjectModel* named = nullptr;
      for (const ObjectModel& object : document.objects) {
        if (object.name == entry) {
          named = &object;
          break;
        }
      }
      if (named) {
        side.objectNames.push_back(entry);
        if (side.ref == "ANY") side.ref = named->id;
        continue;
      }
      if (parseTypedAddress(entry)) {
        std::string id;
        const auto holdsOnly = [&entry](const ObjectModel& o) {
          return o.values.size() == 1 && o.values[0] == entry;
        };
        for (const ObjectModel& object : document.objects) {
          if (id.empty() && holdsOnly(object)) id = object.id;
        }
        for (const ObjectModel& object : save.newObjects) {
          if (id.empty() && holdsOnly(object)) id = object.id;
        }
        if (id.empty()) {
          ObjectModel made;
          made.id =
              "obj_auto_" + std::to_string(micros) + "_" + std::to_string(save.newObjects.size());
          made.name = entry;
          made.type = entry.find('/') != std::string::npos ? "network" : "host";
          made.values = ImmutableList<std::string>{entry};
          made.description = std::string(tr("pol.auto_created_desc"));
          id = made.id;
          save.newObjects.push_back(std::move(made));
        }
        side.objectNames.push_back(entry);
        if (side.ref == "ANY") side.ref = id;
        continue;
      }
      side.zones.push_back(entry);  // an unknown name is taken as a zone
    }
    return side;
  };

  const Side source = resolve(draft.source);
  Side destination;
  if (draft.local) {
    destination.zones = {"SELF"};
  } else {
    destination = resolve(draft.destination);
  }
  if (source.objectNames.size() > 1) return MultipleObjects{true, source.objectNames};
  if (destination.objectNames.size() > 1) return MultipleObjects{false, destination.objectNames};

  PolicyModel& p = save.policy;
  if (existing) {
    p = *existing;
  } else {
    p.id = idMadeAt("pol_", now);
    p.priority = static_cast<std::int64_t>(document.policies.size()) + 1;
    p.logging = false;
    p.description = "";
    p.critical = false;
    p.isProtected = false;
  }
  p.name = draft.name;
  p.enabled = p.isProtected ? true : draft.enabled;
  p.sourceZone = joined(source.zones);
  p.destZone = joined(destination.zones);
  p.sourceObj = source.ref;
  p.destObj = destination.ref;
  p.service = serviceOf(draft.servicePreset, draft.customService);
  p.action = draft.action;
  p.local = draft.local;
  p.nat = nullptr;
  if (draft.action == "dnat") {
    p.nat = natOf(draft);
  }
  p.schedule = nullptr;
  if (draft.scheduleOn) {
    PolicyScheduleModel schedule;
    schedule.enabled = true;
    schedule.days = draft.days;
    schedule.startTime = trimmed(draft.startTime);
    schedule.endTime = trimmed(draft.endTime);
    p.schedule = share(std::move(schedule));
  }
  return save;
}

ConfigModel withSavedRule(const ConfigModel& document, std::optional<std::size_t> index,
                          const EditorSave& save) {
  ImmutableList<PolicyModel> policies = index && *index < document.policies.size()
                                            ? document.policies.with(*index, save.policy)
                                            : document.policies.append(save.policy);
  ImmutableList<ObjectModel> objects = document.objects;
  for (const ObjectModel& object : save.newObjects)
    objects = objects.append(object);
  return document.copyWith({.objects = std::move(objects), .policies = std::move(policies)});
}

}  // namespace velmora
