// The translation table and the lookup: completeness of both languages, fallback,
// placeholders.
#include "app/core/i18n/localization.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace velmora {
namespace {

std::multiset<std::string> placeholdersOf(std::string_view text) {
  std::multiset<std::string> names;
  for (std::size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        })) {
      names.emplace(name);
    }
  }
  return names;
}

// Sets the current language for one test and restores Swedish afterwards.
class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { currentLanguage = AppLanguage::sv; }
};

TEST(TranslationTable, BothLanguagesHoldTheSame1198Keys) {
  const auto rows = TranslationTable::builtIn().rows();
  EXPECT_EQ(rows.size(), 1198u);
  for (const auto& row : rows) {
    for (AppLanguage language : kAppLanguages) {
      const char* text = row.texts[static_cast<std::size_t>(language)];
      EXPECT_NE(text, nullptr) << row.key << " has no " << languageName(language) << " text";
      if (text != nullptr) {
        EXPECT_STRNE(text, "") << row.key;
      }
    }
  }
}

TEST(TranslationTable, NamespacesHoldTheirNumberOfKeys) {
  const std::map<std::string, std::size_t> expected{
      {"provider", 15},  {"login", 9},     {"nav", 18},         {"hud", 56},     {"main", 42},
      {"settings", 137}, {"services", 19}, {"dns_devices", 17}, {"sni", 32},     {"routes", 25},
      {"dashboard", 18}, {"dns", 38},      {"dhcp", 44},        {"objects", 69}, {"conn", 64},
      {"vpn", 53},       {"pol", 129},     {"theme", 6},        {"sec", 59},     {"tools", 46},
      {"iface", 82},     {"tls", 14},      {"traftype", 34},    {"devdash", 25}, {"idsrules", 13},
      {"nethealth", 59}, {"views", 11},       {"trace", 36},       {"lint", 20},    {"lockout", 8},
  };
  std::map<std::string, std::size_t> counted;
  for (const auto& row : TranslationTable::builtIn().rows()) {
    const auto dot = row.key.find('.');
    ASSERT_NE(dot, std::string_view::npos) << row.key;
    ++counted[std::string(row.key.substr(0, dot))];
  }
  EXPECT_EQ(counted, expected);
}

TEST(TranslationTable, EachKeyCarriesTheSamePlaceholdersAndLineBreaksInBothLanguages) {
  std::size_t withPlaceholders = 0;
  std::set<std::string> names;
  for (const auto& row : TranslationTable::builtIn().rows()) {
    const std::string_view sv = row.texts[0] ? row.texts[0] : "";
    const std::string_view en = row.texts[1] ? row.texts[1] : "";
    const auto svNames = placeholdersOf(sv);
    const auto enNames = placeholdersOf(en);
    EXPECT_EQ(std::set<std::string>(svNames.begin(), svNames.end()),
              std::set<std::string>(enNames.begin(), enNames.end()))
        << row.key;
    EXPECT_EQ(std::count(sv.begin(), sv.end(), '\n'), std::count(en.begin(), en.end(), '\n'))
        << row.key;
    if (!enNames.empty()) ++withPlaceholders;
    names.insert(enNames.begin(), enNames.end());
  }
  EXPECT_EQ(withPlaceholders, 164u);
  EXPECT_EQ(names.size(), 79u);
}

TEST(TranslationTable, KeysAreDottedSortedAndFoundThroughTheIndex) {
  const TranslationTable& table = TranslationTable::builtIn();
  const TranslationTable unindexed(table.rows());
  const auto rows = table.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(rows[i].key.find('.'), std::string_view::npos) << rows[i].key;
    EXPECT_EQ(table.find(AppLanguage::en, rows[i].key), std::string_view(rows[i].texts[1]));
    EXPECT_EQ(unindexed.find(AppLanguage::sv, rows[i].key), std::string_view(rows[i].texts[0]));
    if (i > 0) {
      EXPECT_LT(rows[i - 1].key, rows[i].key);
    }
  }
}

TEST(TranslationTable, FallsBackToEnglishThenToTheKey) {
  static constexpr TranslationRow kRows[] = {
      {"a.both", {"Båda", "Both"}},
      {"a.english_only", {nullptr, "English only"}},
      {"a.swedish_only", {"Bara svenska", nullptr}},
  };
  const TranslationTable table(kRows);
  EXPECT_EQ(table.translate(AppLanguage::sv, "a.both"), "Båda");
  EXPECT_EQ(table.translate(AppLanguage::en, "a.both"), "Both");
  EXPECT_EQ(table.translate(AppLanguage::sv, "a.english_only"), "English only");
  EXPECT_EQ(table.translate(AppLanguage::en, "a.swedish_only"), "a.swedish_only");
  EXPECT_EQ(table.translate(AppLanguage::sv, "a.missing"), "a.missing");
  EXPECT_EQ(table.translate(AppLanguage::sv, ""), "");
  EXPECT_EQ(table.find(AppLanguage::sv, "a.english_only"), std::nullopt);
}

TEST_F(LanguageTest, TrFollowsTheCurrentLanguage) {
  EXPECT_EQ(tr("provider.status.logged_in"), "Inloggad");
  currentLanguage = AppLanguage::en;
  EXPECT_EQ(tr("provider.status.logged_in"), "Logged in");
  EXPECT_EQ(tr("no.such.key"), "no.such.key");
}

TEST_F(LanguageTest, TrHandsOutNulTerminatedStaticText) {
  const std::string_view text = tr("login.submit");
  EXPECT_EQ(text, "Logga in");
  EXPECT_EQ(text.data()[text.size()], '\0');
  EXPECT_EQ(tr(std::string("login.submit")).data(), text.data());
}

TEST_F(LanguageTest, TrpFillsPlaceholders) {
  currentLanguage = AppLanguage::en;
  EXPECT_EQ(trp("provider.error.login_failed", {{"url", "https://10.0.0.1:8443"}}),
            "Login failed against https://10.0.0.1:8443");
  EXPECT_EQ(trp("hud.online_nodes", {{"online", "3"}, {"total", "7"}}), "ONLINE NODES: 3/7");
  // A placeholder without a value stays; a value without a placeholder is ignored.
  EXPECT_EQ(trp("hud.online_nodes", {{"online", "3"}, {"colour", "red"}}),
            "ONLINE NODES: 3/{total}");
  // Every occurrence is replaced.
  EXPECT_EQ(fillPlaceholders("{a}-{a}", std::vector<Placeholder>{{"a", "x"}}), "x-x");
}

TEST(Placeholders, AreFilledInTheOrderGiven) {
  // An earlier value holding a later placeholder gets that one filled too...
  EXPECT_EQ(fillPlaceholders("{a} and {b}", std::vector<Placeholder>{{"a", "<{b}>"}, {"b", "B"}}),
            "<B> and B");
  // ...but not the other way round, and a value is never re-read for its own name.
  EXPECT_EQ(fillPlaceholders("{a} and {b}", std::vector<Placeholder>{{"b", "B"}, {"a", "<{b}>"}}),
            "<{b}> and B");
  EXPECT_EQ(fillPlaceholders("{a}", std::vector<Placeholder>{{"a", "{a}{a}"}}), "{a}{a}");
}

TEST(Languages, NamesAreExact) {
  EXPECT_EQ(languageName(AppLanguage::sv), "sv");
  EXPECT_EQ(languageName(AppLanguage::en), "en");
  EXPECT_EQ(languageFromName("en"), AppLanguage::en);
  EXPECT_EQ(languageFromName("sv"), AppLanguage::sv);
  EXPECT_EQ(languageFromName("EN"), std::nullopt);
  EXPECT_EQ(languageFromName(""), std::nullopt);
}

}  // namespace
}  // namespace velmora
