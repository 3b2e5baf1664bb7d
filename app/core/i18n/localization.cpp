#include "app/core/i18n/localization.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace velmora {

namespace {
#include "i18n/translations.inc"

// The hash index of the built-in table, computed by the compiler: a power of two at
// least twice the number of rows, linear probing.
constexpr std::size_t kSlotCount = 4096;
static_assert(std::size(kTranslationRows) * 2 <= kSlotCount);
static_assert(std::size(kTranslationRows) < TranslationTable::kEmptySlot);

constexpr std::array<std::uint16_t, kSlotCount> buildSlots() {
  std::array<std::uint16_t, kSlotCount> slots{};
  for (auto& slot : slots)
    slot = TranslationTable::kEmptySlot;
  for (std::size_t row = 0; row < std::size(kTranslationRows); ++row) {
    std::size_t at = translationKeyHash(kTranslationRows[row].key) & (kSlotCount - 1);
    while (slots[at] != TranslationTable::kEmptySlot)
      at = (at + 1) & (kSlotCount - 1);
    slots[at] = static_cast<std::uint16_t>(row);
  }
  return slots;
}
constexpr std::array<std::uint16_t, kSlotCount> kSlots = buildSlots();

constexpr TranslationTable kBuiltIn{kTranslationRows, kSlots};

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

const TranslationRow* TranslationTable::lookup(std::string_view key) const {
  if (!slots_.empty()) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = translationKeyHash(key) & mask;; at = (at + 1) & mask) {
      const std::uint16_t row = slots_[at];
      if (row == kEmptySlot) return nullptr;
      if (rows_[row].key == key) return &rows_[row];
    }
  }
  auto it =
      std::lower_bound(rows_.begin(), rows_.end(), key,
                       [](const TranslationRow& row, std::string_view k) { return row.key < k; });
  return it == rows_.end() || it->key != key ? nullptr : &*it;
}

std::optional<std::string_view> TranslationTable::find(AppLanguage language,
                                                       std::string_view key) const {
  const TranslationRow* row = lookup(key);
  if (row == nullptr) return std::nullopt;
  const char* text = row->texts[static_cast<std::size_t>(language)];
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
  for (const auto& [name, value] : values) {
    // Every "{" + name + "}", left to right; the inserted value is not searched again.
    std::size_t at = 0;
    while ((at = result.find('{', at)) != std::string::npos) {
      const std::size_t close = at + 1 + name.size();
      if (close < result.size() && result[close] == '}' &&
          std::string_view(result).substr(at + 1, name.size()) == name) {
        result.replace(at, name.size() + 2, value);
        at += value.size();
      } else {
        ++at;
      }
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
