#pragma once
// Translations: every text a view shows is looked up by a dotted key ("login.submit")
// in the current language, falling back to English and then to the key itself, so a
// missing translation never hides a control. Texts may carry {name} placeholders that
// trp() fills in.
//
// The table is built from app/core/i18n/<language>.json at build time and lives in static
// storage; nothing is read at run time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The display languages, in this order. Swedish is the default.
enum class AppLanguage { sv, en };
inline constexpr std::array<AppLanguage, 2> kAppLanguages{AppLanguage::sv, AppLanguage::en};

// The name kept in the preferences store ("sv", "en").
std::string_view languageName(AppLanguage language);
// The language with exactly this name; none for anything else.
std::optional<AppLanguage> languageFromName(std::string_view name);

// The process-wide display language, Swedish at start. Written only by the session
// state (when it reads the saved language and in setLanguage), on the UI thread.
extern AppLanguage currentLanguage;

// One key with its text per language (indexed by AppLanguage); null where a language
// has no text for the key.
struct TranslationRow {
  std::string_view key;
  std::array<const char*, kAppLanguages.size()> texts;
};

// A read-only view of a translation table whose rows are sorted by key, optionally
// with a hash index (see translationSlotOf) that makes a look-up one hash and, as a
// rule, one comparison; without it keys are found by binary search.
class TranslationTable {
 public:
  static constexpr std::uint16_t kEmptySlot = 0xffff;

  constexpr explicit TranslationTable(std::span<const TranslationRow> sortedRows,
                                      std::span<const std::uint16_t> slots = {})
      : rows_(sortedRows), slots_(slots) {}

  // The table compiled from app/core/i18n/*.json.
  static const TranslationTable& builtIn();

  std::span<const TranslationRow> rows() const { return rows_; }
  // The text of `key` in `language`; none when that language lacks it.
  std::optional<std::string_view> find(AppLanguage language, std::string_view key) const;
  // The text in `language`, else the English text, else `key` itself.
  std::string_view translate(AppLanguage language, std::string_view key) const;

 private:
  const TranslationRow* lookup(std::string_view key) const;
  std::span<const TranslationRow> rows_;
  std::span<const std::uint16_t> slots_;  // row index per slot, open addressing
};

// FNV-1a, the hash of the index.
constexpr std::uint64_t translationKeyHash(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The text of `key` in the current language (English, then the key, when missing).
// A found text lives in static storage for the whole process and is NUL-terminated
// (tr(k).data() may be handed to C APIs); nothing is allocated. For an unknown key
// the result is `key` itself, so it lives only as long as the caller's key.
std::string_view tr(std::string_view key);

// A placeholder name (without braces) and the text that replaces it.
using Placeholder = std::pair<std::string_view, std::string_view>;

// tr(key) with every "{name}" replaced by its value, one placeholder after the other
// in the given order (plain text replacement: a value that itself contains a later
// "{name}" is replaced too). Placeholders without a value stay as written; values
// whose placeholder does not occur are ignored.
std::string trp(std::string_view key, std::initializer_list<Placeholder> values);
std::string trp(std::string_view key, std::span<const Placeholder> values);

// The replacement step of trp() on any text.
std::string fillPlaceholders(std::string_view text, std::span<const Placeholder> values);

}  // namespace velmora
