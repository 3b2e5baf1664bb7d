// The log filter language: tokens, grammar, errors and matching.
#include "app/core/log_filter/log_filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The tree as text: and(...), or(...), not(...), src=value, text=value, always.
std::string describe(const LogFilter& node) {
  auto list = [](const char* name, const auto& nodes) {
    std::string out = std::string(name) + "(";
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (i) out += ",";
      out += describe(*nodes[i]);
    }
    return out + ")";
  };
  if (dynamic_cast<const LogFilter::Always*>(&node)) return "always";
  if (auto* a = dynamic_cast<const LogFilter::And*>(&node)) return list("and", a->nodes);
  if (auto* o = dynamic_cast<const LogFilter::Or*>(&node)) return list("or", o->nodes);
  if (auto* n = dynamic_cast<const LogFilter::Not*>(&node))
    return "not(" + describe(*n->node) + ")";
  auto& t = dynamic_cast<const LogFilter::Term&>(node);
  return (t.field ? *t.field : std::string("text")) + "=" + t.value;
}

std::string parsed(const std::string& expression) {
  return describe(*LogFilter::parse(expression));
}

TEST(LogFilterTokens, KindsTextsAndQuoting) {
  using T = TokenType;
  struct Case {
    std::string input;
    std::vector<Token> tokens;
  };
  const std::vector<Case> cases{
      {"a AND b", {{T::word, "a", false}, {T::andOp, "AND", false}, {T::word, "b", false}}},
      {"a&&b||!c",
       {{T::word, "a", false},
        {T::andOp, "&&", false},
        {T::word, "b", false},
        {T::orOp, "||", false},
        {T::notOp, "!", false},
        {T::word, "c", false}}},
      {"-port:53", {{T::notOp, "-", false}, {T::word, "port:53", false}}},
      {"a -b", {{T::word, "a", false}, {T::word, "-b", false}}},
      {"- x", {{T::word, "-", false}, {T::word, "x", false}}},
      {"(-b)",
       {{T::lparen, "(", false},
        {T::notOp, "-", false},
        {T::word, "b", false},
        {T::rparen, ")", false}}},
      {"a!b x-y", {{T::word, "a!b", false}, {T::word, "x-y", false}}},
      {"src:'10.0.0.5'", {{T::word, "src:10.0.0.5", true}}},
      {"'src:10.0.0.5'", {{T::word, "src:10.0.0.5", true}}},
      {"'and'", {{T::word, "and", true}}},
      {"x'a (b) \"c\"'y", {{T::word, "xa (b) \"c\"y", true}}},
      {"a&b c|d", {{T::word, "a&b", false}, {T::word, "c|d", false}}},
      {"''  \"\"", {}},
      {"a\u00a0b\tc", {{T::word, "a", false}, {T::word, "b", false}, {T::word, "c", false}}},
      {"nOt Or", {{T::notOp, "nOt", false}, {T::orOp, "Or", false}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokenizeLogFilter(c.input), c.tokens) << c.input;
  }
}

TEST(LogFilterParse, Grammar) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "always"},
      {"   ", "always"},
      {"''", "always"},
      {"src:10.0.0.5 port:53", "and(src=10.0.0.5,port=53)"},
      {"src:10.0.0.5 and port:53", "and(src=10.0.0.5,port=53)"},
      {"src:10.0.0.5 and not port:53", "and(src=10.0.0.5,not(port=53))"},
      {"a or b c", "or(text=a,and(text=b,text=c))"},
      {"a or b or c", "or(text=a,text=b,text=c)"},
      {"a b && c", "and(text=a,text=b,text=c)"},
      {"not a b", "and(not(text=a),text=b)"},
      {"!a", "not(text=a)"},
      {"-a", "not(text=a)"},
      {"not a", "not(text=a)"},
      {"a -b", "and(text=a,text=-b)"},
      {"(-b)", "not(text=b)"},
      {"a or -b", "or(text=a,not(text=b))"},
      {"a and -b", "and(text=a,not(text=b))"},
      {"not (dport:80 or dport:443)", "not(or(dport=80,dport=443))"},
      {"((a))", "text=a"},
      {"(a or b) c", "and(or(text=a,text=b),text=c)"},
      {"!!a", "not(not(text=a))"},
      {"a AND b", "and(text=a,text=b)"},
      {"'and'", "text=and"},
      {"and:x", "text=and:x"},
      {"SRC:10.0.0.5", "src=10.0.0.5"},
      {"Källa:10.0.0.5", "src=10.0.0.5"},
      {"KÄLLA:x", "src=x"},
      {"kalla:x mål:y mal:z värd:h vard:h åtgärd:a atgard:a",
       "and(src=x,dst=y,dst=z,ip=h,ip=h,"
       "action=a,action=a)"},
      {"gränssnitt:eth0 granssnitt:eth1 riktning:IN protokoll:tcp regel:r",
       "and(iface=eth0,iface=eth1,dir=IN,proto=tcp,rule=r)"},
      {"foo:bar", "text=foo:bar"},
      {":53", "text=:53"},
      {"src:'a b'", "src=a b"},
      {"'src:a b'", "src=a b"},
      {"mac:aa:bb:cc:dd:ee:ff", "mac=aa:bb:cc:dd:ee:ff"},
      {"source:a from:b dest:c destination:d to:e host:f",
       "and(src=a,src=b,dst=c,dst=d,dst=e,ip=f)"},
      {"srcport:1 dstport:2 protocol:3 policy:4 iif:5 oif:6 interface:7 direction:8",
       "and(sport=1,dport=2,proto=3,rule=4,in=5,out=6,iface=7,dir=8)"},
      {"srcmac:a dstmac:b in:c out:d iface:e dir:f sport:g dport:h port:i proto:j action:k "
       "rule:l ip:m dst:n",
       "and(srcmac=a,dstmac=b,in=c,out=d,iface=e,dir=f,sport=g,dport=h,port=i,proto=j,action=k,"
       "rule=l,ip=m,dst=n)"},
  };
  for (const auto& [input, tree] : cases) {
    EXPECT_EQ(parsed(input), tree) << input;
  }
}

TEST(LogFilterParse, ErrorMessages) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a )", "Oväntat \")\""},
      {"()", "Oväntat \")\""},
      {")", "Oväntat \")\""},
      {"a and or b", "Oväntat \"or\""},
      {"AND a", "Oväntat \"AND\""},
      {"a || && b", "Oväntat \"&&\""},
      {"(a", "Parentes saknar avslutning"},
      {"((a)", "Parentes saknar avslutning"},
      {"a or", "Uttrycket slutar oväntat"},
      {"a and", "Uttrycket slutar oväntat"},
      {"!", "Uttrycket slutar oväntat"},
      {"not", "Uttrycket slutar oväntat"},
      {"(", "Uttrycket slutar oväntat"},
      {"port:", "Fältet \"port\" saknar värde"},
      {"Källa:", "Fältet \"källa\" saknar värde"},
      {"'src:'", "Fältet \"src\" saknar värde"},
      {"src:'a b", "Citattecken saknar avslutning"},
      {"\"abc", "Citattecken saknar avslutning"},
      {"a \"b'", "Citattecken saknar avslutning"},
  };
  for (const auto& [input, message] : cases) {
    try {
      LogFilter::parse(input);
      ADD_FAILURE() << input << " parsed";
    } catch (const LogFilterException& e) {
      EXPECT_EQ(e.message, message) << input;
      EXPECT_STREQ(e.what(), message.c_str());
    }
  }
}

TEST(LogFilterParse, DeepNestingIsRefusedNotOverflowed) {
  EXPECT_EQ(parsed(std::string(200, '(') + "a" + std::string(200, ')')), "text=a");
  EXPECT_THROW(LogFilter::parse(std::string(100000, '(') + "a"), LogFilterException);
  EXPECT_THROW(LogFilter::parse(std::string(100000, '!') + "a"), LogFilterException);
}

TEST(LogFilterParse, FieldNameTableHoldsExactlyTheFortyThreeNames) {
  const std::vector<std::string> names{
      "src",         "source",    "from",      "källa",      "kalla",      "dst",  "dest",
      "destination", "to",        "mål",       "mal",        "ip",         "host", "värd",
      "vard",        "sport",     "srcport",   "dport",      "dstport",    "port", "proto",
      "protocol",    "protokoll", "action",    "åtgärd",     "atgard",     "rule", "policy",
      "regel",       "mac",       "srcmac",    "dstmac",     "in",         "iif",  "out",
      "oif",         "iface",     "interface", "gränssnitt", "granssnitt", "dir",  "direction",
      "riktning"};
  ASSERT_EQ(names.size(), 43u);
  for (const auto& n : names)
    EXPECT_TRUE(logFilterFieldFor(n)) << n;
  for (const char* n : {"and", "foo", "SRC", "srcip", "address", "värde"}) {
    EXPECT_FALSE(logFilterFieldFor(n)) << n;
  }
}

// One entry: 10.9.9.200:5353 -> 192.168.1.53:53 udp, accepted by "Allow DNS".
FilterTarget entry() {
  return {
      {"src", {"10.9.9.200", "Lab Net"}},
      {"dst", {"192.168.1.53", ""}},
      {"sport", {"5353"}},
      {"dport", {"53"}},
      {"proto", {"udp"}},
      {"action", {"accept"}},
      {"rule", {"Allow DNS"}},
      {"srcmac", {"aa:bb:cc:dd:ee:ff"}},
      {"dstmac", {"11:22:33:44:55:66"}},
      {"in", {"eth1"}},
      {"out", {"eth0"}},
      {"dir", {"INTERNAL"}},
  };
}

TEST(LogFilterMatch, TermsAgainstOneEntry) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"ip:10.9.9.0/24", true},
      {"ip:10.9.9.7/24", true},  // host bits of the network are ignored
      {"ip:10.9.10.0/24", false},
      {"ip:0.0.0.0/0", true},
      {"src:10.9.9.200/32", true},
      {"dst:10.9.9.0/24", false},
      {"ip:10.9.9.0/33", false},  // not a network: plain text, found nowhere
      {"ip:10.9.9/24", false},
      {"port:53", true},    // dport
      {"port:5353", true},  // sport
      {"port:535", false},  // integers compare exactly
      {"sport:53", false},
      {"dport:053", true},
      {"53", true},       // free text
      {"168.1.5", true},  // free text: substring of an address
      {"535", false},     // integers against integers compare exactly, also free text
      {"proto:UD", true},
      {"proto:tcp", false},
      {"action:accept", true},
      {"action:deny", false},
      {"rule:dns", true},
      {"rule:'allow dns'", true},
      {"src:lab", true},  // the object name
      {"dst:lab", false},
      {"mac:11:22", true},  // dstmac
      {"srcmac:11:22", false},
      {"iface:eth0", true},  // out
      {"in:eth0", false},
      {"dir:in", true},  // INTERNAL contains "in"
      {"dir:out", false},
      {"src:10.9.9.20", true},  // substring of 10.9.9.200
      {"not port:53", false},
      {"src:10.9.9.0/24 and not port:53", false},
      {"src:10.9.9.0/24 and not port:80", true},
      {"action:deny or rule:allow", true},
      {"nothing-like-this", false},
      {"", true},
  };
  const FilterTarget target = entry();
  for (const auto& [expression, expected] : cases) {
    EXPECT_EQ(LogFilter::parse(expression)->matches(target), expected) << expression;
  }
}

TEST(LogFilterMatch, StringRules) {
  struct Case {
    std::string value, text;
    bool expected;
  };
  const std::vector<Case> cases{
      {"x", "", false},
      {"10.9.9.0/24", "10.9.9.255", true},
      {"10.9.9.0/24", "10.9.8.255", false},
      {"0.0.0.0/0", "255.255.255.255", true},
      {"10.0.0.0/8", "fe80::1", false},  // not IPv4: falls through to text
      {"fe80::/64", "fe80::1", false},   // no network, no integer, no substring
      {"fe80::", "FE80::1", true},
      {"10.0.0.0/8", "see 10.0.0.0/8 here", true},
      {"22", "2222", false},
      {"443", "443", true},
      {"22", "tcp/22", true},
      {"TCP", "tcp", true},
      {"källa", "KÄLLA-1", true},
  };
  for (const auto& c : cases) {
    LogFilter::Term term(std::nullopt, c.value);
    EXPECT_EQ(term.matchesText(c.text), c.expected) << c.value << " ~ " << c.text;
  }
}

TEST(LogFilterMatch, MissingKeysAndEmptyStringsNeverMatch) {
  const FilterTarget noPorts{{"src", {"10.0.0.1"}}, {"sport", {""}}};
  EXPECT_FALSE(LogFilter::parse("sport:0")->matches(noPorts));
  EXPECT_FALSE(LogFilter::parse("dport:1")->matches(noPorts));
  EXPECT_TRUE(LogFilter::parse("not dport:1")->matches(noPorts));
  EXPECT_FALSE(LogFilter::parse("x")->matches(FilterTarget{}));
}

// A term that counts how often it is asked, to show where evaluation stops.
class CountingFilter final : public LogFilter {
 public:
  CountingFilter(bool answer, int& calls) : answer_(answer), calls_(calls) {}
  bool matches(const FilterTarget&) const override {
    ++calls_;
    return answer_;
  }

 private:
  bool answer_;
  int& calls_;
};

TEST(LogFilterMatch, AndOrStopAtTheFirstDecidingChild) {
  int first = 0, second = 0;
  LogFilter::And conj({std::make_shared<CountingFilter>(false, first),
                       std::make_shared<CountingFilter>(true, second)});
  EXPECT_FALSE(conj.matches({}));
  LogFilter::Or disj({std::make_shared<CountingFilter>(true, first),
                      std::make_shared<CountingFilter>(false, second)});
  EXPECT_TRUE(disj.matches({}));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace velmora
