// The tools' rules: enabling the run buttons, the checks of hosts, servers and capture
// filters, the requests the runs send and their start texts.
#include "app/core/views/tools/tools_rules.h"

#include <gtest/gtest.h>

#include "app/core/i18n/localization.h"
#include "app/core/models/config_model.h"

namespace velmora {
namespace {

// A form with the initial values and one change.
template <typename Change>
ToolsForm formWith(Change change) {
  ToolsForm form;
  change(form);
  return form;
}

class ToolsRules : public ::testing::Test {
 protected:
  ToolsRules() { currentLanguage = AppLanguage::en; }
  ~ToolsRules() override { currentLanguage = AppLanguage::sv; }
};

TEST_F(ToolsRules, RunButtonsAreEnabledOnlyWhenIdleAndComplete) {
  ToolsForm form;
  for (Tool tool : {Tool::ping, Tool::traceroute, Tool::dig, Tool::arp, Tool::nmap}) {
    EXPECT_TRUE(runEnabled(tool, form, false));
    EXPECT_FALSE(runEnabled(tool, form, true));
  }
  // No interface chosen: no capture.
  EXPECT_FALSE(runEnabled(Tool::capture, form, false));
  form.captureInterface = "eth1";
  EXPECT_TRUE(runEnabled(Tool::capture, form, false));
  EXPECT_FALSE(runEnabled(Tool::capture, form, true));
  // Fast timing alone is no kind of scan.
  form.nmap = {.fastTiming = true};
  EXPECT_FALSE(runEnabled(Tool::nmap, form, false));
  for (NmapOptions one : {NmapOptions{.synScan = true}, NmapOptions{.fullTcp = true},
                          NmapOptions{.udpScan = true}, NmapOptions{.osDetect = true}}) {
    form.nmap = one;
    EXPECT_TRUE(runEnabled(Tool::nmap, form, false));
  }
}

TEST_F(ToolsRules, HostsAndAddressesThatCanBeSent) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"8.8.8.8", true},
      {"example.com", true},
      {"example.com.", true},
      {"my_host-1.lan", true},
      {"2001:db8::1", true},
      {"::1", true},
      {"", false},
      {"-oG/tmp/x", false},        // an option, not a host
      {"host.-evil", false},       // a label may not start with "-"
      {"8.8.8.8; reboot", false},  // blank and separator
      {"$(reboot)", false},
      {"a..b", false},
      {"2001:db8::1 -p-", false},
      {"1:2:3", false},  // not an address
      {"host\nname", false},
      {"ex ample.com", false},
      {"{server}", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isHostOrAddress(c.text), c.ok) << c.text;
  EXPECT_TRUE(isHostOrAddress(std::string(63, 'a') + ".com"));
  EXPECT_FALSE(isHostOrAddress(std::string(64, 'a') + ".com"));
  EXPECT_FALSE(isHostOrAddress(std::string(254, 'a')));

  EXPECT_TRUE(isSafeCaptureFilter(""));
  EXPECT_TRUE(isSafeCaptureFilter("port 443 and host 10.0.0.5"));
  EXPECT_FALSE(isSafeCaptureFilter("-w /tmp/x"));
  EXPECT_FALSE(isSafeCaptureFilter("port 53\n-w x"));
  EXPECT_FALSE(isSafeCaptureFilter(std::string(kMaxFilterLength + 1, 'a')));
  EXPECT_TRUE(isSafeCaptureFilter(std::string(kMaxFilterLength, 'a')));
}

TEST_F(ToolsRules, RequestsCarryTheTrimmedFieldsAndStartTexts) {
  const std::string rule = std::string(50, '-') + "\n";
  ToolsForm form;
  form.target = "  8.8.8.8 \t";
  ToolRun ping = planRun(Tool::ping, form);
  ASSERT_TRUE(ping.request);
  EXPECT_EQ(ping.request->host, "8.8.8.8");
  EXPECT_EQ(ping.consoleText,
            "Running ping (4 packets) against 8.8.8.8 from the firewall...\n" + rule);
  EXPECT_EQ(planRun(Tool::traceroute, form).consoleText,
            "Running traceroute (max 15 hops) against 8.8.8.8 from the firewall...\n" + rule);

  form.target = "10.0.0.1";
  form.recordType = "PTR";
  ToolRun dig = planRun(Tool::dig, form);
  ASSERT_TRUE(dig.request);
  EXPECT_EQ(dig.consoleText, "Running dig PTR 10.0.0.1 from the firewall...\n" + rule);
  EXPECT_EQ(dig.request->server, "");
  form.dnsServer = " 1.1.1.1 ";
  dig = planRun(Tool::dig, form);
  EXPECT_EQ(dig.request->server, "1.1.1.1");
  EXPECT_EQ(dig.request->type, "PTR");
  EXPECT_EQ(dig.consoleText, "Running dig PTR 10.0.0.1 @1.1.1.1 from the firewall...\n" + rule);

  form.nmap = {.synScan = true, .udpScan = true, .fastTiming = true};
  ToolRun nmap = planRun(Tool::nmap, form);
  ASSERT_TRUE(nmap.request);
  EXPECT_TRUE(nmap.request->nmap.udpScan);
  EXPECT_FALSE(nmap.request->nmap.fullTcp);
  EXPECT_TRUE(nmap.request->nmap.fastTiming);
  EXPECT_EQ(nmap.consoleText, "Running nmap against 10.0.0.1 from the firewall...\n" + rule);

  ToolRun arp =
      planRun(Tool::arp, formWith([](ToolsForm& f) { f.target = ""; }));  // needs no target
  ASSERT_TRUE(arp.request);
  EXPECT_EQ(arp.consoleText,
            "Fetching the ARP/neighbor table from the firewall (ip neigh show)...\n" + rule);

  form.captureInterface = "eth1";
  form.captureFilter = "  port 443 ";
  form.packetCount = 500;
  form.seconds = 5;
  ToolRun capture = planRun(Tool::capture, form);
  ASSERT_TRUE(capture.request);
  ToolRequest expected;
  expected.tool = Tool::capture;
  expected.interface = "eth1";
  expected.filter = "port 443";
  expected.packetCount = 500;
  expected.seconds = 5;
  EXPECT_EQ(*capture.request, expected);
  EXPECT_EQ(capture.consoleText, "Capturing packets on eth1 from the firewall...\n" + rule);
}

TEST_F(ToolsRules, NothingOrARefusalInsteadOfARequest) {
  const ToolsForm blank = formWith([](ToolsForm& f) { f.target = "   "; });
  for (Tool tool : {Tool::ping, Tool::traceroute, Tool::nmap, Tool::dig}) {
    ToolRun run = planRun(tool, blank);
    EXPECT_FALSE(run.request);
    EXPECT_EQ(run.consoleText, "");
  }
  EXPECT_FALSE(planRun(Tool::capture, ToolsForm{}).request);  // no interface

  ToolRun bad = planRun(Tool::ping, formWith([](ToolsForm& f) { f.target = "-f 8.8.8.8"; }));
  EXPECT_FALSE(bad.request);
  EXPECT_EQ(bad.consoleText, "Not a valid host name or IP address: -f 8.8.8.8\n");
  ToolRun server = planRun(Tool::dig, formWith([](ToolsForm& f) { f.dnsServer = "1.1.1.1 +tcp"; }));
  EXPECT_FALSE(server.request);
  EXPECT_EQ(server.consoleText, "Not a valid DNS server: 1.1.1.1 +tcp\n");
  ToolRun filter = planRun(Tool::capture, formWith([](ToolsForm& f) {
                             f.captureInterface = "eth0";
                             f.captureFilter = "-w /tmp/dump";
                           }));
  EXPECT_FALSE(filter.request);
  EXPECT_EQ(filter.consoleText.find("The capture filter cannot be sent"), 0u);
  // An unknown record type is never sent as typed.
  ToolRun type = planRun(Tool::dig, formWith([](ToolsForm& f) { f.recordType = "ANY +short"; }));
  ASSERT_TRUE(type.request);
  EXPECT_EQ(type.request->type, "A");
}

TEST_F(ToolsRules, CaptureInterfacesOfTheDocument) {
  EXPECT_TRUE(captureInterfaces(nullptr).empty());
  ConfigModel doc;
  const InterfaceModel lan = InterfaceModel{}.copyWith({.device = "eth1", .zone = "LAN"});
  const InterfaceModel blank = InterfaceModel{}.copyWith({.zone = "DMZ"});
  const InterfaceModel wan = InterfaceModel{}.copyWith({.device = "eth0", .zone = "WAN"});
  doc = doc.copyWith({.interfaces = ImmutableList<InterfaceModel>({lan, blank, wan})});
  const auto list = captureInterfaces(&doc);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].device, "eth1");
  EXPECT_EQ(list[0].label, "eth1 (LAN)");
  EXPECT_EQ(list[1].label, "eth0 (WAN)");
}

}  // namespace
}  // namespace velmora
