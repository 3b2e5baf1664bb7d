// Two JSON documents, separated by the first NUL byte of the input, are diffed both
// ways; the diff must never fail. Input that is not JSON, or nested deeper than the client
// reads, is skipped.
#include "app/core/document/config_diff.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/core/models/json_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view first = input.substr(0, split);
  std::string_view second = split == std::string_view::npos ? "{}" : input.substr(split + 1);
  auto a = velmora::json_read::parseOrderedLimited(first);
  auto b = velmora::json_read::parseOrderedLimited(second);
  if (!a || !b) return 0;
  (void)velmora::diffConfigs(*a, *b);
  (void)velmora::diffConfigs(*b, *a);
  (void)velmora::diffConfigs(*a, *a);
  return 0;
}
