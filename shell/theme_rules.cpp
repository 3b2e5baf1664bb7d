#include "shell/theme_rules.h"

#include <cctype>
#include <vector>

#include "app/core/base/match_text.h"

namespace velmora::shell {

namespace {

bool isNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

bool isNameChar(char c) {
  return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// `text` without its comments.
std::string withoutComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find("/*", at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos) break;
    at = close + 2;
  }
  return out;
}

// The selector list `selectors` cut at its top-level commas.
std::vector<std::string_view> splitSelectors(std::string_view selectors) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    const char c = selectors[i];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(selectors.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(selectors.substr(start));
  return parts;
}

// The length of the name that starts at `at` in `text`.
std::size_t nameLength(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isNameChar(text[end]))
    ++end;
  return end - at;
}

// Whether every compound of `selector` names only nodes and classes of `tree`. What stands
// in parentheses (":not(...)", ":nth-child(...)", ":dir(...)") is not looked at.
bool canMatch(std::string_view selector, const StyleTree& tree) {
  int depth = 0;
  bool compoundStart = true;
  for (std::size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (c == '(') {
      ++depth;
      continue;
    }
    if (c == ')') {
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 0) continue;
    if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '>' || c == '+' || c == '~') {
      compoundStart = true;
      continue;
    }
    const bool isClass = c == '.';
    const std::size_t start = isClass ? i + 1 : i;
    if ((compoundStart && isNameStart(c)) || isClass) {
      const std::size_t length = nameLength(selector, start);
      const auto& known = isClass ? tree.classes : tree.names;
      if (!known.contains(selector.substr(start, length))) return false;
      i = start + length - 1;
    } else if (c == ':' || c == '#') {
      i += nameLength(selector, i + 1);  // a state or an identifier: not looked at
    }
    compoundStart = false;
  }
  return true;
}

// Appends `block` to `out`, with each relative "url(...)" made absolute on `baseUri`.
void appendWithAbsoluteUrls(std::string& out, std::string_view block, std::string_view baseUri) {
  std::size_t at = 0;
  while (true) {
    const std::size_t url = block.find("url(", at);
    if (url == std::string_view::npos) break;
    std::size_t value = url + 4;
    if (value < block.size() && (block[value] == '"' || block[value] == '\'')) ++value;
    out.append(block.substr(at, value - at));
    const std::size_t close = block.find_first_of("\"')", value);
    const std::string_view target =
        block.substr(value, close == std::string_view::npos ? 0 : close - value);
    // A relative reference starts with a name or a dot ("assets/...", "../..."), has no
    // scheme and is not a path from the root.
    const bool relative = !target.empty() &&
                          (isNameChar(target.front()) || target.front() == '.') &&
                          target.find(':') == std::string_view::npos;
    if (relative) out.append(baseUri);
    at = value;
  }
  out.append(block.substr(at));
}

// The end of the block that opens at `open` (its closing brace), or npos.
std::size_t blockEnd(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace

StyleTree styleTreeOf(std::string_view printedTree) {
  StyleTree tree;
  std::size_t at = 0;
  while (at < printedTree.size()) {
    std::size_t end = printedTree.find('\n', at);
    if (end == std::string_view::npos) end = printedTree.size();
    std::string_view line = trimText(printedTree.substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line.front() == '[') line.remove_prefix(1);
    std::size_t length = nameLength(line, 0);
    if (length > 0) tree.names.emplace(line.substr(0, length));
    // The classes follow the name, each after a dot, up to the first state.
    while (length < line.size() && line[length] == '.') {
      const std::size_t size = nameLength(line, length + 1);
      if (size > 0) tree.classes.emplace(line.substr(length + 1, size));
      length += 1 + size;
    }
  }
  return tree;
}

std::optional<std::string> themeRulesFor(std::string_view css, const StyleTree& tree,
                                         std::string_view baseUri) {
  const std::string text = withoutComments(css);
  const std::string_view sheet = text;
  std::string out;
  out.reserve(sheet.size() / 2);
  std::size_t at = 0;
  while (true) {
    while (at < sheet.size() && std::isspace(static_cast<unsigned char>(sheet[at])) != 0)
      ++at;
    if (at >= sheet.size()) break;
    std::size_t open = at;
    while (open < sheet.size() && sheet[open] != '{' && sheet[open] != ';' && sheet[open] != '}') {
      ++open;
    }
    if (open == sheet.size() || sheet[open] == '}') return std::nullopt;
    if (sheet[open] == ';') {
      // A statement ("@define-color name value;"): only "@" statements stand alone.
      if (sheet[at] != '@') return std::nullopt;
      out.append(sheet.substr(at, open + 1 - at));
      out += '\n';
      at = open + 1;
      continue;
    }
    const std::size_t close = blockEnd(sheet, open);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view head = trimText(sheet.substr(at, open - at));
    const std::string_view block = sheet.substr(open, close + 1 - open);
    at = close + 1;
    if (head.empty()) return std::nullopt;
    if (head.front() == '@') {
      out.append(head);
      out += ' ';
      appendWithAbsoluteUrls(out, block, baseUri);
      out += '\n';
      continue;
    }
    std::string kept;
    for (std::string_view selector : splitSelectors(head)) {
      selector = trimText(selector);
      if (selector.empty() || !canMatch(selector, tree)) continue;
      if (!kept.empty()) kept += ", ";
      kept.append(selector);
    }
    if (kept.empty()) continue;
    out += kept;
    out += ' ';
    appendWithAbsoluteUrls(out, block, baseUri);
    out += '\n';
  }
  return out;
}

}  // namespace velmora::shell
