#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view kBuiltinLanguageName = "简体中文";

// The listed keys of the built-in Chinese file, UTF-8 with LF line ends.
std::string_view BuiltinLanguageListedText();

// Texts the program added after the listed keys. An older or translated language file may lack
// them, so for these keys alone a missing entry falls back to the built-in text.
struct OwnText {
  std::string_view key;
  std::string_view text;
};
std::span<const OwnText> ProgramOwnTexts();

// The whole built-in file as written to disk: UTF-16LE with BOM, CR LF line ends.
std::string BuiltinLanguageFileBytes();

}  // namespace tavrel
