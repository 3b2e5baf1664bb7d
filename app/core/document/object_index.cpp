#include "app/core/document/object_index.h"

#include "app/core/base/match_text.h"

namespace velmora {

std::optional<std::pair<std::uint32_t, std::uint32_t>> ObjectNameIndex::parseCidr(
    std::string_view text) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  auto address = parseIpv4(text.substr(0, slash));
  auto prefix = parseDecimal(text.substr(slash + 1));
  if (!address || !prefix || *prefix > 32) return std::nullopt;
  return std::make_pair(*address, prefixMask(static_cast<int>(*prefix)));
}

ObjectNameIndex ObjectNameIndex::build(const ImmutableList<ObjectModel>& objects) {
  ObjectNameIndex index;
  for (const ObjectModel& object : objects) {
    if (object.source && !object.source->kind.empty()) continue;  // automatic: never named
    for (const std::string& raw : object.values) {
      std::string_view value = trimText(raw);
      if (value.empty()) continue;
      if (value.find('/') != std::string_view::npos) {
        if (auto cidr = parseCidr(value)) {
          index.networks_.push_back({cidr->first, cidr->second, object.name});
        }
      } else {
        index.exact_.try_emplace(std::string(value), object.name);  // the first one wins
      }
    }
  }
  return index;
}

std::optional<std::string> ObjectNameIndex::lookup(const std::string& address) {
  if (address.empty()) return std::nullopt;
  if (auto cached = cache_.find(address); cached != cache_.end()) return cached->second;
  std::optional<std::string> answer;
  if (auto exact = exact_.find(address); exact != exact_.end()) {
    answer = exact->second;
  } else if (auto ip = parseIpv4(address)) {
    for (const Network& network : networks_) {
      if ((*ip & network.mask) == (network.base & network.mask)) {
        answer = network.name;
        break;
      }
    }
  }
  cache_.emplace(address, answer);
  return answer;
}

}  // namespace velmora
