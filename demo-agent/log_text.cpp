#include "log_text.h"

#include <algorithm>

#include <glib.h>

namespace velmora::agent {

std::string escapeForLog(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A well-formed UTF-8 sequence stays, unless it is a control character (U+0080 to
      // U+009F) or a line or paragraph separator.
      const char* end = nullptr;
      const std::size_t rest = std::min<std::size_t>(4, text.size() - i);
      std::size_t length = 0;
      for (std::size_t n = 2; n <= rest && length == 0; ++n) {
        if (g_utf8_validate(text.data() + i, static_cast<gssize>(n), &end)) length = n;
      }
      const gunichar ch = length ? g_utf8_get_char(text.data() + i) : 0;
      if (length == 0 || (ch >= 0x80 && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029) {
        escape(c);
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
    }
  }
  return out;
}

}  // namespace velmora::agent
