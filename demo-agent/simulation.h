#pragma once
// The simulated network behind the appliance: its interfaces, the devices on them and
// their traffic, derived from the running document, a seed and the agent's clock.
//
// Every figure the live endpoints report is a function of (seed, keys, time): with a fixed
// seed and a hand-driven clock the answers repeat exactly; the program without --seed
// picks a random seed at start. Rates are smooth positive curves with exact integrals, so
// byte counters only grow and the total of any period is the integral between its ends.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "http.h"

namespace velmora::agent {

class Agent;

// splitmix64's finaliser: a well-spread 64-bit hash of one value.
std::uint64_t mix64(std::uint64_t x);
// A hash of the seed and a few keys (texts go through hashText first).
std::uint64_t hashOf(std::uint64_t seed, std::initializer_list<std::uint64_t> parts);
std::uint64_t hashText(std::string_view text);

// A short pseudo-random sequence from one hash (splitmix64).
class Rng {
 public:
  explicit Rng(std::uint64_t state) : state_(state) {}
  std::uint64_t next();
  double uniform();              // [0, 1)
  int range(int low, int high);  // low..high inclusive
  bool chance(double p) { return uniform() < p; }
  // A Poisson-distributed count with this mean (Knuth's method), at most `cap` - 1.
  int poisson(double mean, int cap);
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(next() % items.size())];
  }

 private:
  std::uint64_t state_;
};

// base × (1 + a1·sin(2πt/p1 + f1) + a2·sin(2πt/p2 + f2)) bytes per second, a1 + a2 < 1.
struct RateCurve {
  double base = 0;
  double a1 = 0, p1 = 86400, f1 = 0;
  double a2 = 0, p2 = 600, f2 = 0;

  static RateCurve make(std::uint64_t key, double base);
  double rate(double t) const;
  // ∫ rate from `from` to `to` (seconds since the epoch); 0 when to <= from.
  double integral(double from, double to) const;
};

struct SimInterface {
  std::string id;
  std::string name;
  std::string device;
  std::string parent;
  std::string zone;     // upper-cased
  std::string address;  // IPv4 without prefix, "" when none
  int prefix = 0;
  int vlanId = 0;
  bool enabled = true;
  bool wan = false;
  std::string mac;
  std::string gateway;
  std::uint32_t network = 0;  // address & mask
  std::uint32_t mask = 0;
};

struct SimHost {
  std::string hostname;  // "" when the device gave none
  std::string mac;
  std::string vendor;
  std::string ip;
  std::string ipv6;  // global address, "" when the network has none
  std::string device;
  std::string zone;
  std::string role;  // "laptop", "phone", "nas", "printer", "camera", "server", ...
  bool randomizedMac = false;
  bool dhcp = false;      // got its address from the appliance's DHCP server
  bool reserved = false;  // that address comes from a reservation
  int leaseTimeSec = 86400;
  TimePoint firstSeen;
  std::optional<TimePoint> leftAt;  // offline since then
  RateCurve rx, tx;                 // as the device sees it: rx is its download

  bool onlineAt(TimePoint t) const { return t >= firstSeen && (!leftAt || t < *leftAt); }
  // Bytes between two instants, counting only while the device was on the network.
  double rxBytes(TimePoint from, TimePoint to) const;
  double txBytes(TimePoint from, TimePoint to) const;
};

struct SimNetwork {
  std::vector<SimInterface> interfaces;
  std::vector<SimHost> hosts;
  int wanIndex = -1;       // into `interfaces`, -1 when there is no WAN
  std::string gatewayMac;  // the upstream router's

  const SimInterface* wan() const { return wanIndex < 0 ? nullptr : &interfaces[wanIndex]; }
  const SimInterface* byDevice(const std::string& device) const;
  const SimInterface* interfaceFor(const std::string& ipv4) const;
  const SimHost* hostByIp(const std::string& ip) const;
  std::vector<const SimHost*> hostsInZone(const std::string& zone) const;
  // The appliance's own address on the interface that holds `device` ("" when none).
  std::string firewallAddressOn(const std::string& device) const;
};

// IPv4 helpers.
std::optional<std::uint32_t> parseIpv4(const std::string& text);
std::string ipv4Text(std::uint32_t value);
// "a.b.c.d/n" -> network and prefix; none for anything else.
std::optional<std::pair<std::uint32_t, int>> parseCidr(const std::string& text);
// A public IPv4 address outside every private, shared, reserved and multicast range.
std::string publicAddress(Rng& rng);
// The vendor of a MAC prefix ("" when unknown or randomized).
std::string macVendor(const std::string& mac);
bool isRandomizedMac(const std::string& mac);
// A lower-case host name made of letters, digits and "-".
std::string slug(const std::string& text);

class Simulation {
 public:
  Simulation(Agent& agent, std::uint64_t seed);

  std::uint64_t seed() const { return seed_; }
  TimePoint now() const;
  double nowSeconds() const;
  TimePoint bootTime() const;
  const Json& running() const;

  // The network of the running document, rebuilt when the documents change.
  const SimNetwork& network();
  // Grows whenever the documents change.
  std::uint64_t generation() const;
  // The devices of a zone that are on the network now (kept for the current second).
  const std::vector<const SimHost*>& onlineIn(const std::string& zone);

  // Time stamps in the appliance's time zone ("settings.timezone", else UTC):
  // 2025-03-09T08:05:00+01:00, and the IDS history's 03/09/2025-08:05:00.123456.
  std::string localIso(TimePoint t);
  std::string fastLogTime(TimePoint t);
  // Any GLib date format in the appliance's time zone.
  std::string format(TimePoint t, const char* pattern);
  // The live alert stream's form: 2025-03-09T08:05:00.123456+0100.
  std::string eveTime(TimePoint t);

  std::uint64_t hash(std::initializer_list<std::uint64_t> parts) const {
    return hashOf(seed_, parts);
  }
  // The burnt-in hardware address of a network card (VLANs use their parent's).
  std::string cardMac(const std::string& device) const;

 private:
  SimNetwork build(const Json& document) const;

  Agent& agent_;
  std::uint64_t seed_;
  std::uint64_t cacheKey_ = 0;
  bool cached_ = false;
  SimNetwork network_;
  std::uint64_t onlineKey_ = 0;
  long long onlineSecond_ = 0;
  std::map<std::string, std::vector<const SimHost*>> online_;
  std::string zoneName_;
  std::shared_ptr<void> zone_;  // GTimeZone of zoneName_
};

// Sporadic events: the slots of `slotSec` seconds that start in [from, to) each hold one
// event with probability `p`, of 1 to `maxSize` units; returns the units. Grows with `to`.
long long eventCount(std::uint64_t key, double from, double to, double slotSec, double p,
                     int maxSize = 1);

double seconds(TimePoint t);
TimePoint fromSeconds(double s);

}  // namespace velmora::agent
