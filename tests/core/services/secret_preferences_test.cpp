// The remembered session key goes to the secret service where one is reachable, and to the
// plain preferences only where none is; what an earlier version left in the clear moves.
#include <gtest/gtest.h>

#include "app/core/services/secret_store.h"

namespace velmora {
namespace {

constexpr const char* kSecret = "firewall_token";

struct Stores {
  MemoryPreferences plain;
  MemorySecretStore secrets;
  SecretPreferences preferences{plain, &secrets, {kSecret}};
};

TEST(SecretPreferences, WritesGoWhereTheSecretServiceAllows) {
  struct Case {
    const char* name;
    bool reachable;
    bool secretWritesFail;
    bool inSecrets;  // where the value ends up
    bool inPlain;
  };
  const Case cases[] = {
      {"a reachable service keeps it", true, false, true, false},
      {"no service: the plain store keeps it", false, false, false, true},
      {"a service that refuses: the plain store keeps it", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stores s;
    s.secrets.reachable = c.reachable;
    s.secrets.failWrites = c.secretWritesFail;
    ASSERT_TRUE(s.preferences.setString(kSecret, "key-1"));
    EXPECT_EQ(s.secrets.values.count(kSecret) == 1, c.inSecrets);
    EXPECT_EQ(s.plain.getString(kSecret).has_value(), c.inPlain);
    EXPECT_EQ(s.preferences.getString(kSecret), "key-1");
  }
}

TEST(SecretPreferences, AStoredSecretLeavesNoOlderCopyInTheClear) {
  Stores s;
  s.plain.values[kSecret] = std::string("old-key");
  ASSERT_TRUE(s.preferences.setString(kSecret, "new-key"));
  EXPECT_FALSE(s.plain.getString(kSecret));
  EXPECT_EQ(s.preferences.getString(kSecret), "new-key");
}

TEST(SecretPreferences, AKeyLeftInTheClearMovesAtItsFirstRead) {
  Stores s;
  s.plain.values[kSecret] = std::string("written-without-a-service");
  EXPECT_EQ(s.preferences.getString(kSecret), "written-without-a-service");
  EXPECT_EQ(s.secrets.values[kSecret], "written-without-a-service");
  EXPECT_FALSE(s.plain.getString(kSecret));

  // When the service will not take it, it stays where it is rather than being lost.
  Stores refused;
  refused.secrets.failWrites = true;
  refused.plain.values[kSecret] = std::string("kept");
  EXPECT_EQ(refused.preferences.getString(kSecret), "kept");
  EXPECT_EQ(refused.plain.getString(kSecret), "kept");
}

TEST(SecretPreferences, RemovingForgetsBothCopies) {
  Stores s;
  s.secrets.values[kSecret] = "in-the-service";
  s.plain.values[kSecret] = std::string("in-the-clear");
  EXPECT_TRUE(s.preferences.remove(kSecret));
  EXPECT_TRUE(s.secrets.values.empty());
  EXPECT_FALSE(s.plain.getString(kSecret));
  EXPECT_FALSE(s.preferences.getString(kSecret));

  Stores failing;
  failing.secrets.values[kSecret] = "in-the-service";
  failing.secrets.failWrites = true;
  EXPECT_FALSE(failing.preferences.remove(kSecret)) << "a secret that could not be cleared";
}

TEST(SecretPreferences, OtherKeysAndTypesStayInThePlainStore) {
  Stores s;
  ASSERT_TRUE(s.preferences.setString("firewall_url", "https://192.0.2.1:8443"));
  ASSERT_TRUE(s.preferences.setBool("firewall_remember", true));
  ASSERT_TRUE(s.preferences.setStringList("recent", {"a", "b"}));
  EXPECT_TRUE(s.secrets.values.empty());
  EXPECT_EQ(s.plain.getString("firewall_url"), "https://192.0.2.1:8443");
  EXPECT_EQ(s.preferences.getBool("firewall_remember"), true);
  EXPECT_EQ(s.preferences.getStringList("recent"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(s.preferences.remove("firewall_url"));
  EXPECT_FALSE(s.plain.getString("firewall_url"));
}

TEST(SecretPreferences, WithoutASecretStoreEverythingIsPlain) {
  MemoryPreferences plain;
  SecretPreferences preferences(plain, nullptr, {kSecret});
  ASSERT_TRUE(preferences.setString(kSecret, "key"));
  EXPECT_EQ(plain.getString(kSecret), "key");
  EXPECT_TRUE(preferences.remove(kSecret));
  EXPECT_FALSE(plain.getString(kSecret));
}

}  // namespace
}  // namespace velmora
