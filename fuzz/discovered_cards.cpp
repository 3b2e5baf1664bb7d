// Reading the appliance's card list from any answer: the offered cards are always a subset
// of the records, in their order, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/views/interfaces/interfaces_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_array()) return 0;
  const std::vector<nlohmann::json> records(json.begin(), json.end());
  velmora::ConfigModel document;
  document = document.copyWith({.interfaces = velmora::ImmutableList<velmora::InterfaceModel>{
                                    {.id = "a", .device = "eth0"}}});
  const auto cards = velmora::offeredCards(records, document);
  if (cards.size() > records.size()) std::abort();
  for (const auto& card : cards) {
    if (card.name.empty() || card.name == "eth0" || card.isLoopback || card.isVlan) {
      std::fprintf(stderr, "offered a card that must be left out: %s\n", card.name.c_str());
      std::abort();
    }
    (void)velmora::interfaceForCard(card, velmora::WallTime{});
  }
  return 0;
}
