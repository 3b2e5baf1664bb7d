#pragma once
// The firewall log's filter language: "src:10.0.0.5 and not port:53".
//
// LogFilter::parse cuts an expression into tokens, parses it with the precedence
// OR < AND < NOT (juxtaposed terms are ANDed) and compiles it into a tree of nodes.
// A node answers whether it matches a filter target: a map from a canonical field
// name ("src", "dport", ...) to the strings that a log entry offers for it. Parse
// errors are LogFilterException with fixed Swedish messages, shown as they are.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The kinds of token, in this order. The operator kinds carry a suffix because
// and, or and not are reserved words of C++.
enum class TokenType { word, andOp, orOp, notOp, lparen, rparen };

struct Token {
  TokenType type = TokenType::word;
  // Operators and parentheses: the characters as written ("AND", "&&", "!", "-").
  // Words: the content with the quote characters removed.
  std::string text;
  // True when the word held at least one quoted section; false for all operators.
  bool quoted = false;

  bool operator==(const Token&) const = default;
};

class LogFilterException : public std::exception {
 public:
  explicit LogFilterException(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// A filter target: canonical field name to the entry's strings for it. A missing key
// means the entry has no such field; an empty string never matches.
using FilterTarget = std::map<std::string, std::vector<std::string>, std::less<>>;

// Cuts an expression into tokens. Throws LogFilterException for an unclosed quote.
std::vector<Token> tokenizeLogFilter(std::string_view text);

// The canonical field that a name before a colon selects (the name lower-cased:
// "src", "källa", "kalla" all give "src"), or none when it is not a field name.
std::optional<std::string_view> logFilterFieldFor(std::string_view lowerName);

// The target keys that a canonical field tests, in order ("ip" gives src, dst).
const std::vector<std::string>& logFilterTargetKeys(std::string_view field);

// A compiled filter: one node of the tree.
class LogFilter {
 public:
  class Always;
  class And;
  class Or;
  class Not;
  class Term;

  virtual ~LogFilter() = default;

  // Compiles an expression; throws LogFilterException on a syntax error. An expression
  // without tokens (empty, blank, only empty quotes) compiles to Always.
  static std::shared_ptr<const LogFilter> parse(std::string_view expression);

  // Whether this node matches the target. Never fails.
  virtual bool matches(const FilterTarget& target) const = 0;
};

class LogFilter::Always final : public LogFilter {
 public:
  bool matches(const FilterTarget&) const override { return true; }
};

// Matches when every child matches; children are tried in written order and the
// first one that does not match decides.
class LogFilter::And final : public LogFilter {
 public:
  explicit And(std::vector<std::shared_ptr<const LogFilter>> nodes) : nodes(std::move(nodes)) {}
  bool matches(const FilterTarget& target) const override;
  const std::vector<std::shared_ptr<const LogFilter>> nodes;
};

// Matches when one child matches; the first matching child decides.
class LogFilter::Or final : public LogFilter {
 public:
  explicit Or(std::vector<std::shared_ptr<const LogFilter>> nodes) : nodes(std::move(nodes)) {}
  bool matches(const FilterTarget& target) const override;
  const std::vector<std::shared_ptr<const LogFilter>> nodes;
};

class LogFilter::Not final : public LogFilter {
 public:
  explicit Not(std::shared_ptr<const LogFilter> node) : node(std::move(node)) {}
  bool matches(const FilterTarget& target) const override { return !node->matches(target); }
  const std::shared_ptr<const LogFilter> node;
};

// One term: a field and a value, or free text (no field) matched against every list.
class LogFilter::Term final : public LogFilter {
 public:
  Term(std::optional<std::string> field, std::string value);
  bool matches(const FilterTarget& target) const override;
  // Whether one string of a target matches the value.
  bool matchesText(std::string_view text) const;
  const std::optional<std::string> field;
  const std::string value;

 private:
  bool matchesText(std::string_view text, std::string& scratch) const;

  // Worked out once from the value, so that matching a row allocates nothing.
  const std::vector<std::string>* keys_ = nullptr;  // target keys of the field
  std::string lowerValue_;
  std::optional<std::int64_t> integer_;
  bool isNetwork_ = false;
  std::uint32_t networkBase_ = 0;
  std::uint32_t networkMask_ = 0;
};

}  // namespace velmora
