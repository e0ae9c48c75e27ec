#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Chooses the first language file (in ListLanguages order) whose Setting/Language equals
// `displayName` (the recorded name when it is empty) and records the name in the settings file.
// When no file matches, the built-in English file is written as en.ini for the name "English",
// and the built-in Chinese file as cn.ini for any other name, into the user's language folder
// only. Returns the display name now in use.
std::string SelectLanguage(std::string_view displayName);

// Uses a language for this run only, recording nothing and writing no file: the file that
// declares `displayName`, or else a built-in language of that name straight from its table.
// False, changing nothing, when neither exists.
bool UseLanguageForRun(std::string_view displayName);

// The file in use; empty while a built-in table is used from memory.
std::filesystem::path LanguagePath();

// Setting/Locale of the language in use ("zh_CN", "en", ...); empty when it names none.
std::string LanguageLocale();

// The text of an IDS_ key, with backslash-n turned into a line break. Every lookup checks the
// file on disk, so an edited text shows at once; an unchanged file is not read again (see
// CachedProfile). A key the file lacks (an older or third-party file) comes from the built-in
// table of the file's own language when that is Chinese or English, else from the English one;
// "Not found" when no table has it. Safe from any thread.
std::string LangText(std::string_view key);

// A dialog text ("IDD%d_%d", "IDD%d_Title") exactly as the file holds it, falling back as
// LangText does when the key is missing; empty when no table has it.
std::string LangDialogText(std::string_view key);

struct LanguageChoice {
  std::string displayName;
  std::filesystem::path path;
};
// The files that declare a display name, folder by folder (the user's before the shared one when
// installed) and in file-name order within a folder; a name already listed is not listed again.
std::vector<LanguageChoice> ListLanguages();

}  // namespace tavrel
