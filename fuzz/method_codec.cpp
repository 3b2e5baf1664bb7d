// Arbitrary bytes into the standard codec: decoding never crashes, and whatever decodes
// encodes to bytes that decode and encode to the same bytes again (bytes, not values,
// are compared: a NaN is not equal to itself).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/core/base/method_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const Bytes bytes(data, data + size);
  if (auto value = standard_codec::decodeValue(bytes)) {
    const Bytes encoded = standard_codec::encodeValue(*value);
    auto again = standard_codec::decodeValue(encoded);
    if (!again || standard_codec::encodeValue(*again) != encoded) std::abort();
  }
  if (auto call = StandardMethodCodec::decodeMethodCall(bytes)) {
    const Bytes encoded = StandardMethodCodec::encodeMethodCall(*call);
    auto again = StandardMethodCodec::decodeMethodCall(encoded);
    if (!again || StandardMethodCodec::encodeMethodCall(*again) != encoded) std::abort();
  }
  (void)StandardMethodCodec::decodeResponse(bytes);
  return 0;
}
