#include "config_schema.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace velmora::agent {

namespace {
using Json = nlohmann::json;

enum class Kind { integer, text, flag, texts, record, records, lenientRecords, lenientTexts };
enum class Write { always, notEmpty, never };

// The values an integer member may take. Every one fits a signed 64-bit integer, which is
// what clients read; a value outside its member's range is refused.
struct Range {
  long long min;
  long long max;
};
constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr Range kPort{0, 65535};   // 0: none
constexpr Range kVlanId{0, 4094};  // 0: no VLAN
constexpr Range kMtu{68, 65535};
constexpr Range kSid{0, std::numeric_limits<std::uint32_t>::max()};
constexpr Range kCount{0, kInt32Max};  // counts, seconds, hours, versions
constexpr Range kWhole{std::numeric_limits<std::int32_t>::min(), kInt32Max};
constexpr Range kRevision{0, std::numeric_limits<long long>::max()};

struct Record;
struct Field {
  const char* key;
  Kind kind;
  Json fallback;  // for a record: null means optional (absent when missing)
  Write write = Write::always;
  const Record* record = nullptr;
  Range range = kWhole;  // of an integer
};
struct Record {
  std::vector<Field> fields;
};

Field text(const char* key, const char* fallback = "", Write w = Write::always) {
  return {key, Kind::text, fallback, w};
}
Field integer(const char* key, long long fallback, Range range, Write w = Write::always) {
  return {key, Kind::integer, fallback, w, nullptr, range};
}
Field flag(const char* key, bool fallback) {
  return {key, Kind::flag, fallback};
}
Field texts(const char* key, Write w = Write::always) {
  return {key, Kind::texts, Json::array(), w};
}
Field records(const char* key, const Record& r) {
  return {key, Kind::records, Json::array(), Write::always, &r};
}
Field optionalRecord(const char* key, const Record& r) {
  return {key, Kind::record, nullptr, Write::always, &r};
}

const Record& schedule() {
  static const Record r{{flag("enabled", false), texts("days"), text("start_time", "08:00"),
                         text("end_time", "17:00")}};
  return r;
}
const Record& nat() {
  static const Record r{{integer("external_port", 0, kPort), text("internal_ip"),
                         text("external_ip", "", Write::notEmpty),
                         integer("internal_port", 0, kPort), text("protocol", "tcp")}};
  return r;
}
const Record& policy() {
  static const Record r{{text("id"), text("name"), flag("enabled", true),
                         integer("priority", 100, kWhole), text("source_zone", "ANY"),
                         text("dest_zone", "ANY"), text("source_obj", "ANY"),
                         text("dest_obj", "ANY"), text("service", "ANY"), text("action", "accept"),
                         optionalRecord("nat", nat()), flag("logging", false), text("description"),
                         flag("local", false), flag("critical", false), flag("protected", false),
                         optionalRecord("schedule", schedule())}};
  return r;
}
const Record& reservation() {
  static const Record r{{text("hostname"), text("mac"), text("ip")}};
  return r;
}
const Record& dhcp() {
  static const Record r{{flag("enabled", false), text("range_start"), text("range_end"),
                         text("gateway"), texts("dns_servers"),
                         integer("lease_time_sec", 86400, kCount),
                         records("reservations", reservation())}};
  return r;
}
const Record& interface() {
  static const Record r{{text("id"), text("name"), text("device"), text("parent"),
                         integer("vlan_id", 0, kVlanId), text("zone", "LAN"), flag("enabled", true),
                         text("address_type", "static"), text("ipv4"), text("gateway"),
                         texts("dns_servers"), integer("mtu", 1500, kMtu), text("mac_address"),
                         optionalRecord("dhcp", dhcp())}};
  return r;
}
const Record& zone() {
  static const Record r{{text("name"), text("description")}};
  return r;
}
const Record& objectSource() {
  static const Record r{{text("kind"), text("url"), text("country_code"),
                         integer("refresh_hours", 24, kCount), text("last_updated"),
                         text("last_error"), integer("entry_count", 0, kCount)}};
  return r;
}
const Record& object() {
  static const Record r{{text("id"), text("name"), text("type", "host"), texts("values"),
                         text("description"), optionalRecord("source", objectSource())}};
  return r;
}
const Record& service() {
  static const Record r{{text("id"), text("name"), text("protocol", "tcp"), texts("ports"),
                         text("description"), texts("members", Write::notEmpty)}};
  return r;
}
const Record& settings() {
  static const Record r{{text("hostname", "velmora"), integer("api_port", 8443, kPort),
                         text("mode"), integer("rollback_timeout_sec", 30, kWhole),
                         texts("allowed_management_lan"), text("timezone")}};
  return r;
}
const Record& staticRoute() {
  static const Record r{{text("id"), text("name"), flag("enabled", true), text("network"),
                         text("gateway"), text("interface", "", Write::notEmpty),
                         text("description")}};
  return r;
}
const Record& blocklist() {
  static const Record r{
      {text("id"), text("name"), flag("enabled", true), text("kind", "stevenblack_hosts"),
       text("url"), integer("refresh_hours", 24, kCount), text("last_updated", "", Write::never),
       text("last_error", "", Write::never), integer("entry_count", 0, kCount, Write::never)}};
  return r;
}
const Record& staticRecord() {
  static const Record r{{text("hostname"), text("ip")}};
  return r;
}
const Record& dns() {
  static const Record r{{flag("enabled", false), texts("upstream_servers"),
                         flag("dot_enabled", false), text("dot_hostname"), flag("recursive", false),
                         records("blocklists", blocklist()), texts("custom_blocked_domains"),
                         texts("custom_allowed_domains"), records("static_records", staticRecord()),
                         text("local_domain"), flag("dhcp_hostname_registration", false)}};
  return r;
}
const Record& openvpnClient() {
  static const Record r{{text("id"), text("name"), flag("enabled", true), flag("revoked", false),
                         text("cert_serial"), text("cert_pem"), text("issued_at")}};
  return r;
}
const Record& openvpn() {
  static const Record r{{flag("enabled", false), integer("listen_port", 1194, kPort),
                         text("protocol", "udp"), text("address"), text("endpoint"),
                         text("ca_cert_pem", "", Write::never),
                         records("clients", openvpnClient())}};
  return r;
}
const Record& peer() {
  static const Record r{
      {text("id"), text("name"), text("public_key"), text("allowed_ips"), flag("enabled", true)}};
  return r;
}
const Record& wireguard() {
  static const Record r{{flag("enabled", false), integer("listen_port", 51820, kPort),
                         text("address"), text("endpoint"),
                         text("server_public_key", "", Write::never), records("peers", peer())}};
  return r;
}
const Record& disabledSignature() {
  static const Record r{{integer("sid", 0, kSid), text("signature", "", Write::notEmpty),
                         text("disabled_at", "", Write::notEmpty)}};
  return r;
}
const Record& ids() {
  static const Record r{
      {flag("enabled", false),
       text("interface"),
       flag("auto_block", false),
       text("auto_block_object_id"),
       integer("auto_block_severity", 2, kCount),
       {"disabled_signatures", Kind::lenientRecords, Json::array(), Write::notEmpty,
        &disabledSignature()},
       {"disabled_categories", Kind::lenientTexts, Json::array(), Write::notEmpty}}};
  return r;
}
const Record& syslog() {
  static const Record r{
      {flag("enabled", false), text("host"), integer("port", 514, kPort), text("protocol", "udp")}};
  return r;
}
const Record& ntp() {
  static const Record r{{flag("enabled", false), flag("serve_when_unsynced", true)}};
  return r;
}
const Record& sniBackend() {
  static const Record r{{texts("hostnames", Write::notEmpty),
                         text("target_ip", "", Write::notEmpty),
                         integer("target_port", 0, kPort, Write::notEmpty),
                         text("local_service", "", Write::notEmpty)}};
  return r;
}
const Record& sniRoute() {
  static const Record r{
      {text("id"), text("name"), flag("enabled", true), integer("listen_port", 443, kPort),
       text("external_ip", "", Write::notEmpty), records("backends", sniBackend()),
       optionalRecord("default_backend", sniBackend())}};
  return r;
}
const Record& root() {
  static const Record r{{integer("version", 1, kCount),
                         integer("revision", 0, kRevision),
                         text("updated_at"),
                         records("interfaces", interface()),
                         records("zones", zone()),
                         records("objects", object()),
                         records("services", service()),
                         records("policies", policy()),
                         {"settings", Kind::record, Json::object(), Write::always, &settings()},
                         optionalRecord("wireguard", wireguard()),
                         optionalRecord("openvpn", openvpn()),
                         optionalRecord("dns", dns()),
                         optionalRecord("ntp", ntp()),
                         optionalRecord("syslog", syslog()),
                         optionalRecord("ids", ids()),
                         records("sni_routes", sniRoute()),
                         records("static_routes", staticRoute())}};
  return r;
}

const char* expected(Kind kind) {
  switch (kind) {
    case Kind::integer:
      return "expected a whole number";
    case Kind::text:
      return "expected a text";
    case Kind::flag:
      return "expected true or false";
    case Kind::texts:
      return "expected a list of texts";
    case Kind::record:
      return "expected an object";
    case Kind::records:
      return "expected a list of objects";
    default:
      return "expected a list";
  }
}

std::optional<std::string> checkRecord(const Json& value, const Record& record,
                                       const std::string& at);

std::optional<std::string> checkField(const Json& v, const Field& f, const std::string& at) {
  auto fail = [&](const std::string& where) { return where + ": " + expected(f.kind); };
  switch (f.kind) {
    case Kind::integer: {
      if (!v.is_number_integer()) return fail(at);
      // A whole number without a sign is read as unsigned, and may not fit a long long.
      const bool inRange =
          v.is_number_unsigned()
              ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(f.range.max) &&
                    (f.range.min <= 0 ||
                     v.get<std::uint64_t>() >= static_cast<std::uint64_t>(f.range.min))
              : v.get<long long>() >= f.range.min && v.get<long long>() <= f.range.max;
      if (inRange) return std::nullopt;
      return at + ": " + v.dump() + " is not a whole number from " + std::to_string(f.range.min) +
             " to " + std::to_string(f.range.max);
    }
    case Kind::text:
      if (!v.is_string()) return fail(at);
      return std::nullopt;
    case Kind::flag:
      if (!v.is_boolean()) return fail(at);
      return std::nullopt;
    case Kind::texts:
      if (!v.is_array()) return fail(at);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_string()) return at + "[" + std::to_string(i) + "]: expected a text";
      }
      return std::nullopt;
    case Kind::record:
      if (!v.is_object()) return fail(at);
      return checkRecord(v, *f.record, at);
    case Kind::records:
    case Kind::lenientRecords:
      if (!v.is_array()) {
        if (f.kind == Kind::lenientRecords) return std::nullopt;
        return fail(at);
      }
      for (std::size_t i = 0; i < v.size(); ++i) {
        std::string item = at + "[" + std::to_string(i) + "]";
        if (!v[i].is_object()) return item + ": expected an object";
        if (auto e = checkRecord(v[i], *f.record, item)) return e;
      }
      return std::nullopt;
    case Kind::lenientTexts:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> checkRecord(const Json& value, const Record& record,
                                       const std::string& at) {
  for (const Field& f : record.fields) {
    auto it = value.find(f.key);
    if (it == value.end() || it->is_null()) continue;
    std::string where = at.empty() ? f.key : at + "." + f.key;
    if (auto e = checkField(*it, f, where)) return e;
  }
  return std::nullopt;
}

bool isEmpty(const Json& v) {
  return (v.is_string() && v.get_ref<const std::string&>().empty()) ||
         (v.is_array() && v.empty()) || (v.is_number_integer() && v.get<long long>() == 0);
}

Json canonicalRecord(const Json& value, const Record& record);

Json canonicalField(const Json* v, const Field& f) {
  switch (f.kind) {
    case Kind::record:
      if (!v) return f.fallback.is_null() ? Json() : canonicalRecord(Json::object(), *f.record);
      return canonicalRecord(*v, *f.record);
    case Kind::records:
    case Kind::lenientRecords: {
      Json out = Json::array();
      if (v && v->is_array()) {
        for (const auto& item : *v)
          out.push_back(canonicalRecord(item, *f.record));
      }
      return out;
    }
    case Kind::lenientTexts: {
      Json out = Json::array();
      if (v && v->is_array()) {
        for (const auto& item : *v)
          out.push_back(item.is_string() ? item : Json(item.dump()));
      }
      return out;
    }
    default:
      return v ? *v : f.fallback;
  }
}

Json canonicalRecord(const Json& value, const Record& record) {
  Json out = Json::object();
  for (const Field& f : record.fields) {
    if (f.write == Write::never) continue;
    auto it = value.find(f.key);
    const Json* v = (it == value.end() || it->is_null()) ? nullptr : &*it;
    Json c = canonicalField(v, f);
    if (c.is_null()) continue;
    if (f.write == Write::notEmpty && isEmpty(c)) continue;
    out[f.key] = std::move(c);
  }
  return out;
}
}  // namespace

std::optional<std::string> checkDocument(const Json& document) {
  if (!document.is_object()) return std::string("the document must be a JSON object");
  return checkRecord(document, root(), "");
}

Json canonicalDocument(const Json& document) {
  return canonicalRecord(document, root());
}

bool sameConfiguration(const Json& a, const Json& b) {
  Json ca = canonicalDocument(a);
  Json cb = canonicalDocument(b);
  for (const char* key : {"version", "revision", "updated_at"}) {
    ca.erase(key);
    cb.erase(key);
  }
  return ca == cb;
}

}  // namespace velmora::agent
