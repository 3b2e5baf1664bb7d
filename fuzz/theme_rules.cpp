// The window's first-frame theme rules: any printed style tree and any style sheet either
// give the rules or nothing. For a sheet without comments (whose removal can join two
// characters into a new comment), picking the rules again from what was picked, with the
// same tree and a base folder that makes every reference absolute, changes nothing. A
// crash or a difference is a fault.
#include "shell/theme_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The printed tree up to the first empty line, the sheet after it.
  const std::size_t split = input.find("\n\n");
  const std::string_view printed = input.substr(0, split);
  const std::string_view sheet =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 2);
  const velmora::shell::StyleTree tree = velmora::shell::styleTreeOf(printed);
  const auto rules = velmora::shell::themeRulesFor(sheet, tree, "resource:///theme/");
  if (rules && sheet.find("/*") == std::string_view::npos) {
    const auto again = velmora::shell::themeRulesFor(*rules, tree, "resource:///theme/");
    if (!again || *again != *rules) std::abort();
  }
  return 0;
}
