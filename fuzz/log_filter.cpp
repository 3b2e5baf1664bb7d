// Any text either compiles to a filter or fails with LogFilterException; matching the
// compiled filter never fails. Anything else (a crash, another exception) is a fault.
#include "app/core/log_filter/log_filter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const velmora::FilterTarget target{{"src", {"10.9.9.200", "Lab"}},
                                            {"dst", {"fe80::1", ""}},
                                            {"sport", {""}},
                                            {"dport", {"53"}},
                                            {"proto", {"udp"}},
                                            {"action", {"deny"}},
                                            {"rule", {"DefaultDeny"}},
                                            {"srcmac", {"aa:bb"}},
                                            {"dstmac", {"cc:dd"}},
                                            {"in", {"eth1"}},
                                            {"out", {"eth0"}},
                                            {"dir", {"INTERNAL"}}};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto filter = velmora::LogFilter::parse(text);
    (void)filter->matches(target);
    (void)filter->matches(velmora::FilterTarget{});
  } catch (const velmora::LogFilterException&) {
  }
  return 0;
}
