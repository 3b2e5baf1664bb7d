// A value from a log entry (an object name, a rule name, an address) put into a filter
// term by the log view's cell menu reads back as one term of that field with exactly
// that value, also negated after an expression with "or". Anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/core/log_filter/log_filter.h"
#include "app/core/views/firewall_log/connections_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  if (value.empty()) return 0;  // the menu offers no empty values
  for (const char* field : {"src", "rule", "mac"}) {
    const std::string term = velmora::filterTerm(field, value);
    try {
      auto node = velmora::LogFilter::parse(term);
      auto* parsed = dynamic_cast<const velmora::LogFilter::Term*>(node.get());
      if (!parsed || parsed->field != std::string(field) || parsed->value != value) std::abort();
      (void)velmora::LogFilter::parse(velmora::expressionWithTerm("a or b", term, true));
    } catch (const velmora::LogFilterException&) {
      std::abort();
    }
  }
  return 0;
}
