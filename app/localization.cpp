#include "app/localization.h"

#include <algorithm>

namespace velmora {

namespace {
#include "i18n/translations.inc"

constexpr TranslationTable kBuiltIn{kTranslationRows};

constexpr bool sortedByKey(std::span<const TranslationRow> rows) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!(rows[i - 1].key < rows[i].key)) return false;
  }
  return true;
}
static_assert(sortedByKey(kTranslationRows), "the generated table must be sorted by key");

}  // namespace

AppLanguage currentLanguage = AppLanguage::sv;

std::string_view languageName(AppLanguage language) {
  return language == AppLanguage::en ? "en" : "sv";
}

std::optional<AppLanguage> languageFromName(std::string_view name) {
  for (AppLanguage language : kAppLanguages) {
    if (languageName(language) == name) return language;
  }
  return std::nullopt;
}

const TranslationTable& TranslationTable::builtIn() {
  return kBuiltIn;
}

std::optional<std::string_view> TranslationTable::find(AppLanguage language,
                                                       std::string_view key) const {
  auto it =
      std::lower_bound(rows_.begin(), rows_.end(), key,
                       [](const TranslationRow& row, std::string_view k) { return row.key < k; });
  if (it == rows_.end() || it->key != key) return std::nullopt;
  const char* text = it->texts[static_cast<std::size_t>(language)];
  if (text == nullptr) return std::nullopt;
  return std::string_view(text);
}

std::string_view TranslationTable::translate(AppLanguage language, std::string_view key) const {
  if (auto text = find(language, key)) return *text;
  if (language != AppLanguage::en) {
    if (auto text = find(AppLanguage::en, key)) return *text;
  }
  return key;
}

std::string_view tr(std::string_view key) {
  return kBuiltIn.translate(currentLanguage, key);
}

std::string fillPlaceholders(std::string_view text, std::span<const Placeholder> values) {
  std::string result(text);
  std::string pattern;
  for (const auto& [name, value] : values) {
    pattern.assign("{").append(name).append("}");
    std::size_t at = 0;
    while ((at = result.find(pattern, at)) != std::string::npos) {
      result.replace(at, pattern.size(), value);
      at += value.size();
    }
  }
  return result;
}

std::string trp(std::string_view key, std::initializer_list<Placeholder> values) {
  return fillPlaceholders(tr(key), std::span<const Placeholder>(values.begin(), values.size()));
}

std::string trp(std::string_view key, std::span<const Placeholder> values) {
  return fillPlaceholders(tr(key), values);
}

}  // namespace velmora
