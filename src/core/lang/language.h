#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Chooses the first language file (in ListLanguages order) whose Setting/Language equals
// `displayName` (the recorded name when it is empty), writing the built-in Chinese file into the
// user's language folder when none matches, and records the name in the settings file. Returns
// the display name now in use.
std::string SelectLanguage(std::string_view displayName);

std::filesystem::path LanguagePath();

// The text of an IDS_ key, with backslash-n turned into a line break; "Not found" when missing.
// Every lookup checks the file on disk, so an edited text shows at once; an unchanged file is not
// read again (see CachedProfile). Safe from any thread.
std::string LangText(std::string_view key);

// A dialog text ("IDD%d_%d", "IDD%d_Title") exactly as the file holds it; empty when missing.
std::string LangDialogText(std::string_view key);

struct LanguageChoice {
  std::string displayName;
  std::filesystem::path path;
};
// The files that declare a display name, folder by folder (the user's before the shared one when
// installed) and in file-name order within a folder; a name already listed is not listed again.
std::vector<LanguageChoice> ListLanguages();

}  // namespace tavrel
