#include "app/core/views/firewall_log/connections_rules.h"

#include <algorithm>

#include "app/core/base/match_text.h"
#include "app/core/log_filter/log_filter.h"
#include "app/core/document/object_index.h"

namespace velmora {

namespace {

std::string zoneOf(const ZoneByDevice& zones, const std::string& device) {
  auto it = zones.find(device);
  return it == zones.end() ? std::string() : upperAscii(it->second);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string trimmedCopy(std::string_view text) {
  return std::string(trimText(text));
}

CellTarget fieldTarget(std::string label, std::string_view field, const std::string& value) {
  const std::string term = filterTerm(field, value);
  return {std::move(label),
          {{"conn.inkludera", CellActionKind::include, term},
           {"conn.exkludera", CellActionKind::exclude, term},
           {"conn.kopiera", CellActionKind::copy, value}}};
}

CellTarget addressTarget(const std::string& address) {
  return {address,
          {{"conn.som_kalla", CellActionKind::include, filterTerm("src", address)},
           {"conn.som_mal", CellActionKind::include, filterTerm("dst", address)},
           {"conn.inkludera", CellActionKind::include, filterTerm("ip", address)},
           {"conn.exkludera", CellActionKind::exclude, filterTerm("ip", address)},
           {"conn.kopiera", CellActionKind::copy, address}}};
}

void addEndpointTargets(std::vector<CellTarget>& out, const std::string& address,
                        const std::string& object, std::string_view objectField,
                        std::int64_t port) {
  if (!address.empty()) out.push_back(addressTarget(address));
  if (!object.empty()) out.push_back(fieldTarget(object, objectField, object));
  if (port >= 1) {
    const std::string number = std::to_string(port);
    out.push_back(fieldTarget("port " + number, "port", number));
  }
}

// Whether `text` read by the filter language is one word of exactly this content.
bool readsBackAs(const std::string& text) {
  try {
    const std::vector<Token> tokens = tokenizeLogFilter(text);
    return tokens.size() == 1 && tokens.front().type == TokenType::word &&
           tokens.front().text == text;
  } catch (const LogFilterException&) {
    return false;
  }
}

}  // namespace

ZoneByDevice zonesByDevice(const std::optional<ConfigModel>& document) {
  ZoneByDevice zones;
  if (!document) return zones;
  for (const InterfaceModel& iface : document->interfaces) {
    zones.emplace(iface.device, iface.zone);  // the first interface of a device decides
  }
  return zones;
}

std::string directionClass(const FirewallLogModel& entry, const ZoneByDevice& zones) {
  if (zoneOf(zones, entry.inIface) == "WAN") return "IN";
  if (zoneOf(zones, entry.outIface) == "WAN") return "OUT";
  return "INTERNAL";
}

FilterTarget TrafficRow::filterTarget() const {
  return logFilterTargetOf(*entry, srcObject, dstObject, direction);
}

ShownRows rowsShown(const std::vector<FirewallLogModel>& entries, const LogFilterPrefs& settings,
                    const ZoneByDevice& zones, ObjectNameIndex& index) {
  ShownRows shown;
  const std::string ipText = trimmedCopy(settings.ip);
  const std::string macText = lowerText(trimText(settings.mac));
  const std::string nameText = lowerText(trimText(settings.name));
  const std::string expression = trimmedCopy(settings.expression);
  std::shared_ptr<const LogFilter> filter;
  if (!expression.empty()) {
    try {
      filter = LogFilter::parse(expression);
    } catch (const LogFilterException& error) {
      shown.filterError = error.message;
    }
  }

  shown.rows.reserve(entries.size());
  std::string scratch;
  for (const FirewallLogModel& entry : entries) {
    if (settings.action == "ACCEPT" && !entry.accepted()) continue;
    if (settings.action == "DENY" && entry.accepted()) continue;
    std::string direction = directionClass(entry, zones);
    if (settings.trafficDirection != "ALL" && direction != settings.trafficDirection) continue;
    if (settings.ipVersion != "ALL") {
      const std::string& address = entry.srcIp.empty() ? entry.dstIp : entry.srcIp;
      if (contains(address, ":") != (settings.ipVersion == "IPV6")) continue;
    }
    if (!ipText.empty()) {
      const bool src = contains(entry.srcIp, ipText);
      const bool dst = contains(entry.dstIp, ipText);
      if (settings.directionField == "FROM" ? !src
          : settings.directionField == "TO" ? !dst
                                            : !(src || dst)) {
        continue;
      }
    }
    if (!macText.empty()) {
      lowerTextInto(entry.srcMac, scratch);
      if (!contains(scratch, macText)) continue;
    }
    TrafficRow row{&entry, std::move(direction), index.lookup(entry.srcIp).value_or(""),
                   index.lookup(entry.dstIp).value_or("")};
    if (!nameText.empty()) {
      const bool named = contains(lowerText(row.srcObject), nameText) ||
                         contains(lowerText(row.dstObject), nameText) ||
                         contains(lowerText(entry.policyName), nameText);
      if (!named) continue;
    }
    if (settings.hideDefaultDeny && entry.policyName == "DefaultDeny") continue;
    if (filter && !filter->matches(row.filterTarget())) continue;
    shown.rows.push_back(std::move(row));
  }
  std::stable_sort(shown.rows.begin(), shown.rows.end(),
                   [](const TrafficRow& a, const TrafficRow& b) {
                     return a.entry->timestamp > b.entry->timestamp;
                   });
  return shown;
}

int activeFilterCount(const LogFilterPrefs& s) {
  auto filled = [](const std::string& text) { return !trimText(text).empty(); };
  return filled(s.expression) + filled(s.ip) + filled(s.mac) + filled(s.name) +
         (s.directionField != "ANY") + (s.trafficDirection != "ALL") + (s.action != "ALL") +
         (s.ipVersion != "IPV4");
}

LogFilterPrefs clearedFilter(const LogFilterPrefs& settings) {
  LogFilterPrefs cleared;
  cleared.window = settings.window;
  cleared.hideDefaultDeny = settings.hideDefaultDeny;
  return cleared;
}

std::vector<CellTarget> cellTargets(const TrafficRow& row, LogColumn column) {
  const FirewallLogModel& e = *row.entry;
  std::vector<CellTarget> out;
  switch (column) {
    case LogColumn::action:
      out.push_back(fieldTarget(row.accepted() ? "ACCEPT" : "DENY", "action",
                                row.accepted() ? "accept" : "deny"));
      break;
    case LogColumn::rule:
      if (!e.policyName.empty()) out.push_back(fieldTarget(e.policyName, "rule", e.policyName));
      break;
    case LogColumn::protocol:
      if (!e.protocol.empty()) {
        out.push_back(fieldTarget(upperAscii(e.protocol), "proto", e.protocol));
      }
      break;
    case LogColumn::source:
      addEndpointTargets(out, e.srcIp, row.srcObject, "src", e.srcPort);
      break;
    case LogColumn::destination:
      addEndpointTargets(out, e.dstIp, row.dstObject, "dst", e.dstPort);
      break;
    case LogColumn::sourceMac:
      if (!e.srcMac.empty()) out.push_back(fieldTarget(e.srcMac, "mac", e.srcMac));
      break;
    case LogColumn::destinationMac:
      if (!e.dstMac.empty()) out.push_back(fieldTarget(e.dstMac, "mac", e.dstMac));
      break;
    case LogColumn::time:
    case LogColumn::direction:
    case LogColumn::chain:
      break;
  }
  return out;
}

std::string filterTerm(std::string_view field, std::string_view value) {
  std::string prefix = std::string(field) + ":";
  std::string bare = prefix + std::string(value);
  if (!value.empty() && readsBackAs(bare)) return bare;
  if (value.find('"') == std::string_view::npos) return prefix + "\"" + std::string(value) + "\"";
  if (value.find('\'') == std::string_view::npos) return prefix + "'" + std::string(value) + "'";
  // Both kinds of quote: each double quote in single quotes, everything else in double
  // quotes; the sections join into one word.
  std::string out = prefix;
  std::size_t start = 0;
  while (start < value.size()) {
    const std::size_t quote = value.find('"', start);
    const std::size_t end = quote == std::string_view::npos ? value.size() : quote;
    if (end > start) out += "\"" + std::string(value.substr(start, end - start)) + "\"";
    if (quote == std::string_view::npos) break;
    std::size_t run = quote;
    while (run < value.size() && value[run] == '"')
      ++run;
    out += "'" + std::string(value.substr(quote, run - quote)) + "'";
    start = run;
  }
  return out;
}

bool hasTopLevelOr(std::string_view expression) {
  std::vector<Token> tokens;
  try {
    tokens = tokenizeLogFilter(expression);
  } catch (const LogFilterException&) {
    return false;
  }
  int depth = 0;
  for (const Token& token : tokens) {
    if (token.type == TokenType::lparen) ++depth;
    if (token.type == TokenType::rparen) depth = std::max(0, depth - 1);
    if (token.type == TokenType::orOp && depth == 0) return true;
  }
  return false;
}

std::string expressionWithTerm(std::string_view expression, std::string_view term, bool exclude) {
  std::string added = exclude ? "not " + std::string(term) : std::string(term);
  const std::string current = trimmedCopy(expression);
  if (current.empty()) return added;
  if (hasTopLevelOr(current)) return "(" + current + ") and " + added;
  return current + " and " + added;
}

int draggedColumnWidth(int start, int dx) {
  return std::clamp(start + dx, kLogMinColumnWidth, kLogMaxColumnWidth);
}

int tableWidth(const ColumnWidths& widths) {
  int total = 0;
  for (int w : widths)
    total += w + kLogColumnHandleWidth;
  return total;
}

ColumnWidths laidOutWidths(const ColumnWidths& widths, int available) {
  ColumnWidths out = widths;
  const int others = tableWidth(widths) - widths.back();
  out.back() = std::max(widths.back(), available - others);
  return out;
}

std::string addressText(const std::string& address, std::int64_t port) {
  return port >= 1 ? address + ":" + std::to_string(port) : address;
}

std::string rowCopyText(const TrafficRow& row) {
  const FirewallLogModel& e = *row.entry;
  const std::string cells[] = {row.accepted() ? "ACCEPT" : "DENY",
                               e.timestamp,
                               row.direction,
                               e.policyName,
                               upperAscii(e.protocol),
                               addressText(e.srcIp, e.srcPort),
                               e.srcMac,
                               addressText(e.dstIp, e.dstPort),
                               e.dstMac,
                               e.chain};
  std::string line = cells[0];
  for (std::size_t i = 1; i < std::size(cells); ++i)
    line += "\t" + cells[i];
  return line;
}

}  // namespace velmora
