#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "lang/builtin_language.h"

namespace tavrel {
namespace {

struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

// Every key=value line of a built-in file as written to disk, in file order, duplicates kept.
std::vector<Entry> Entries(BuiltinLanguage language) {
  const std::string bytes = BuiltinLanguageFileBytes(language);
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  const std::string text = Utf16ToUtf8(units);
  std::vector<Entry> entries;
  std::string section;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (!line.empty() && line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
      entries.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
    }
  }
  return entries;
}

std::string Placeholders(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] == '%') {
      out += value.substr(i, 2);
      ++i;
    }
  }
  return out;
}

int LineBreaks(std::string_view value) {
  int count = 0;
  for (std::size_t i = value.find("\\n"); i != std::string_view::npos; i = value.find("\\n", i + 2)) ++count;
  return count;
}

bool HasChinese(std::string_view utf8) {
  for (char16_t u : Utf8ToUtf16(utf8)) {
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

TEST(BuiltinTablesTest, EnglishFileMatchesTheChineseKeyByKey) {
  const std::vector<Entry> chinese = Entries(BuiltinLanguage::Chinese);
  const std::vector<Entry> english = Entries(BuiltinLanguage::English);
  ASSERT_EQ(english.size(), chinese.size());
  for (std::size_t i = 0; i < chinese.size(); ++i) {
    const Entry& cn = chinese[i];
    const Entry& en = english[i];
    ASSERT_EQ(en.section + "/" + en.key, cn.section + "/" + cn.key) << "line " << i;
    if (cn.section != "String") continue;
    EXPECT_EQ(Placeholders(en.value), Placeholders(cn.value)) << cn.key;
    // The lookup turns only backslash-n into a break; a backslash-r would show as it stands.
    EXPECT_EQ(LineBreaks(en.value), LineBreaks(cn.value)) << cn.key;
    EXPECT_EQ(en.value.find("\\r"), std::string::npos) << cn.key;
    EXPECT_FALSE(HasChinese(en.value)) << cn.key << "=" << en.value;
    EXPECT_EQ(en.value.empty(), cn.value.empty()) << cn.key;
  }
}

TEST(BuiltinTablesTest, EachFileNamesItsLanguageAndLocale) {
  const std::pair<BuiltinLanguage, std::pair<const char*, const char*>> rows[] = {
      {BuiltinLanguage::Chinese, {"简体中文", "zh_CN"}},
      {BuiltinLanguage::English, {"English", "en"}},
  };
  for (const auto& [language, expected] : rows) {
    const IniIndex& index = BuiltinLanguageIndex(language);
    EXPECT_EQ(index.GetString("Setting", "Language", "", 999), expected.first);
    EXPECT_EQ(index.GetString("Setting", "Locale", "", 999), expected.second);
    EXPECT_EQ(BuiltinLanguageDisplayName(language), expected.first);
    const std::string bytes = BuiltinLanguageFileBytes(language);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  }
}

TEST(BuiltinTablesTest, ProgramTextsHaveBothLanguagesInTheSameOrder) {
  const auto chinese = ProgramOwnTexts(BuiltinLanguage::Chinese);
  const auto english = ProgramOwnTexts(BuiltinLanguage::English);
  ASSERT_EQ(english.size(), chinese.size());
  for (std::size_t i = 0; i < chinese.size(); ++i) {
    EXPECT_EQ(english[i].key, chinese[i].key);
    EXPECT_EQ(Placeholders(english[i].text), Placeholders(chinese[i].text)) << chinese[i].key;
    EXPECT_FALSE(english[i].text.empty()) << chinese[i].key;
  }
}

}  // namespace
}  // namespace tavrel
