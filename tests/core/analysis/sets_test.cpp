// The exact address and port sets that rules are traced and compared with.
#include <gtest/gtest.h>

#include "app/core/analysis/address_set.h"
#include "app/core/analysis/service_set.h"

namespace velmora::analysis {
namespace {

using Ports = IntervalSet<std::uint32_t>;

TEST(IntervalSet, RangesAreMergedWhenTheyOverlapOrTouch) {
  const Ports s = Ports::fromRanges({{20, 30}, {5, 9}, {10, 12}, {25, 40}, {50, 50}});
  EXPECT_EQ(s.ranges(), (std::vector<Ports::Range>{{5, 12}, {20, 40}, {50, 50}}));
  EXPECT_TRUE(s.contains(12));
  EXPECT_FALSE(s.contains(13));
  EXPECT_TRUE(s.contains(50));
  EXPECT_FALSE(s.contains(51));
}

TEST(IntervalSet, SubsetUnionIntersectionAndComplement) {
  const struct {
    std::vector<Ports::Range> a, b;
    bool aInB;
  } cases[] = {
      {{{80, 80}}, {{1, 1024}}, true},
      {{{80, 80}, {8000, 8100}}, {{1, 1024}, {8000, 9000}}, true},
      {{{80, 80}, {8000, 9001}}, {{1, 1024}, {8000, 9000}}, false},
      {{}, {}, true},
      {{{0, 0}}, {}, false},
      {{{10, 20}}, {{10, 15}, {16, 20}}, true},  // touching ranges merge
  };
  for (const auto& c : cases) {
    const Ports a = Ports::fromRanges(c.a), b = Ports::fromRanges(c.b);
    EXPECT_EQ(a.isSubsetOf(b), c.aInB) << testing::PrintToString(c.a.size());
    EXPECT_TRUE(a.intersect(b).isSubsetOf(a));
    EXPECT_TRUE(a.isSubsetOf(a.unite(b)));
    EXPECT_TRUE(a.intersect(a.complement()).empty());
    EXPECT_TRUE(a.unite(a.complement()).isAll());
  }
  EXPECT_TRUE(Ports::all().complement().empty());
  EXPECT_TRUE(Ports{}.complement().isAll());
}

TEST(AddressSet, ValuesOfEitherFamilyAsAddressesNetworksAndRanges) {
  const struct {
    const char* value;
    const char* inside;
    const char* outside;
  } cases[] = {
      {"10.0.0.5", "10.0.0.5", "10.0.0.6"},
      {" 10.0.0.0/24 ", "10.0.0.255", "10.0.1.0"},
      {"10.0.0.10-10.0.0.20", "10.0.0.20", "10.0.0.21"},
      {"10.0.0.10 - 10.0.0.20", "10.0.0.10", "10.0.0.9"},
      {"0.0.0.0/0", "255.255.255.255", "::1"},
      {"2001:db8::/32", "2001:db8:ffff::1", "2001:db9::"},
      {"2001:db8::/64", "2001:db8::ffff:ffff:ffff:ffff", "2001:db8:0:1::"},
      {"2001:db8::/63", "2001:db8:0:1::5", "2001:db8:0:2::"},
      {"2001:db8::/65", "2001:db8::7fff:ffff:ffff:ffff", "2001:db8::8000:0:0:0"},
      {"2001:db8::1-2001:db8::1:0", "2001:db8::ffff", "2001:db8::1:1"},
      {"::/0", "ffff::1", "10.0.0.1"},
  };
  for (const auto& c : cases) {
    const auto set = parseAddressValue(c.value);
    ASSERT_TRUE(set) << c.value;
    EXPECT_TRUE(set->contains(*parseIpAddress(c.inside))) << c.value << " " << c.inside;
    EXPECT_FALSE(set->contains(*parseIpAddress(c.outside))) << c.value << " " << c.outside;
  }
  for (const char* bad : {"", "host.lan", "10.0.0.0/33", "10.0.0.20-10.0.0.10", "10.0.0.1-::1",
                          "10.0.0.1-"}) {
    EXPECT_FALSE(parseAddressValue(bad)) << bad;
  }
}

TEST(AddressSet, AWiderNetworkCoversANarrowerOneAndARange) {
  const AddressSet wide = *parseAddressValue("192.168.0.0/16");
  EXPECT_TRUE(parseAddressValue("192.168.4.0/24")->isSubsetOf(wide));
  EXPECT_TRUE(parseAddressValue("192.168.1.1-192.168.9.9")->isSubsetOf(wide));
  EXPECT_FALSE(parseAddressValue("192.167.255.255-192.168.0.1")->isSubsetOf(wide));
  EXPECT_FALSE(wide.isSubsetOf(*parseAddressValue("192.168.4.0/24")));
  EXPECT_FALSE(parseAddressValue("::/0")->isSubsetOf(wide));
}

TEST(ServiceSet, PresetsPortFormsAndLists) {
  const struct {
    const char* text;
    const char* protocol;
    std::uint32_t port;
    bool matches;
  } cases[] = {
      {"ANY", "gre", 0, true},
      {"HTTPS", "tcp", 443, true},
      {"https", "tcp", 443, true},
      {"HTTPS", "udp", 443, false},
      {"DNS", "udp", 53, true},
      {"DNS", "tcp", 53, false},
      {"SSH", "tcp", 22, true},
      {"RDP", "tcp", 3389, true},
      {"HTTP", "tcp", 8080, false},
      {"ICMP", "icmp", 0, true},
      {"icmp", "ipv6-icmp", 0, true},
      {"ICMP", "tcp", 0, false},
      {"7201", "tcp", 7201, true},
      {"7201", "udp", 7201, false},
      {"udp:5000", "udp", 5000, true},
      {"7000-8000", "tcp", 8000, true},
      {"7000-8000", "tcp", 8001, false},
      {"80,443,TCP:8000-8100,UDP:53", "tcp", 8050, true},
      {"80,443,TCP:8000-8100,UDP:53", "udp", 53, true},
      {"80,443,TCP:8000-8100,UDP:53", "udp", 80, false},
      {"udp:53,5353", "udp", 5353, true},  // a part takes the protocol before it
      {"udp:53,5353", "tcp", 5353, false},
      {"TCP", "tcp", 1, true},
      {"tcp:0-65535", "tcp", 65535, true},
  };
  for (const auto& c : cases) {
    const auto set = parseService(c.text);
    ASSERT_TRUE(set) << c.text;
    EXPECT_EQ(set->matches(protocolOf(c.protocol), c.port), c.matches)
        << c.text << " " << c.protocol << " " << c.port;
  }
  for (const char* bad : {"tcp:70000", "sctp:5", "8000-7000", "web", "tcp:", ","}) {
    EXPECT_FALSE(parseService(bad)) << bad;
  }
}

TEST(ServiceSet, NamedServicesOfTheDocumentAndTheirMembers) {
  const ImmutableList<ServiceModel> services{
      {.id = "svc_web", .name = "web", .ports = {"80", "443"}},
      {.id = "svc_dns", .name = "dns-udp", .protocol = "udp", .ports = {"53"}},
      {.id = "svc_mix", .name = "mix", .members = {"svc_web", "dns-udp"}},
      {.id = "svc_loop", .name = "loop", .members = {"svc_loop"}}};
  const auto mix = parseService("mix", services);
  ASSERT_TRUE(mix);
  EXPECT_TRUE(mix->matches(Protocol::tcp, 443));
  EXPECT_TRUE(mix->matches(Protocol::udp, 53));
  EXPECT_FALSE(mix->matches(Protocol::tcp, 53));
  EXPECT_FALSE(parseService("loop", services));  // members that contain each other
}

TEST(ServiceSet, CoverageBetweenServices) {
  const struct {
    const char* narrow;
    const char* wide;
    bool covered;
  } cases[] = {
      {"HTTPS", "tcp:1-1024", true}, {"HTTPS", "ANY", true},       {"ANY", "TCP", false},
      {"DNS", "udp", true},          {"DNS", "tcp", false},        {"80,443", "HTTP", false},
      {"ICMP", "ANY", true},         {"ICMP", "tcp:0-65535", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseService(c.narrow)->isSubsetOf(*parseService(c.wide)), c.covered)
        << c.narrow << " in " << c.wide;
  }
}

}  // namespace
}  // namespace velmora::analysis
