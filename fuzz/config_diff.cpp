// Two JSON documents, separated by the first NUL byte of the input, are diffed both
// ways; the diff must never fail. Input that is not JSON is skipped.
#include "app/config_diff.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Json = nlohmann::ordered_json;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view first = input.substr(0, split);
  std::string_view second = split == std::string_view::npos ? "{}" : input.substr(split + 1);
  Json a = Json::parse(first, nullptr, false);
  Json b = Json::parse(second, nullptr, false);
  if (a.is_discarded() || b.is_discarded()) return 0;
  (void)velmora::diffConfigs(a, b);
  (void)velmora::diffConfigs(b, a);
  (void)velmora::diffConfigs(a, a);
  return 0;
}
