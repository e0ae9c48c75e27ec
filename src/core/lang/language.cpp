#include "lang/language.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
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

struct LanguageInUse {
  fs::path path;                                       // empty: the built-in table below, from memory
  BuiltinLanguage builtin = BuiltinLanguage::Chinese;  // the table missing keys come from
};

// Lookups on worker threads copy the pointer under the lock, so a switch never shows them a
// half-written state.
std::mutex languageMutex;
std::shared_ptr<const LanguageInUse> languageInUse = std::make_shared<const LanguageInUse>();

std::shared_ptr<const LanguageInUse> Current() {
  const std::lock_guard lock(languageMutex);
  return languageInUse;
}

void SetCurrent(LanguageInUse state) {
  auto next = std::make_shared<const LanguageInUse>(std::move(state));
  const std::lock_guard lock(languageMutex);
  languageInUse = std::move(next);
}

std::optional<BuiltinLanguage> BuiltinNamed(std::string_view displayName) {
  for (BuiltinLanguage language : {BuiltinLanguage::Chinese, BuiltinLanguage::English}) {
    if (BuiltinLanguageDisplayName(language) == displayName) return language;
  }
  return std::nullopt;
}

// The built-in language a file's missing keys come from: the one its locale or display name
// declares; English for every other language, since more readers know it than Chinese.
std::optional<BuiltinLanguage> DeclaredBuiltin(const IniIndex& file) {
  if (const std::string* locale = file.Find("Setting", "Locale")) {
    if (locale->rfind("zh", 0) == 0) return BuiltinLanguage::Chinese;
    if (locale->rfind("en", 0) == 0) return BuiltinLanguage::English;
    if (!locale->empty()) return BuiltinLanguage::English;
  }
  if (const std::string* name = file.Find("Setting", "Language"); name != nullptr && !name->empty()) {
    return BuiltinNamed(*name).value_or(BuiltinLanguage::English);
  }
  return std::nullopt;
}

struct Tables {
  std::shared_ptr<const IniIndex> file;  // null while a built-in table is used from memory
  const IniIndex* fallback;
};

Tables TablesInUse() {
  const std::shared_ptr<const LanguageInUse> state = Current();
  if (state->path.empty()) return {nullptr, &BuiltinLanguageIndex(state->builtin)};
  std::shared_ptr<const IniIndex> file = CachedProfile(state->path);
  // A file deleted or emptied while in use keeps the language it was chosen with.
  const BuiltinLanguage fallback = DeclaredBuiltin(*file).value_or(state->builtin);
  return {std::move(file), &BuiltinLanguageIndex(fallback)};
}

const std::string* FindText(const Tables& tables, std::string_view key) {
  if (tables.file) {
    if (const std::string* found = tables.file->Find("String", key)) return found;
  }
  return tables.fallback->Find("String", key);
}

std::optional<fs::path> FileDeclaring(std::string_view name) {
  for (const LanguageChoice& choice : ListLanguages()) {
    if (choice.displayName == name) return choice.path;
  }
  return std::nullopt;
}

bool HasIniExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".ini";
}

std::vector<fs::path> LanguageFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && HasIniExtension(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().generic_u8string() < b.filename().generic_u8string();
  });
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
  std::optional<fs::path> chosen = FileDeclaring(name);
  BuiltinLanguage builtin = BuiltinLanguage::Chinese;
  if (chosen) {
    builtin = DeclaredBuiltin(*CachedProfile(*chosen)).value_or(BuiltinLanguage::English);
  } else {
    builtin = BuiltinNamed(name).value_or(BuiltinLanguage::Chinese);
    // Into the user's folder only: a shared folder belongs to the package and may be read-only.
    // Without a home the built-in table serves from memory.
    chosen = fs::path();
    if (const fs::path folder = UserLanguageFolder(); !folder.empty()) {
      CreateUserLanguageFolder();
      chosen = folder / BuiltinLanguageFileName(builtin);
      ReplaceFileContents(*chosen, BuiltinLanguageFileBytes(builtin));
    }
    name = std::string(BuiltinLanguageDisplayName(builtin));
  }
  SetCurrent({*chosen, builtin});
  ProfileWriteString(SettingsPath(), "Setting", "Language", name);
  return name;
}

bool UseLanguageForRun(std::string_view displayName) {
  if (displayName.empty()) return false;
  if (const std::optional<fs::path> file = FileDeclaring(displayName)) {
    SetCurrent({*file, DeclaredBuiltin(*CachedProfile(*file)).value_or(BuiltinLanguage::English)});
    return true;
  }
  if (const std::optional<BuiltinLanguage> builtin = BuiltinNamed(displayName)) {
    SetCurrent({{}, *builtin});
    return true;
  }
  return false;
}

fs::path LanguagePath() { return Current()->path; }

std::string LanguageLocale() {
  const Tables tables = TablesInUse();
  if (tables.file) {
    if (const std::string* locale = tables.file->Find("Setting", "Locale")) return Utf8Prefix(*locale, kMaxTextChars);
    // A file without a locale of its own that carries a built-in name speaks that language.
    if (const std::string* name = tables.file->Find("Setting", "Language"); name == nullptr || !BuiltinNamed(*name)) {
      return {};
    }
  }
  const std::string* locale = tables.fallback->Find("Setting", "Locale");
  return locale != nullptr ? *locale : std::string();
}

std::string LangDialogText(std::string_view key) {
  // The tables are held while the text is read: a switch or an edit of the file may drop the
  // cache's copy meanwhile.
  const Tables tables = TablesInUse();
  const std::string* found = FindText(tables, key);
  return found != nullptr ? Utf8Prefix(*found, kMaxTextChars) : std::string();
}

std::string LangText(std::string_view key) {
  const Tables tables = TablesInUse();
  const std::string* found = FindText(tables, key);
  const std::string text = Utf8Prefix(found != nullptr ? std::string_view(*found) : kNotFound, kMaxTextChars);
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
