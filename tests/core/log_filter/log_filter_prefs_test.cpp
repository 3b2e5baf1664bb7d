// The log view's saved filter settings: encoding, validation and store failures.
#include "app/core/log_filter/log_filter_prefs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/services/preferences.h"

namespace velmora {
namespace {

constexpr const char* kKey = "log_filter_prefs_v1";

LogFilterPrefs custom() {
  LogFilterPrefs p;
  p.expression = "src:10.0.0.5 and x=y";
  p.ip = "10.0.";
  p.mac = "aa:bb";
  p.name = "Web";
  p.directionField = "FROM";
  p.trafficDirection = "INTERNAL";
  p.action = "DENY";
  p.ipVersion = "ALL";
  p.window = "7d";
  p.hideDefaultDeny = true;
  return p;
}

LogFilterPrefs loadFrom(const std::vector<std::string>& elements) {
  MemoryPreferences store;
  store.values[kKey] = elements;
  return LogFilterPrefs::load(store);
}

TEST(LogFilterPrefs, DefaultsAndMapOrder) {
  const auto& d = LogFilterPrefs::defaults();
  EXPECT_TRUE(d.isDefault());
  EXPECT_EQ(d.directionField, "ANY");
  EXPECT_EQ(d.trafficDirection, "ALL");
  EXPECT_EQ(d.action, "ALL");
  EXPECT_EQ(d.ipVersion, "IPV4");
  EXPECT_EQ(d.window, "15m");
  EXPECT_FALSE(d.hideDefaultDeny);
  std::vector<std::string> names;
  for (const auto& [name, value] : d.toMap())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"expression", "ip", "mac", "name", "directionField",
                                             "trafficDirection", "action", "ipVersion", "window",
                                             "hideDefaultDeny"}));
  EXPECT_FALSE(custom().isDefault());
  auto onlyWindow = LogFilterPrefs{};
  onlyWindow.window = "1h";
  EXPECT_FALSE(onlyWindow.isDefault());
}

TEST(LogFilterPrefs, SaveWritesNameValueListInFieldOrder) {
  MemoryPreferences store;
  custom().save(store);
  EXPECT_EQ(*store.getStringList(kKey),
            (std::vector<std::string>{"expression=src:10.0.0.5 and x=y", "ip=10.0.", "mac=aa:bb",
                                      "name=Web", "directionField=FROM",
                                      "trafficDirection=INTERNAL", "action=DENY", "ipVersion=ALL",
                                      "window=7d", "hideDefaultDeny=true"}));
  EXPECT_EQ(LogFilterPrefs::load(store), custom());
}

TEST(LogFilterPrefs, SavingTheDefaultsRemovesTheKey) {
  MemoryPreferences store;
  custom().save(store);
  LogFilterPrefs::defaults().save(store);
  EXPECT_FALSE(store.values.contains(kKey));
  EXPECT_EQ(LogFilterPrefs::load(store), LogFilterPrefs::defaults());
}

TEST(LogFilterPrefs, LoadValidatesEveryElement) {
  const std::string longText(600, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> stored;
    LogFilterPrefs expected;
  };
  auto with = [](auto change) {
    LogFilterPrefs p;
    change(p);
    return p;
  };
  const std::vector<Case> cases{
      {"unknown window", {"window=2h"}, {}},
      {"lower-case action", {"action=accept"}, {}},
      {"valid action", {"action=ACCEPT"}, with([](auto& p) { p.action = "ACCEPT"; })},
      {"long expression cut", {"expression=" + longText}, with([&](auto& p) {
         p.expression = std::string(512, 'x');
       })},
      {"value with equals sign", {"expression=a=b"}, with([](auto& p) { p.expression = "a=b"; })},
      {"no equals sign or leading one", {"expression", "=x", "ip=1"}, with([](auto& p) {
         p.ip = "1";
       })},
      {"later element wins", {"ip=1", "ip=2"}, with([](auto& p) { p.ip = "2"; })},
      {"unknown names ignored", {"colour=red", "mac=aa"}, with([](auto& p) { p.mac = "aa"; })},
      {"flag only for true", {"hideDefaultDeny=TRUE"}, {}},
      {"flag true", {"hideDefaultDeny=true"}, with([](auto& p) { p.hideDefaultDeny = true; })},
      {"empty value", {"name="}, {}},
      {"every enumeration",
       {"directionField=TO", "trafficDirection=OUT", "ipVersion=IPV6"},
       with([](auto& p) {
         p.directionField = "TO";
         p.trafficDirection = "OUT";
         p.ipVersion = "IPV6";
       })},
      {"enumeration exact", {"directionField=to", "trafficDirection= OUT"}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loadFrom(c.stored), c.expected) << c.what;
}

TEST(LogFilterPrefs, CutCountsCharactersNotBytes) {
  std::string text;
  for (int i = 0; i < 600; ++i)
    text += "å";
  auto loaded = loadFrom({"name=" + text});
  std::string expected;
  for (int i = 0; i < 512; ++i)
    expected += "å";
  EXPECT_EQ(loaded.name, expected);
}

TEST(LogFilterPrefs, FromMapRejectsWrongTypes) {
  LogFilterPrefs::Map map{{"expression", true},
                          {"window", std::string("1h")},
                          {"action", false},
                          {"hideDefaultDeny", std::string("true")}};
  LogFilterPrefs expected;
  expected.window = "1h";
  EXPECT_EQ(LogFilterPrefs::fromMap(map), expected);
  EXPECT_EQ(LogFilterPrefs::fromMap(custom().toMap()), custom());
}

// A store that throws on every call, as an unavailable backend might.
class BrokenPreferences final : public Preferences {
 public:
  std::optional<std::string> getString(const std::string&) const override { fail(); }
  std::optional<bool> getBool(const std::string&) const override { fail(); }
  std::optional<std::vector<std::string>> getStringList(const std::string&) const override {
    fail();
  }
  bool setString(const std::string&, const std::string&) override { fail(); }
  bool setBool(const std::string&, bool) override { fail(); }
  bool setStringList(const std::string&, const std::vector<std::string>&) override { fail(); }
  bool remove(const std::string&) override { fail(); }

 private:
  [[noreturn]] static void fail() { throw std::runtime_error("store unavailable"); }
};

TEST(LogFilterPrefs, StoreFailuresFallBackOrAreIgnored) {
  BrokenPreferences broken;
  EXPECT_EQ(LogFilterPrefs::load(broken), LogFilterPrefs::defaults());
  EXPECT_NO_THROW(custom().save(broken));

  MemoryPreferences wrongType;
  wrongType.values[kKey] = std::string("window=1h");
  EXPECT_EQ(LogFilterPrefs::load(wrongType), LogFilterPrefs::defaults());

  MemoryPreferences readOnly;
  readOnly.failWrites = true;
  custom().save(readOnly);
  EXPECT_FALSE(readOnly.values.contains(kKey));
}

}  // namespace
}  // namespace velmora
