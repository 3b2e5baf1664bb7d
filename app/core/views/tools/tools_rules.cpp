#include "app/core/views/tools/tools_rules.h"

#include <algorithm>

#include <arpa/inet.h>

#include "app/core/base/match_text.h"
#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"

namespace velmora {

namespace {

bool isLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool isHostName(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view label = text.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), isLabelCharacter)) return false;
    start = dot + 1;
  }
  return true;
}

bool isIpv6(std::string_view text) {
  const std::string copy(text);
  in6_addr address{};
  return inet_pton(AF_INET6, copy.c_str(), &address) == 1;
}

std::string refusal(std::string_view key, const char* name, const std::string& value) {
  return trp(key, {{name, value}}) + "\n";
}

}  // namespace

std::vector<CaptureInterface> captureInterfaces(const ConfigModel* document) {
  std::vector<CaptureInterface> out;
  if (!document) return out;
  for (const InterfaceModel& ifc : document->interfaces) {
    if (ifc.device.empty()) continue;
    out.push_back({ifc.device, ifc.device + " (" + ifc.zone + ")"});
  }
  return out;
}

bool runEnabled(Tool tool, const ToolsForm& form, bool busy) {
  if (busy) return false;
  switch (tool) {
    case Tool::nmap:
      return form.nmap.synScan || form.nmap.fullTcp || form.nmap.udpScan || form.nmap.osDetect;
    case Tool::capture:
      return !form.captureInterface.empty();
    default:
      return true;
  }
}

bool isHostOrAddress(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  if (parseIpv4(text)) return true;
  if (text.find(':') != std::string_view::npos) return isIpv6(text);
  return isHostName(text);
}

bool isSafeCaptureFilter(std::string_view text) {
  if (text.size() > kMaxFilterLength) return false;
  if (!text.empty() && text.front() == '-') return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

ToolRun planRun(Tool tool, const ToolsForm& form) {
  ToolRequest request;
  request.tool = tool;
  if (tool == Tool::ping || tool == Tool::traceroute || tool == Tool::nmap || tool == Tool::dig) {
    request.host = std::string(trimText(form.target));
    if (request.host.empty()) return {};
    if (!isHostOrAddress(request.host))
      return {std::nullopt, refusal("tools.invalid_target", "target", request.host)};
  }
  switch (tool) {
    case Tool::nmap:
      request.nmap = form.nmap;
      break;
    case Tool::dig:
      request.type = form.recordType;
      if (std::find(kRecordTypes.begin(), kRecordTypes.end(), std::string_view(request.type)) ==
          kRecordTypes.end()) {
        request.type = "A";
      }
      request.server = std::string(trimText(form.dnsServer));
      if (!request.server.empty() && !isHostOrAddress(request.server))
        return {std::nullopt, refusal("tools.invalid_server", "server", request.server)};
      break;
    case Tool::capture:
      if (form.captureInterface.empty()) return {};
      request.interface = form.captureInterface;
      request.filter = std::string(trimText(form.captureFilter));
      if (!isSafeCaptureFilter(request.filter))
        return {std::nullopt, std::string(tr("tools.invalid_filter")) + "\n"};
      request.packetCount = form.packetCount;
      request.seconds = form.seconds;
      break;
    default:
      break;
  }
  std::string text = startText(request);
  return {std::move(request), std::move(text)};
}

std::string consoleRule() {
  std::string rule(51, '-');  // fifty dashes and the line's end
  rule.back() = '\n';
  return rule;
}

std::string startText(const ToolRequest& r) {
  std::string line;
  switch (r.tool) {
    case Tool::ping:
      line = trp("tools.running_ping", {{"target", r.host}});
      break;
    case Tool::traceroute:
      line = trp("tools.running_traceroute", {{"target", r.host}});
      break;
    case Tool::nmap:
      line = trp("tools.running_nmap", {{"target", r.host}});
      break;
    case Tool::dig:
      line = trp("tools.running_dig", {{"type", r.type},
                                       {"target", r.host},
                                       {"server", r.server.empty() ? "" : " @" + r.server}});
      break;
    case Tool::arp:
      line = std::string(tr("tools.running_arp"));
      break;
    case Tool::capture:
      line = trp("tools.running_capture", {{"iface", r.interface}});
      break;
  }
  return line + "\n" + consoleRule();
}

std::string_view runButtonKey(Tool tool) {
  switch (tool) {
    case Tool::ping:
      return "tools.kor_ping";
    case Tool::traceroute:
      return "tools.kor_traceroute";
    case Tool::nmap:
      return "tools.kor_nmap";
    case Tool::dig:
      return "tools.kor_dig";
    case Tool::arp:
      return "tools.visa_arp_tabell";
    case Tool::capture:
      return "tools.starta_fangst";
  }
  return "tools.kor_ping";
}

}  // namespace velmora
