// The firewall log view's rules: direction classes, the rows shown for given settings,
// the terms a cell's menu adds (and that they read back as the value shown), the active
// filter count and the column widths.
#include "app/core/views/firewall_log/connections_rules.h"

#include <gtest/gtest.h>

#include "app/core/log_filter/log_filter.h"
#include "app/core/document/object_index.h"

namespace velmora {
namespace {

ConfigModel documentWith(ImmutableList<InterfaceModel> interfaces,
                         ImmutableList<ObjectModel> objects = {}) {
  ConfigModel document;
  return document.copyWith({.interfaces = std::move(interfaces), .objects = std::move(objects)});
}

FirewallLogModel entry(std::string ts, std::string src, std::string dst, std::string action,
                       std::string policy = "Allow web") {
  FirewallLogModel e;
  e.timestamp = std::move(ts);
  e.srcIp = std::move(src);
  e.dstIp = std::move(dst);
  e.action = std::move(action);
  e.policyName = std::move(policy);
  e.inIface = "eth1";
  e.outIface = "eth0";
  e.protocol = "tcp";
  e.srcPort = 40000;
  e.dstPort = 443;
  e.srcMac = "AA:BB:CC:00:00:01";
  e.dstMac = "11:22:33:44:55:66";
  return e;
}

TEST(DirectionClass, FromTheZonesOfTheInterfaces) {
  const ZoneByDevice zones = zonesByDevice(documentWith({{.device = "eth0", .zone = "wan"},
                                                         {.device = "eth1", .zone = "LAN"},
                                                         {.device = "eth2", .zone = "WAN"}}));
  const struct {
    const char* in;
    const char* out;
    const char* expected;
  } cases[] = {
      {"eth0", "eth1", "IN"},  // lower-case "wan" counts
      {"eth2", "eth0", "IN"},  // the input decides first
      {"eth1", "eth0", "OUT"},  {"eth1", "eth1", "INTERNAL"},
      {"eth9", "", "INTERNAL"},  // unknown interfaces have no zone
      {"", "eth2", "OUT"},
  };
  for (const auto& c : cases) {
    FirewallLogModel e;
    e.inIface = c.in;
    e.outIface = c.out;
    EXPECT_EQ(directionClass(e, zones), c.expected) << c.in << " -> " << c.out;
  }
  EXPECT_EQ(directionClass(FirewallLogModel{}, zonesByDevice(std::nullopt)), "INTERNAL");
}

class RowsShownTest : public ::testing::Test {
 protected:
  RowsShownTest() {
    const ConfigModel document =
        documentWith({{.device = "eth0", .zone = "WAN"}, {.device = "eth1", .zone = "LAN"}},
                     {{.id = "o1", .name = "My Server", .values = {"10.0.0.5"}},
                      {.id = "o2", .name = "Lab", .values = {"10.9.9.0/24"}}});
    zones = zonesByDevice(document);
    index = ObjectNameIndex::build(document.objects);
    entries = {
        entry("2024-05-01T10:00:01", "10.0.0.5", "1.1.1.1", "accept"),  // 0 OUT
        entry("2024-05-01T10:00:03", "203.0.113.9", "10.0.0.5", "drop", "DefaultDeny"),
        entry("2024-05-01T10:00:02", "2001:db8::1", "2001:db8::2", "accept"),  // 2 IPv6
        entry("2024-05-01T10:00:04", "", "fe80::1", "ACCEPT"),  // 3 IPv6 by destination
        entry("2024-05-01T10:00:00", "10.9.9.7", "10.0.0.5", "reject"),
    };
    entries[1].inIface = "eth0";  // from WAN
    entries[1].outIface = "eth1";
    entries[4].inIface = "eth1";
    entries[4].outIface = "eth1";
    entries[4].srcMac = "de:ad:be:ef:00:01";
  }
  // The timestamps of the rows shown, newest first.
  std::vector<std::string> shownFor(const LogFilterPrefs& settings,
                                    std::optional<std::string>* error = nullptr) {
    ShownRows shown = rowsShown(entries, settings, zones, index);
    if (error) *error = shown.filterError;
    std::vector<std::string> out;
    for (const TrafficRow& row : shown.rows)
      out.push_back(row.entry->timestamp.substr(17));
    return out;
  }
  ZoneByDevice zones;
  ObjectNameIndex index;
  std::vector<FirewallLogModel> entries;
};

using Seconds = std::vector<std::string>;

TEST_F(RowsShownTest, EachSettingNarrowsAndRowsComeNewestFirst) {
  const LogFilterPrefs base{.ipVersion = "ALL"};
  const struct {
    const char* what;
    LogFilterPrefs settings;
    Seconds expected;
  } cases[] = {
      {"defaults hide IPv6, the empty source classified by its destination",
       LogFilterPrefs{},
       {"03", "01", "00"}},
      {"all", base, {"04", "03", "02", "01", "00"}},
      {"IPv6 only", {.ipVersion = "IPV6"}, {"04", "02"}},
      {"accept is exactly lower-case accept",
       {.action = "ACCEPT", .ipVersion = "ALL"},
       {"02", "01"}},
      {"deny is everything else", {.action = "DENY", .ipVersion = "ALL"}, {"04", "03", "00"}},
      {"inbound", {.trafficDirection = "IN"}, {"03"}},
      {"outbound", {.trafficDirection = "OUT"}, {"01"}},
      {"internal", {.trafficDirection = "INTERNAL"}, {"00"}},
      {"IP text from", {.ip = " 10.0.0.5 ", .directionField = "FROM"}, {"01"}},
      {"IP text to", {.ip = "10.0.0.5", .directionField = "TO"}, {"03", "00"}},
      {"IP text either", {.ip = "10.0.0.5"}, {"03", "01", "00"}},
      {"MAC text is lower-cased and tests the source only", {.mac = " aa:bb "}, {"03", "01"}},
      {"MAC of a destination does not count", {.mac = "11:22"}, {}},
      {"name text finds object names", {.name = "my serv"}, {"03", "01", "00"}},
      {"name text finds the rule", {.name = "defaultdeny"}, {"03"}},
      {"name text of the other object", {.name = "LAB"}, {"00"}},
      {"hide DefaultDeny", {.hideDefaultDeny = true}, {"01", "00"}},
      {"expression", {.expression = "dst:\"My Server\" and not action:deny"}, {}},
      {"expression with a network", {.expression = "ip:10.9.9.0/24"}, {"00"}},
      {"a failing expression is skipped, other filters apply",
       {.expression = "src:(", .action = "DENY"},
       {"03", "00"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownFor(c.settings), c.expected) << c.what;
  }
}

TEST_F(RowsShownTest, AFailingExpressionReportsItsMessage) {
  std::optional<std::string> error;
  shownFor({.expression = "a or"}, &error);
  EXPECT_EQ(error, "Uttrycket slutar oväntat");
  shownFor({.expression = "a or b"}, &error);
  EXPECT_FALSE(error);
}

TEST_F(RowsShownTest, RowsCarryObjectNamesAndTheirFilterTarget) {
  ShownRows shown = rowsShown(entries, {.ipVersion = "ALL"}, zones, index);
  const TrafficRow& last = shown.rows.back();  // 10.9.9.7 -> 10.0.0.5
  EXPECT_EQ(last.srcObject, "Lab");
  EXPECT_EQ(last.dstObject, "My Server");
  const FilterTarget target = last.filterTarget();
  EXPECT_EQ(target.at("src"), (std::vector<std::string>{"10.9.9.7", "Lab"}));
  EXPECT_EQ(target.at("dir"), std::vector<std::string>{"INTERNAL"});
  EXPECT_EQ(target.at("action"), std::vector<std::string>{"deny"});
}

TEST(ActiveFilterCount, CountsTextsAndChoicesButNotWindowOrHide) {
  EXPECT_EQ(activeFilterCount({}), 0);
  EXPECT_EQ(activeFilterCount({.window = "7d", .hideDefaultDeny = true}), 0);
  EXPECT_EQ(activeFilterCount({.expression = "  "}), 0);
  EXPECT_EQ(activeFilterCount({.expression = "a", .ip = "1", .mac = "m", .name = "n"}), 4);
  EXPECT_EQ(
      activeFilterCount(
          {.directionField = "TO", .trafficDirection = "IN", .action = "DENY", .ipVersion = "ALL"}),
      4);
}

TEST(ClearedFilter, KeepsTheWindowAndHideDefaultDeny) {
  const LogFilterPrefs cleared = clearedFilter({.expression = "a",
                                                .ip = "1",
                                                .mac = "m",
                                                .name = "n",
                                                .directionField = "TO",
                                                .trafficDirection = "IN",
                                                .action = "DENY",
                                                .ipVersion = "ALL",
                                                .window = "6h",
                                                .hideDefaultDeny = true});
  EXPECT_EQ(cleared, (LogFilterPrefs{.window = "6h", .hideDefaultDeny = true}));
}

// The value a term's text reads back as: its field and value after parsing.
std::pair<std::string, std::string> readBack(const std::string& term) {
  auto node = LogFilter::parse(term);
  auto* parsed = dynamic_cast<const LogFilter::Term*>(node.get());
  if (!parsed || !parsed->field) return {"?", "?"};
  return {*parsed->field, parsed->value};
}

TEST(FilterTerm, EveryValueReadsBackAsItself) {
  const struct {
    const char* field;
    const char* value;
    const char* term;
  } cases[] = {
      {"ip", "10.0.0.5", "ip:10.0.0.5"},  // addresses stay bare
      {"ip", "2001:db8::1", "ip:2001:db8::1"},
      {"src", "My Server", "src:\"My Server\""},
      {"rule", "Allow\tweb", "rule:\"Allow\tweb\""},
      {"rule", "Say \"hi\"", "rule:'Say \"hi\"'"},
      {"rule", "\"quoted\"", "rule:'\"quoted\"'"},
      {"rule", "it's \"both\"", "rule:\"it's \"'\"'\"both\"'\"'"},
      {"rule", "a)b", "rule:\"a)b\""},
      {"rule", "x&&y", "rule:\"x&&y\""},
      {"rule", "or", "rule:or"},
      {"rule", "-x", "rule:-x"},
      {"rule", "O'Brien", "rule:\"O'Brien\""},
      {"proto", "tcp", "proto:tcp"},
      {"port", "53", "port:53"},
      {"mac", "aa:bb:cc:dd:ee:ff", "mac:aa:bb:cc:dd:ee:ff"},
      {"rule", "Ström \u00a0nbsp", "rule:\"Ström \u00a0nbsp\""},
  };
  for (const auto& c : cases) {
    const std::string term = filterTerm(c.field, c.value);
    EXPECT_EQ(term, c.term) << c.value;
    EXPECT_EQ(readBack(term), std::make_pair(std::string(c.field), std::string(c.value))) << term;
    // Also negated and joined to an expression with "or".
    const std::string joined = expressionWithTerm("a or b", term, true);
    EXPECT_NO_THROW(LogFilter::parse(joined)) << joined;
  }
}

TEST(ExpressionWithTerm, JoinsByAndAndKeepsAnOrTogether) {
  const struct {
    const char* expression;
    bool exclude;
    const char* expected;
  } cases[] = {
      {"", false, "src:1.2.3.4"},
      {"   ", true, "not src:1.2.3.4"},
      {" proto:tcp ", false, "proto:tcp and src:1.2.3.4"},
      {"a or b", true, "(a or b) and not src:1.2.3.4"},
      {"a || b", false, "(a || b) and src:1.2.3.4"},
      {"(a or b) c", false, "(a or b) c and src:1.2.3.4"},  // the or is inside parentheses
      {"not (a or b)", true, "not (a or b) and not src:1.2.3.4"},
      {"\"a or b\"", false, "\"a or b\" and src:1.2.3.4"},  // a quoted or is a word
      {"a OR b", false, "(a OR b) and src:1.2.3.4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expressionWithTerm(c.expression, "src:1.2.3.4", c.exclude), c.expected)
        << c.expression;
  }
}

TEST(ExpressionWithTerm, AnExclusionAppliesToEveryAlternative) {
  // "a or b" and then excluding 10.0.0.5: an entry that matches a must still be left out.
  const std::string joined = expressionWithTerm("proto:udp or proto:tcp", "ip:10.0.0.5", true);
  FirewallLogModel e = entry("t", "10.0.0.5", "1.1.1.1", "accept");
  e.protocol = "udp";
  EXPECT_FALSE(LogFilter::parse(joined)->matches(logFilterTargetOf(e, "", "", "OUT")));
  e.srcIp = "10.0.0.6";
  EXPECT_TRUE(LogFilter::parse(joined)->matches(logFilterTargetOf(e, "", "", "OUT")));
}

TEST(CellTargets, ColumnsOfferTheirValues) {
  FirewallLogModel e = entry("2024-05-01T10:00:00", "10.0.0.5", "1.1.1.1", "drop", "Say \"hi\"");
  e.dstPort = 0;
  TrafficRow row{&e, "OUT", "My Server", ""};
  using K = CellActionKind;
  EXPECT_EQ(cellTargets(row, LogColumn::action),
            (std::vector<CellTarget>{{"DENY",
                                      {{"conn.inkludera", K::include, "action:deny"},
                                       {"conn.exkludera", K::exclude, "action:deny"},
                                       {"conn.kopiera", K::copy, "deny"}}}}));
  const auto rule = cellTargets(row, LogColumn::rule);
  ASSERT_EQ(rule.size(), 1u);
  EXPECT_EQ(rule[0].label, "Say \"hi\"");
  EXPECT_EQ(rule[0].actions[0].text, "rule:'Say \"hi\"'");

  const auto source = cellTargets(row, LogColumn::source);
  ASSERT_EQ(source.size(), 3u);  // the address, the object name, the port
  EXPECT_EQ(source[0], (CellTarget{"10.0.0.5",
                                   {{"conn.som_kalla", K::include, "src:10.0.0.5"},
                                    {"conn.som_mal", K::include, "dst:10.0.0.5"},
                                    {"conn.inkludera", K::include, "ip:10.0.0.5"},
                                    {"conn.exkludera", K::exclude, "ip:10.0.0.5"},
                                    {"conn.kopiera", K::copy, "10.0.0.5"}}}));
  EXPECT_EQ(source[1].label, "My Server");
  EXPECT_EQ(source[1].actions[1], (CellAction{"conn.exkludera", K::exclude, "src:\"My Server\""}));
  EXPECT_EQ(source[2].label, "port 40000");
  EXPECT_EQ(source[2].actions[0].text, "port:40000");
  // No object and port 0: only the address.
  EXPECT_EQ(cellTargets(row, LogColumn::destination).size(), 1u);

  EXPECT_EQ(cellTargets(row, LogColumn::protocol)[0].label, "TCP");
  EXPECT_EQ(cellTargets(row, LogColumn::protocol)[0].actions[0].text, "proto:tcp");
  EXPECT_EQ(cellTargets(row, LogColumn::sourceMac)[0].actions[0].text, "mac:AA:BB:CC:00:00:01");
  for (LogColumn none : {LogColumn::time, LogColumn::direction, LogColumn::chain}) {
    EXPECT_TRUE(cellTargets(row, none).empty());
  }
  // Empty values offer nothing (a term without a value would not parse).
  FirewallLogModel blank;
  TrafficRow blankRow{&blank, "INTERNAL", "", ""};
  for (LogColumn column : {LogColumn::rule, LogColumn::protocol, LogColumn::source,
                           LogColumn::sourceMac, LogColumn::destinationMac}) {
    EXPECT_TRUE(cellTargets(blankRow, column).empty());
  }
}

TEST(ColumnWidths, DragIsLimitedAndTheLastColumnFills) {
  EXPECT_EQ(draggedColumnWidth(62, -40), 40);
  EXPECT_EQ(draggedColumnWidth(200, 700), 800);
  EXPECT_EQ(draggedColumnWidth(130, 25), 155);
  const int natural = tableWidth(kLogColumnWidths);
  EXPECT_EQ(natural, 1262 + 140);
  EXPECT_EQ(laidOutWidths(kLogColumnWidths, 600), kLogColumnWidths);  // scrolls
  EXPECT_EQ(laidOutWidths(kLogColumnWidths, natural + 100).back(), 190);
  EXPECT_EQ(laidOutWidths(kLogColumnWidths, natural + 100)[0], 62);
}

TEST(RowTexts, AddressesAndCopy) {
  EXPECT_EQ(addressText("10.0.0.5", 0), "10.0.0.5");
  EXPECT_EQ(addressText("10.0.0.5", 53), "10.0.0.5:53");
  FirewallLogModel e = entry("2024-05-01T10:00:00", "10.0.0.5", "1.1.1.1", "accept");
  e.chain = "forward";
  TrafficRow row{&e, "OUT", "", ""};
  EXPECT_EQ(rowCopyText(row),
            "ACCEPT\t2024-05-01T10:00:00\tOUT\tAllow web\tTCP\t10.0.0.5:40000\tAA:BB:CC:00:00:"
            "01\t1.1.1.1:443\t11:22:33:44:55:66\tforward");
}

}  // namespace
}  // namespace velmora
