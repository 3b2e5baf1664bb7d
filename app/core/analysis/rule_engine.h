#pragma once
// The rule set of a configuration document, compiled once into exact sets, and the trace
// of one connection through it.
//
//   auto engine = RuleEngine::build(cfg);               // immutable; any thread
//   TraceResult r = engine->trace({.source = "192.168.1.20", .destination = "8.8.8.8",
//                                  .protocol = "udp", .port = 53});
//   r.verdict;    // Verdict::accept, ...; Verdict::undecided with r.undecided and r.subject
//   r.decidedBy;  // the deciding rule; r.misses: why every rule before it did not match
//
// The walk is the appliance's: the policies in list order, the first match decides;
// disabled policies are skipped. A local policy matches only traffic addressed to the
// firewall itself (its destination fields are not used); any other policy only traffic
// passing through. A port forward matches traffic addressed to the firewall (to its
// "external_ip" when one is set) on its protocol and external port, and forwards it to
// its internal address and port. After the policies come the automatic rules that the
// agent generates from the document (see automaticRules below), then the default deny.
//
// Zones: an address is in the zone of the interface whose network holds it (the most
// specific one; VLAN interfaces are interfaces of their own). An address that no inside
// network holds is on the outside, zone WAN, when an enabled interface is in zone WAN —
// except addresses of the VPN tunnel networks, and IPv6 addresses outside the global
// unicast range 2000::/3, which are in no zone. "ANY-EXTERNAL (WAN)" stands for WAN and
// "ANY-TRUSTED (LAN)" for every zone but WAN. Loopback addresses are the firewall's own
// and in no zone.
//
// When the document cannot decide (a GeoIP or threat-list object whose addresses it does
// not hold, an address in no zone where a rule names zones, a schedule without a time, a
// service or schedule text that cannot be read), the trace stops at that rule and says
// so instead of guessing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/analysis/address_set.h"
#include "app/core/analysis/service_set.h"
#include "app/core/models/config_model.h"

namespace velmora::analysis {

// A time of the week on the appliance's clock (its time zone).
struct WeekTime {
  int weekday = 0;  // 0 Monday ... 6 Sunday
  int minute = 0;   // minutes since midnight, 0..1439
  bool operator==(const WeekTime&) const = default;
};

// "Monday" ... "Sunday", or their first three letters, any case; none for anything else.
std::optional<int> weekdayOf(std::string_view name);
// "HH:MM" (00:00 to 23:59, also "H:MM" and "24:00" for the end of the day) as minutes.
std::optional<int> minuteOfDay(std::string_view text);
// A typed week time: a weekday and a time, "Mon 23:30" or "monday 8:05" (English day
// names or their first three letters, any case); none for anything else.
std::optional<WeekTime> parseWeekTime(std::string_view text);
// The appliance's wall-clock time in a server time text ("2024-11-04T23:30:00+01:00";
// the date and time as written, whatever the offset); none when it cannot be read.
std::optional<WeekTime> weekTimeOfServerText(std::string_view text);

struct Connection {
  std::string source{};       // an IPv4 or IPv6 address
  std::string destination{};  // likewise
  std::string protocol{};     // "tcp", "udp", "icmp", ... (any case)
  std::uint32_t port = 0;   // the destination port (tcp and udp)
  std::optional<WeekTime> time{};
  bool toFirewall = false;  // addressed to the firewall even when the destination is not
                            // one of its interface addresses (an address from DHCP)
};

enum class Verdict { accept, drop, reject, forward, undecided };

enum class RuleKind : std::uint8_t { policy, automatic, defaultDeny };

// Why a rule did not match (or could not be judged).
enum class MissReason : std::uint8_t {
  disabled,            // the policy is switched off
  localDiffers,        // a local rule and traffic passing through, or the other way round
  notToFirewall,       // a port forward and traffic not addressed to the firewall
  externalAddress,     // a port forward to another external address
  sourceZone,          // the source is in another zone
  sourceObject,        // the source object does not hold the source address
  destinationZone,     // likewise for the destination
  destinationObject,
  service,             // protocol or port differ (a port forward: its external port)
  schedule,            // outside the rule's days and times
  missingReference,    // it names an object that does not exist: it matches nothing
};

enum class UndecidedReason {
  none,
  unreadableInput,       // the connection's addresses cannot be read
  addressInNoZone,       // subject: the address
  objectWithoutAddresses,  // subject: the object's name (GeoIP, threat list)
  unreadableValue,       // subject: the object's name (a value that is no address)
  unreadableService,     // subject: the service text
  unreadableSchedule,    // subject: the rule's name
  needsTime,             // subject: the rule's name (a schedule, and no time given)
};

struct Miss {
  RuleKind kind = RuleKind::policy;
  std::uint32_t index = 0;  // into the policies, or into automaticRules()
  MissReason reason = MissReason::disabled;
  bool operator==(const Miss&) const = default;
};

struct TraceResult {
  Verdict verdict = Verdict::undecided;
  RuleKind kind = RuleKind::defaultDeny;  // the deciding (or undecidable) rule's kind
  std::size_t index = 0;                  // and position
  std::string ruleName;                   // its name ("DefaultDeny" for the default)
  std::string ruleId;                     // a policy's id; empty otherwise
  std::string forwardTo;                  // a port forward: "address:port"
  UndecidedReason undecided = UndecidedReason::none;
  std::string subject;                    // what the undecided reason is about
  std::string sourceZone;                 // the zones of the two addresses ("" for none)
  std::string destinationZone;
  bool local = false;                     // judged as addressed to the firewall
  std::vector<Miss> misses;               // every rule before the decision, in order
};

// One automatic rule (for traffic to the firewall unless `forwarded`).
struct AutomaticRule {
  std::string name{};
  bool accept = true;
  std::vector<std::string> zones{};  // source zones (empty: any source) ...
  AddressSet networks{};             // ... or source networks, when `byNetwork`
  bool byNetwork = false;
  ServiceSet service = ServiceSet::any();
  bool forwarded = false;          // also traffic passing through
  bool ipv6Only = false;           // IPv6 traffic only
};

class RuleEngine {
 public:
  static std::shared_ptr<const RuleEngine> build(const ConfigModel& cfg);

  TraceResult trace(const Connection& connection) const;

  // The zone of an address ("" when in none).
  std::string zoneOf(const IpAddress& address) const;
  bool isFirewallAddress(const IpAddress& address) const;
  const ConfigModel& document() const { return cfg_; }
  const std::vector<AutomaticRule>& automaticRules() const { return automatic_; }

  // ---- The compiled rules, for lint ----
  struct Side {
    bool anyZone = true;
    std::vector<std::string> zones;  // upper-cased
    std::uint64_t zoneMask = 0;      // the zones' bits (see zoneBit_)
    AddressSet zoneSet = AddressSet::all();
    bool anyObject = true;
    std::string objectRef;   // the object's id
    std::string objectName;
    AddressSet objectSet = AddressSet::all();
    bool objectMissing = false;
    UndecidedReason objectUnknown = UndecidedReason::none;  // part of it unknown
    std::string unknownSubject;                             // the object not known
    AddressSet set = AddressSet::all();  // zoneSet ∩ objectSet
  };
  struct Schedule {
    bool active = false;     // a schedule that is switched on
    bool readable = true;
    std::vector<bool> days = std::vector<bool>(7, false);
    int start = 0;
    int end = 0;
    bool operator==(const Schedule&) const = default;
  };
  enum class Kind { forward, local, dnat };
  struct Rule {
    std::size_t index = 0;
    Kind kind = Kind::forward;
    bool enabled = true;
    Verdict action = Verdict::drop;
    Side source;
    Side destination;
    std::optional<ServiceSet> service;  // none: unreadable
    Schedule schedule;
    std::optional<AddressSet> externalAddress;  // a port forward's "external_ip"
    std::string forwardTo;
  };
  const std::vector<Rule>& rules() const { return rules_; }

 private:
  struct ZoneNet {
    AddressSet set;
    int prefix = 0;
    std::string zone;
  };
  // What the trace reads of every rule, kept small and together.
 public:
  struct HotSide {
    std::uint64_t zoneMask = 0;
    std::uint32_t inline4[4] = {};  // the object's IPv4 ranges when it has at most two and
    std::uint8_t inlineCount = 0xFF;  // no IPv6 ones (0xFF: look in the object's set)
    bool anyZone = true;
    bool anyObject = true;
    bool objectMissing = false;
    bool objectUnknown = false;
    bool contains(const IpAddress& address, std::uint32_t v4, const Side& side) const;
  };
  struct Hot {
    HotSide source, destination;
    const std::optional<ServiceSet>* service = nullptr;
    Kind kind = Kind::forward;
    bool enabled = true;
    bool hasExternal = false;
    bool scheduled = false;
  };
  static HotSide hotSide(const Side& side);

 private:

  Side compileSide(const std::string& zoneText, const std::string& objectRef) const;
  AddressSet zoneSet(const std::string& upperZone) const;
  struct ObjectSet {
    AddressSet set;
    UndecidedReason unknown = UndecidedReason::none;
    std::string subject;
  };
  ObjectSet resolveObject(const std::string& id, std::vector<std::string>& path) const;
  void buildZones();
  const ObjectModel* findObject(const std::string& id) const;
  void buildAutomatic();

  ConfigModel cfg_;
  std::vector<ZoneNet> insideNets_;  // most specific first
  // Each zone of an interface has a bit: a rule's zones and an address's zone meet in one
  // AND. (With more than 63 zones the later ones share the last bit and are compared by
  // name.)
  std::unordered_map<std::string, int> zoneBit_;
  std::uint64_t insideMask_ = 0;
  std::uint64_t zoneMaskOf(const std::string& upperZone) const;
  AddressSet wanSet_;                // the outside
  AddressSet firewall_;              // the firewall's own addresses
  bool hasWan_ = false;
  std::unordered_map<std::string, AddressSet> zoneSets_;       // by upper-cased zone
  std::unordered_map<std::string, std::size_t> objectIndex_;   // id -> first object
  std::unordered_map<std::string, ObjectSet>* objectCache_ = nullptr;  // while building
  std::vector<Rule> rules_;
  std::vector<Hot> hot_;
  std::unordered_map<std::string, std::unique_ptr<std::optional<ServiceSet>>> services_;
  std::vector<AutomaticRule> automatic_;
};

}  // namespace velmora::analysis
