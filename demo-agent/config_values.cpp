#include "config_values.h"

#include <cctype>
#include <cstdint>
#include <functional>

#include <arpa/inet.h>

namespace velmora::agent {

namespace {

using Json = nlohmann::json;

std::optional<long> number(const std::string& text, long max) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  if (value > max) return std::nullopt;
  return value;
}

bool isIpv4(const std::string& text) {
  in_addr out{};
  return inet_pton(AF_INET, text.c_str(), &out) == 1;
}

bool isIpv6(const std::string& text) {
  in6_addr out{};
  return inet_pton(AF_INET6, text.c_str(), &out) == 1;
}

std::string quoted(const std::string& text) {
  return Json(text).dump();
}

// Walks a document's checked members, stopping at the first refusal.
class Checker {
 public:
  explicit Checker(const Json& document) : document_(document) {}

  std::optional<std::string> run() {
    eachRecord("static_routes", [&](const Json& route, const std::string& at) {
      required(route, at, "network", isNetwork, "a network (address/prefix)");
      required(route, at, "gateway", isIpAddress, "an IP address");
    });
    eachRecord("interfaces", [&](const Json& ifc, const std::string& at) {
      optional(ifc, at, "ipv4", isAddressOrNetwork, "an address (address/prefix)");
      optional(ifc, at, "gateway", isIpAddress, "an IP address");
      eachText(ifc, at, "dns_servers", isIpAddress, "an IP address");
      optional(ifc, at, "zone", isZoneName, "a zone name");
      if (auto it = ifc.find("dhcp"); it != ifc.end() && it->is_object()) {
        const std::string dhcp = at + ".dhcp";
        optional(*it, dhcp, "range_start", isIpAddress, "an IP address");
        optional(*it, dhcp, "range_end", isIpAddress, "an IP address");
        optional(*it, dhcp, "gateway", isIpAddress, "an IP address");
        eachText(*it, dhcp, "dns_servers", isIpAddress, "an IP address");
        const std::string own = ifc.value("ipv4", Json("")).is_string() ? ifc.value("ipv4", "") : "";
        eachRecordIn(*it, dhcp, "reservations", [&](const Json& r, const std::string& rat) {
          optional(r, rat, "ip", isIpAddress, "an IP address");
          insideNetwork(r, rat, own);
        });
      }
    });
    eachRecord("zones", [&](const Json& zone, const std::string& at) {
      required(zone, at, "name", isZoneName, "a zone name");
    });
    eachRecord("policies", [&](const Json& policy, const std::string& at) {
      optional(policy, at, "source_zone", isZoneList, "ANY or zone names");
      optional(policy, at, "dest_zone", isZoneList, "ANY or zone names");
      if (auto it = policy.find("nat"); it != policy.end() && it->is_object()) {
        port(*it, at + ".nat", "external_port");
        port(*it, at + ".nat", "internal_port");
        optional(*it, at + ".nat", "internal_ip", isIpAddress, "an IP address");
        optional(*it, at + ".nat", "external_ip", isIpAddress, "an IP address");
      }
    });
    eachRecord("services", [&](const Json& service, const std::string& at) {
      eachText(service, at, "ports", isPortOrRange, "a port or a range of ports");
    });
    eachRecord("objects", [&](const Json& object, const std::string& at) {
      const std::string type = object.value("type", "");
      if (type == "host") eachText(object, at, "values", isIpAddress, "an IP address");
      if (type == "network") eachText(object, at, "values", isNetwork, "a network");
    });
    if (auto it = document_.find("settings"); it != document_.end() && it->is_object()) {
      port(*it, "settings", "api_port", false);
    }
    return error_;
  }

 private:
  using Test = bool (*)(const std::string&);
  using Visit = std::function<void(const Json&, const std::string&)>;

  static bool isZoneList(const std::string& text) {
    if (text == "ANY") return true;
    std::size_t start = 0;
    while (true) {
      std::size_t comma = text.find(',', start);
      std::string part = text.substr(start, comma == std::string::npos ? comma : comma - start);
      while (!part.empty() && part.front() == ' ')
        part.erase(part.begin());
      while (!part.empty() && part.back() == ' ')
        part.pop_back();
      if (!isZoneName(part)) return false;
      if (comma == std::string::npos) return true;
      start = comma + 1;
    }
  }

  void eachRecordIn(const Json& parent, const std::string& at, const char* key,
                    const Visit& visit) {
    auto it = parent.find(key);
    if (it == parent.end() || !it->is_array()) return;
    for (std::size_t i = 0; i < it->size() && !error_; ++i) {
      if ((*it)[i].is_object())
        visit((*it)[i], at + (at.empty() ? "" : ".") + key + "[" + std::to_string(i) + "]");
    }
  }
  void eachRecord(const char* key, const Visit& visit) {
    if (!error_) eachRecordIn(document_, "", key, visit);
  }
  void refuse(const std::string& at, const char* key, const std::string& value, const char* what) {
    if (!error_) error_ = at + "." + key + ": " + quoted(value) + " is not " + what;
  }
  void check(const Json& record, const std::string& at, const char* key, Test test,
             const char* what, bool required) {
    if (error_) return;
    auto it = record.find(key);
    const std::string value = it != record.end() && it->is_string() ? it->get<std::string>() : "";
    if (value.empty() && !required) return;
    if (!test(value)) refuse(at, key, value, what);
  }
  void required(const Json& r, const std::string& at, const char* key, Test test,
                const char* what) {
    check(r, at, key, test, what, true);
  }
  // A reservation's address lies in its interface's own network (an interface without an
  // IPv4 network of its own is not compared): the DHCP server hands out nothing else.
  void insideNetwork(const Json& reservation, const std::string& at, const std::string& own) {
    auto it = reservation.find("ip");
    if (error_ || it == reservation.end() || !it->is_string() || !isNetwork(own)) return;
    const std::string ip = it->get<std::string>();
    const std::size_t slash = own.find('/');
    in_addr address{}, network{};
    if (inet_pton(AF_INET, ip.c_str(), &address) != 1 ||
        inet_pton(AF_INET, own.substr(0, slash).c_str(), &network) != 1) {
      return;
    }
    const int prefix = std::stoi(own.substr(slash + 1));
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    if ((ntohl(address.s_addr) & mask) != (ntohl(network.s_addr) & mask)) {
      error_ = at + ".ip: " + quoted(ip) + " is outside the interface's network " + quoted(own);
    }
  }

  void optional(const Json& r, const std::string& at, const char* key, Test test,
                const char* what) {
    check(r, at, key, test, what, false);
  }
  void eachText(const Json& record, const std::string& at, const char* key, Test test,
                const char* what) {
    auto it = record.find(key);
    if (error_ || it == record.end() || !it->is_array()) return;
    for (std::size_t i = 0; i < it->size() && !error_; ++i) {
      const Json& entry = (*it)[i];
      const std::string value = entry.is_string() ? entry.get<std::string>() : entry.dump();
      if (!test(value)) {
        error_ =
            at + "." + key + "[" + std::to_string(i) + "]: " + quoted(value) + " is not " + what;
      }
    }
  }
  // A port number; 0 stands for none where `zeroAllowed`.
  void port(const Json& record, const std::string& at, const char* key, bool zeroAllowed = true) {
    auto it = record.find(key);
    if (error_ || it == record.end() || !it->is_number_integer()) return;
    const long long value = it->get<long long>();
    if (value < (zeroAllowed ? 0 : 1) || value > 65535) {
      error_ = at + "." + key + ": " + std::to_string(value) + " is not a port (1-65535)";
    }
  }

  const Json& document_;
  std::optional<std::string> error_;
};

}  // namespace

bool isIpAddress(const std::string& text) {
  return isIpv4(text) || isIpv6(text);
}

bool isNetwork(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  const std::string address = text.substr(0, slash);
  const std::string prefixText = text.substr(slash + 1);
  if (isIpv4(address)) return number(prefixText, 32).has_value();
  if (isIpv6(address)) return number(prefixText, 128).has_value();
  return false;
}

bool isAddressOrNetwork(const std::string& text) {
  return isIpAddress(text) || isNetwork(text);
}

bool isPortOrRange(const std::string& text) {
  const std::size_t separator = text.find_first_of("-:");
  if (separator == std::string::npos) {
    auto port = number(text, 65535);
    return port && *port >= 1;
  }
  auto low = number(text.substr(0, separator), 65535);
  auto high = number(text.substr(separator + 1), 65535);
  return low && high && *low >= 1 && *low <= *high;
}

bool isZoneName(const std::string& text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

std::optional<std::string> checkValues(const nlohmann::json& document) {
  return Checker(document).run();
}

}  // namespace velmora::agent
