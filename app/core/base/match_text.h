#pragma once
// Small text helpers shared by the log filter, the object index and filter and the views'
// rules: white space and trimming, lower- and upper-casing, IPv4 addresses and decimal
// integers. All work on UTF-8 bytes and never fail; malformed UTF-8 passes through.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The length in bytes of the white-space character at the start of `s`, or 0 when
// it does not start with one. White space is every character that trimming removes:
// ASCII blanks and line breaks and the Unicode space separators.
std::size_t whitespaceLengthAt(std::string_view s);

// `s` without leading and trailing white space.
std::string_view trimText(std::string_view s);

// `text` without leading and trailing ASCII blanks (space, tab, line breaks, form feed,
// vertical tab), as a new string: how the dialogs read what was typed.
std::string trimmed(std::string_view text);

// `s` with the ASCII letters a-z upper-cased and every other byte kept (zone names and
// the fixed choices are compared this way).
std::string upperAscii(std::string_view s);

// `s` lower-cased: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals.
std::string lowerText(std::string_view s);
// The same, into `out` (cleared first), to reuse its storage.
void lowerTextInto(std::string_view s, std::string& out);

// An IPv4 address in dotted form (exactly four decimal parts, each 0 to 255) as one
// 32-bit number, the first part in the highest byte; none for anything else.
std::optional<std::uint32_t> parseIpv4(std::string_view s);

// The netmask of a prefix length from 0 to 32 (0 gives 0).
constexpr std::uint32_t prefixMask(int prefix) {
  return prefix <= 0 ? 0u : (prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1u));
}

// A non-negative decimal integer of plain ASCII digits; none for anything else,
// also when it does not fit into 63 bits.
std::optional<std::int64_t> parseDecimal(std::string_view s);

}  // namespace velmora
