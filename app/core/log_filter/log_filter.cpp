#include "app/core/log_filter/log_filter.h"

#include <array>
#include <utility>

#include "app/core/base/match_text.h"

namespace velmora {
namespace {

// The names that select a field before a colon (lower-cased), and their field.
constexpr std::array<std::pair<std::string_view, std::string_view>, 43> kFieldNames{{
    {"src", "src"},       {"source", "src"},      {"from", "src"},         {"källa", "src"},
    {"kalla", "src"},     {"dst", "dst"},         {"dest", "dst"},         {"destination", "dst"},
    {"to", "dst"},        {"mål", "dst"},         {"mal", "dst"},          {"ip", "ip"},
    {"host", "ip"},       {"värd", "ip"},         {"vard", "ip"},          {"sport", "sport"},
    {"srcport", "sport"}, {"dport", "dport"},     {"dstport", "dport"},    {"port", "port"},
    {"proto", "proto"},   {"protocol", "proto"},  {"protokoll", "proto"},  {"action", "action"},
    {"åtgärd", "action"}, {"atgard", "action"},   {"rule", "rule"},        {"policy", "rule"},
    {"regel", "rule"},    {"mac", "mac"},         {"srcmac", "srcmac"},    {"dstmac", "dstmac"},
    {"in", "in"},         {"iif", "in"},          {"out", "out"},          {"oif", "out"},
    {"iface", "iface"},   {"interface", "iface"}, {"gränssnitt", "iface"}, {"granssnitt", "iface"},
    {"dir", "dir"},       {"direction", "dir"},   {"riktning", "dir"},
}};

// Nesting deeper than this (parentheses and negations together) is refused, so that
// neither parsing nor matching can exhaust the stack.
constexpr int kMaxDepth = 256;

const std::map<std::string, std::vector<std::string>, std::less<>>& targetKeyTable() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> table{
      {"src", {"src"}},         {"dst", {"dst"}},
      {"ip", {"src", "dst"}},   {"sport", {"sport"}},
      {"dport", {"dport"}},     {"port", {"sport", "dport"}},
      {"proto", {"proto"}},     {"action", {"action"}},
      {"rule", {"rule"}},       {"mac", {"srcmac", "dstmac"}},
      {"srcmac", {"srcmac"}},   {"dstmac", {"dstmac"}},
      {"in", {"in"}},           {"out", {"out"}},
      {"iface", {"in", "out"}}, {"dir", {"dir"}},
  };
  return table;
}

bool startsOperand(TokenType t) {
  return t == TokenType::word || t == TokenType::notOp || t == TokenType::lparen;
}

LogFilterException unexpected(const Token& token) {
  return LogFilterException("Oväntat \"" + token.text + "\"");
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::shared_ptr<const LogFilter> parseExpression() {
    auto node = parseOr();
    if (pos_ < tokens_.size()) throw unexpected(tokens_[pos_]);
    return node;
  }

 private:
  const Token* peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }

  std::shared_ptr<const LogFilter> parseOr() {
    std::vector<std::shared_ptr<const LogFilter>> nodes{parseAnd()};
    while (peek() && peek()->type == TokenType::orOp) {
      ++pos_;
      nodes.push_back(parseAnd());
    }
    if (nodes.size() == 1) return std::move(nodes.front());
    return std::make_shared<LogFilter::Or>(std::move(nodes));
  }

  std::shared_ptr<const LogFilter> parseAnd() {
    std::vector<std::shared_ptr<const LogFilter>> nodes{parseUnary()};
    while (const Token* next = peek()) {
      if (next->type == TokenType::andOp) {
        ++pos_;
      } else if (!startsOperand(next->type)) {
        break;
      }
      nodes.push_back(parseUnary());
    }
    if (nodes.size() == 1) return std::move(nodes.front());
    return std::make_shared<LogFilter::And>(std::move(nodes));
  }

  std::shared_ptr<const LogFilter> parseUnary() {
    const Token* token = peek();
    if (!token) throw LogFilterException("Uttrycket slutar oväntat");
    switch (token->type) {
      case TokenType::notOp: {
        ++pos_;
        Nesting nesting(*this);
        return std::make_shared<LogFilter::Not>(parseUnary());
      }
      case TokenType::lparen: {
        ++pos_;
        Nesting nesting(*this);
        auto inner = parseOr();
        const Token* close = peek();
        if (!close) throw LogFilterException("Parentes saknar avslutning");
        if (close->type != TokenType::rparen) throw unexpected(*close);
        ++pos_;
        return inner;
      }
      case TokenType::word:
        ++pos_;
        return makeTerm(*token);
      default:
        throw unexpected(*token);
    }
  }

  static std::shared_ptr<const LogFilter> makeTerm(const Token& word) {
    const std::string& content = word.text;
    std::size_t colon = content.find(':');
    if (colon != std::string::npos && colon > 0) {
      std::string name = lowerText(std::string_view(content).substr(0, colon));
      if (auto field = logFilterFieldFor(name)) {
        std::string value = content.substr(colon + 1);
        if (value.empty()) throw LogFilterException("Fältet \"" + name + "\" saknar värde");
        return std::make_shared<LogFilter::Term>(std::string(*field), std::move(value));
      }
    }
    return std::make_shared<LogFilter::Term>(std::nullopt, content);
  }

  // Counts one level of nesting for as long as it lives.
  struct Nesting {
    explicit Nesting(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) {
        throw LogFilterException("Uttrycket är för djupt nästlat");
      }
    }
    ~Nesting() { --parser.depth_; }
    Parser& parser;
  };

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::vector<Token> tokenizeLogFilter(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto push = [&tokens](TokenType type, std::string text) {
    tokens.push_back(Token{type, std::move(text), false});
  };
  while (i < s.size()) {
    if (std::size_t blank = whitespaceLengthAt(s.substr(i))) {
      i += blank;
      continue;
    }
    const char c = s[i];
    const bool doubled = i + 1 < s.size() && s[i + 1] == c;
    if (c == '(') {
      push(TokenType::lparen, "(");
      ++i;
      continue;
    }
    if (c == ')') {
      push(TokenType::rparen, ")");
      ++i;
      continue;
    }
    if (c == '!') {
      push(TokenType::notOp, "!");
      ++i;
      continue;
    }
    if (c == '-') {
      const bool operandExpected = tokens.empty() || tokens.back().type == TokenType::andOp ||
                                   tokens.back().type == TokenType::orOp ||
                                   tokens.back().type == TokenType::notOp ||
                                   tokens.back().type == TokenType::lparen;
      const bool followed = i + 1 < s.size() && whitespaceLengthAt(s.substr(i + 1)) == 0;
      if (operandExpected && followed) {
        push(TokenType::notOp, "-");
        ++i;
        continue;
      }
    }
    if ((c == '&' || c == '|') && doubled) {
      push(c == '&' ? TokenType::andOp : TokenType::orOp, std::string(2, c));
      i += 2;
      continue;
    }

    // A word: up to white space, a parenthesis, && or ||; quoted sections join in.
    std::string content;
    bool quoted = false;
    while (i < s.size()) {
      const char ch = s[i];
      if (ch == '(' || ch == ')') break;
      if ((ch == '&' || ch == '|') && i + 1 < s.size() && s[i + 1] == ch) break;
      if (ch == '"' || ch == '\'') {
        std::size_t close = s.find(ch, i + 1);
        if (close == std::string_view::npos) {
          throw LogFilterException("Citattecken saknar avslutning");
        }
        content.append(s.substr(i + 1, close - i - 1));
        quoted = true;
        i = close + 1;
        continue;
      }
      if (whitespaceLengthAt(s.substr(i)) != 0) break;
      content.push_back(ch);
      ++i;
    }
    if (content.empty()) continue;
    TokenType type = TokenType::word;
    if (!quoted) {
      std::string lower = lowerText(content);
      if (lower == "and") type = TokenType::andOp;
      if (lower == "or") type = TokenType::orOp;
      if (lower == "not") type = TokenType::notOp;
    }
    tokens.push_back(Token{type, std::move(content), quoted});
  }
  return tokens;
}

std::optional<std::string_view> logFilterFieldFor(std::string_view lowerName) {
  for (const auto& [name, field] : kFieldNames) {
    if (name == lowerName) return field;
  }
  return std::nullopt;
}

const std::vector<std::string>& logFilterTargetKeys(std::string_view field) {
  static const std::vector<std::string> none;
  const auto& table = targetKeyTable();
  auto it = table.find(field);
  return it == table.end() ? none : it->second;
}

std::shared_ptr<const LogFilter> LogFilter::parse(std::string_view expression) {
  std::vector<Token> tokens = tokenizeLogFilter(expression);
  if (tokens.empty()) return std::make_shared<Always>();
  return Parser(std::move(tokens)).parseExpression();
}

bool LogFilter::And::matches(const FilterTarget& target) const {
  for (const auto& node : nodes) {
    if (!node->matches(target)) return false;
  }
  return true;
}

bool LogFilter::Or::matches(const FilterTarget& target) const {
  for (const auto& node : nodes) {
    if (node->matches(target)) return true;
  }
  return false;
}

LogFilter::Term::Term(std::optional<std::string> f, std::string v)
    : field(std::move(f)), value(std::move(v)), lowerValue_(lowerText(value)) {
  if (field) keys_ = &logFilterTargetKeys(*field);
  integer_ = parseDecimal(value);
  std::size_t slash = value.find('/');
  if (slash != std::string::npos && value.find('/', slash + 1) == std::string::npos) {
    auto base = parseIpv4(std::string_view(value).substr(0, slash));
    auto prefix = parseDecimal(std::string_view(value).substr(slash + 1));
    if (base && prefix && *prefix <= 32) {
      isNetwork_ = true;
      networkMask_ = prefixMask(static_cast<int>(*prefix));
      networkBase_ = *base & networkMask_;
    }
  }
}

bool LogFilter::Term::matches(const FilterTarget& target) const {
  std::string scratch;
  if (!keys_) {  // free text: every string of every list
    for (const auto& entry : target) {
      for (const auto& text : entry.second) {
        if (matchesText(text, scratch)) return true;
      }
    }
    return false;
  }
  for (const auto& key : *keys_) {
    auto it = target.find(key);
    if (it == target.end()) continue;
    for (const auto& text : it->second) {
      if (matchesText(text, scratch)) return true;
    }
  }
  return false;
}

bool LogFilter::Term::matchesText(std::string_view text) const {
  std::string scratch;
  return matchesText(text, scratch);
}

bool LogFilter::Term::matchesText(std::string_view text, std::string& scratch) const {
  if (text.empty()) return false;
  if (isNetwork_) {
    if (auto address = parseIpv4(text)) return (*address & networkMask_) == networkBase_;
  }
  if (integer_) {
    if (auto number = parseDecimal(text)) return *number == *integer_;
  }
  lowerTextInto(text, scratch);
  return scratch.find(lowerValue_) != std::string::npos;
}

}  // namespace velmora
