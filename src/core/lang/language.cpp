#include "lang/language.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/parsed_file.h"
#include "base/paths.h"
#include "lang/builtin_language.h"

namespace fs = std::filesystem;

namespace tavrel {
namespace {

constexpr std::size_t kMaxTextChars = 999;
constexpr std::string_view kNotFound = "Not found";

// Lookups on worker threads copy the pointer under the lock, so a switch never shows them a
// half-written path.
std::mutex languageMutex;
std::shared_ptr<const fs::path> languagePath = std::make_shared<const fs::path>();

std::shared_ptr<const fs::path> CurrentPath() {
  const std::lock_guard lock(languageMutex);
  return languagePath;
}

void SetCurrentPath(fs::path path) {
  auto next = std::make_shared<const fs::path>(std::move(path));
  const std::lock_guard lock(languageMutex);
  languagePath = std::move(next);
}

bool HasIniExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".ini";
}

std::vector<fs::path> LanguageFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && HasIniExtension(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().generic_u8string() < b.filename().generic_u8string(); });
  return files;
}

}  // namespace

std::vector<LanguageChoice> ListLanguages() {
  std::vector<LanguageChoice> choices;
  for (const fs::path& folder : LanguageFolders()) {
    for (const fs::path& file : LanguageFiles(folder)) {
      std::string name = ProfileReadString(file, "Setting", "Language", "", kMaxTextChars);
      if (name.empty()) continue;
      // The first file of a name is the one SelectLanguage takes, so a later one (a shipped file
      // the user has a copy of) could never be chosen.
      const bool listed = std::any_of(choices.begin(), choices.end(),
                                      [&](const LanguageChoice& choice) { return choice.displayName == name; });
      if (!listed) choices.push_back({std::move(name), file});
    }
  }
  return choices;
}

std::string SelectLanguage(std::string_view displayName) {
  std::string name(displayName);
  if (name.empty()) {
    name = ProfileReadString(SettingsPath(), "Setting", "Language", kBuiltinLanguageName, kMaxTextChars);
  }
  std::optional<fs::path> chosen;
  for (const LanguageChoice& choice : ListLanguages()) {
    if (choice.displayName == name) {
      chosen = choice.path;
      break;
    }
  }
  if (!chosen) {
    // Into the user's folder only: a shared folder belongs to the package and may be read-only.
    chosen = fs::path();
    if (const fs::path folder = UserLanguageFolder(); !folder.empty()) {
      CreateUserLanguageFolder();
      chosen = folder / "cn.ini";
      ReplaceFileContents(*chosen, BuiltinLanguageFileBytes());
    }
    name = std::string(kBuiltinLanguageName);
  }
  SetCurrentPath(*chosen);
  ProfileWriteString(SettingsPath(), "Setting", "Language", name);
  return name;
}

fs::path LanguagePath() { return *CurrentPath(); }

std::string LangDialogText(std::string_view key) {
  return CachedProfile(*CurrentPath())->GetString("String", key, "", kMaxTextChars);
}

std::string LangText(std::string_view key) {
  const std::shared_ptr<const IniIndex> file = CachedProfile(*CurrentPath());
  std::string_view value;
  if (const std::string* found = file->Find("String", key)) {
    value = *found;
  } else {
    const auto own = ProgramOwnTexts();
    const auto it = std::find_if(own.begin(), own.end(), [&](const OwnText& t) { return t.key == key; });
    value = it != own.end() ? it->text : kNotFound;
  }
  const std::string text = Utf8Prefix(value, kMaxTextChars);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace tavrel
