#pragma once
// Which address object names an IPv4 address, for the firewall log view.
//
// Built once from the document's object list: exact address values map to the first
// object that lists them, CIDR values become networks tried in object order (the first
// match wins, not the longest prefix). Automatic objects (GeoIP, threat lists) never
// name an address. Every answer is cached, so repeated look-ups cost one hash probe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/models/config_model.h"

namespace velmora {

class ObjectNameIndex {
 public:
  struct Network {
    std::uint32_t base = 0;
    std::uint32_t mask = 0;
    std::string name;
  };

  static ObjectNameIndex build(const ImmutableList<ObjectModel>& objects);

  // The name of the object holding `address`, or none. Fills the cache.
  std::optional<std::string> lookup(const std::string& address);

  const std::vector<Network>& networks() const { return networks_; }

 private:
  // "a.b.c.d/n" as (address, netmask); none unless the address is IPv4 and n is 0..32.
  static std::optional<std::pair<std::uint32_t, std::uint32_t>> parseCidr(std::string_view text);

  std::unordered_map<std::string, std::string> exact_;
  std::vector<Network> networks_;
  std::unordered_map<std::string, std::optional<std::string>> cache_;
};

}  // namespace velmora
