#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrel {

class IniIndex;

inline constexpr std::string_view kBuiltinLanguageName = "简体中文";
inline constexpr std::string_view kEnglishLanguageName = "English";

// The two languages built into the program; each is written out as its own file when it is
// recorded and no file declares it.
enum class BuiltinLanguage { Chinese, English };

// The listed keys of the built-in Chinese file, UTF-8 with LF line ends.
std::string_view BuiltinLanguageListedText();
// The same keys in English, in the same order (builtin_language_en.cpp).
std::string_view BuiltinEnglishListedText();

// Texts the program added after the listed keys. An older or third-party language file lacks
// them; a missing key falls back to the built-in text (see LangText).
struct OwnText {
  std::string_view key;
  std::string_view text;
};
std::span<const OwnText> ProgramOwnTexts();  // Chinese
std::span<const OwnText> EnglishOwnTexts();  // the same keys in the same order

std::span<const OwnText> ProgramOwnTexts(BuiltinLanguage language);
std::string_view BuiltinListedText(BuiltinLanguage language);
std::string_view BuiltinLanguageDisplayName(BuiltinLanguage language);
std::string_view BuiltinLanguageFileName(BuiltinLanguage language);  // "cn.ini", "en.ini"

// The whole built-in file as written to disk: UTF-16LE with BOM, CR LF line ends.
std::string BuiltinLanguageFileBytes(BuiltinLanguage language = BuiltinLanguage::Chinese);

// The built-in file of a language, parsed once and shared by every thread.
const IniIndex& BuiltinLanguageIndex(BuiltinLanguage language);

}  // namespace tavrel
