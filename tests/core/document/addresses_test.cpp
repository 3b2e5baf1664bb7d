// Addresses and networks as the dialogs check them.
#include "app/core/document/addresses.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Addresses, CidrNeedsAnAddressAndAPrefixInItsFamilysRange) {
  const struct {
    const char* text;
    bool valid;
    int prefix;
  } cases[] = {
      {"192.168.10.0/24", true, 24},   {"0.0.0.0/0", true, 0},
      {"10.0.0.1/32", true, 32},       {"2001:db8::/32", true, 32},
      {"::/0", true, 0},               {"2001:db8::1/128", true, 128},
      {"10.99.0.0/33", false, 0},      {"2001:db8::/129", false, 0},
      {"10.0.0.0", false, 0},          {"10.0.0.0/", false, 0},
      {"/24", false, 0},               {"10.0.0/24", false, 0},
      {"10.0.0.256/24", false, 0},     {"10.0.0.0/-1", false, 0},
      {"10.0.0.0/+8", false, 0},       {"10.0.0.0/0024", false, 0},
      {" 10.0.0.0/8", false, 0},       {"host.lan/24", false, 0},
      {"10.0.0.0/8/8", false, 0},
  };
  for (const auto& c : cases) {
    const std::optional<IpNetwork> network = parseCidr(c.text);
    EXPECT_EQ(network.has_value(), c.valid) << c.text;
    if (network) {
      EXPECT_EQ(network->prefix, c.prefix) << c.text;
    }
  }
}

TEST(Addresses, AnAddressIsOneOfEitherFamilyAlone) {
  const struct {
    const char* text;
    bool valid;
    bool v6;
  } cases[] = {
      {"10.0.0.1", true, false}, {"fe80::1", true, true},     {"::ffff:10.0.0.1", true, true},
      {"10.0.0.1/32", false, false}, {"10.0.0", false, false}, {"", false, false},
      {"gateway.lan", false, false}, {"1.2.3.4 ", false, false}, {"12345::1", false, false},
  };
  for (const auto& c : cases) {
    const std::optional<IpAddress> address = parseIpAddress(c.text);
    EXPECT_EQ(address.has_value(), c.valid) << c.text;
    if (address) {
      EXPECT_EQ(address->v6, c.v6) << c.text;
    }
  }
}

TEST(Addresses, ANetworkHoldsTheAddressesOfItsPrefixAndFamily) {
  const struct {
    const char* network;
    const char* address;
    bool inside;
  } cases[] = {
      {"192.168.10.0/24", "192.168.10.77", true},
      {"192.168.10.0/24", "192.168.30.77", false},
      {"192.168.10.0/23", "192.168.11.1", true},
      {"192.168.10.0/23", "192.168.12.1", false},
      {"10.0.0.0/8", "10.255.255.255", true},
      {"0.0.0.0/0", "8.8.8.8", true},
      {"192.168.10.1/24", "192.168.10.200", true},  // an interface's own address and prefix
      {"10.0.0.5/32", "10.0.0.5", true},
      {"10.0.0.5/32", "10.0.0.6", false},
      {"2001:db8::/32", "2001:db8:1::5", true},
      {"2001:db8::/32", "2001:db9::5", false},
      {"10.0.0.0/8", "::ffff:10.0.0.1", false},  // another family
  };
  for (const auto& c : cases) {
    const auto network = parseCidr(c.network);
    const auto address = parseIpAddress(c.address);
    ASSERT_TRUE(network && address) << c.network << " " << c.address;
    EXPECT_EQ(networkContains(*network, *address), c.inside) << c.network << " " << c.address;
  }
}

}  // namespace
}  // namespace velmora
