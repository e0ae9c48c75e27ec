#include "lang/language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/ini_file.h"
#include "lang/builtin_language.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class LanguageTest : public test::TempHome {
 protected:
  fs::path Lang(const char* name) const { return Home() / "Language" / name; }
  void WriteLanguage(const char* file, std::string_view text) { WriteBytes(Lang(file), test::Utf16LeFile(text)); }
  void RecordLanguage(std::string_view name) {
    fs::create_directories(Home() / "CfgFiles");
    ASSERT_TRUE(ProfileWriteString(SettingsPath(), "Setting", "Language", name));
  }
};

TEST_F(LanguageTest, FirstStartWritesBuiltinFileAndNoSettingsFolder) {
  EXPECT_EQ(SelectLanguage(""), "简体中文");
  EXPECT_EQ(LanguagePath(), Lang("cn.ini"));
  const std::string bytes = ReadBytes(Lang("cn.ini"));
  EXPECT_EQ(bytes, BuiltinLanguageFileBytes());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_FALSE(fs::exists(Home() / "CfgFiles"));
  EXPECT_EQ(LangText("IDS_SUCC"), "成功");
}

TEST_F(LanguageTest, BuiltinFileHoldsListedKeysInOrderThenOwnKeys) {
  const IniFile file = IniFile::FromBytes(BuiltinLanguageFileBytes());
  const std::string text = Utf16ToUtf8(Utf8ToUtf16(std::string(BuiltinLanguageListedText())));
  std::vector<std::string> keys;
  bool inString = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (line == "[String]") inString = true;
    const auto eq = line.find('=');
    if (inString && eq != std::string::npos && line[0] != ';') keys.push_back(line.substr(0, eq));
  }
  ASSERT_EQ(keys.size(), 268u);
  EXPECT_EQ(keys.front(), "IDS_PROGRAM");
  EXPECT_EQ(keys.back(), "IDS_QUICK_REMIND");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "IDS_CHANGE_PWD"), 2);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "IDS_RESET"), 2);
  EXPECT_EQ(file.GetString("Setting", "Language", "", 999), "简体中文");
  // The first of two duplicates serves every lookup.
  EXPECT_EQ(file.GetString("String", "IDS_CHANGE_PWD", "", 999), "修改密码");
  EXPECT_EQ(file.GetString("String", "IDS_RESET", "", 999), "复位设备");
  for (const OwnText& own : ProgramOwnTexts()) {
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string(own.key)), 0) << own.key;
    EXPECT_EQ(file.GetString("String", own.key, "", 999), own.text);
  }
}

TEST_F(LanguageTest, NoBuiltinTextCarriesAnAccessKeyMark) {
  // Menus add their access letters themselves; an '&' in a text would also reach the log lines,
  // which use some of the same keys as command names.
  const std::string bytes = BuiltinLanguageFileBytes();
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  const std::string text = Utf16ToUtf8(units);
  std::size_t values = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    const auto eq = line.find('=');
    if (eq == std::string::npos || line[0] == ';') continue;
    ++values;
    EXPECT_EQ(line.find('&', eq), std::string::npos) << line;
  }
  EXPECT_GT(values, 268u);
}

TEST_F(LanguageTest, LookupRules) {
  WriteLanguage("x.ini",
                "[Setting]\r\nLanguage=Test\r\n[String]\r\nIDS_A= 成功\r\nIDS_A=second\r\n"
                "IDS_NL=one\\ntwo\\r\\nthree\r\nIDD1_2=  dialog\\n  \r\n");
  SelectLanguage("Test");
  EXPECT_EQ(LangText("IDS_A"), "成功");
  EXPECT_EQ(LangText("ids_a"), "成功");
  EXPECT_EQ(LangText("IDS_NL"), "one\ntwo\\r\nthree");
  EXPECT_EQ(LangText("IDS_MISSING"), "Not found");
  EXPECT_EQ(LangDialogText("IDD1_2"), "dialog\\n");
  EXPECT_EQ(LangDialogText("IDD1_3"), "");
}

struct FallbackRow {
  const char* setting;  // the file's [Setting] lines
  BuiltinLanguage expected;
};

class LanguageFallbackTest : public LanguageTest, public ::testing::WithParamInterface<FallbackRow> {};

// A file that lacks keys (older, or a translation made before the keys existed) shows the
// built-in text of its own language when that is Chinese or English, and English otherwise.
TEST_P(LanguageFallbackTest, MissingKeysComeFromTheBuiltinTableOfTheFilesLanguage) {
  WriteLanguage("old.ini",
                std::string("[Setting]\r\n") + GetParam().setting + "[String]\r\nIDS_SUCC=ok\r\nIDD183_1093=\r\n");
  SelectLanguage("Old");
  ASSERT_EQ(LanguagePath(), Lang("old.ini"));
  const IniIndex& builtin = BuiltinLanguageIndex(GetParam().expected);
  EXPECT_EQ(LangText("IDS_SUCC"), "ok");
  EXPECT_EQ(LangText("IDS_FAILED"), builtin.GetString("String", "IDS_FAILED", "", 999));
  EXPECT_EQ(LangText("IDS_RESET_DEV_WARNING").find("\\n"), std::string::npos);
  const OwnText& own = ProgramOwnTexts(GetParam().expected).front();
  EXPECT_EQ(LangText(own.key), own.text);
  EXPECT_EQ(LangDialogText("IDD142_Title"), builtin.GetString("String", "IDD142_Title", "", 999));
  // A key present with an empty value keeps the template's text; no table knows a made-up key.
  EXPECT_EQ(LangDialogText("IDD183_1093"), "");
  EXPECT_EQ(LangDialogText("IDD999_1"), "");
  EXPECT_EQ(LangText("IDS_NOWHERE"), "Not found");
}

INSTANTIATE_TEST_SUITE_P(Files, LanguageFallbackTest,
                         ::testing::Values(FallbackRow{"Language=Old\r\n", BuiltinLanguage::English},
                                           FallbackRow{"Language=Old\r\nLocale=zh_TW\r\n", BuiltinLanguage::Chinese},
                                           FallbackRow{"Language=Old\r\nLocale=en_GB\r\n", BuiltinLanguage::English},
                                           FallbackRow{"Language=Old\r\nLocale=de\r\n", BuiltinLanguage::English}));

TEST_F(LanguageTest, OlderBuiltinNamedFilesFallBackToTheirOwnLanguage) {
  WriteLanguage("cn.ini", "[Setting]\r\nLanguage=简体中文\r\n[String]\r\nIDS_SUCC=成\r\n");
  WriteLanguage("en.ini", "[Setting]\r\nLanguage=English\r\n[String]\r\nIDS_SUCC=ok\r\n");
  SelectLanguage("简体中文");
  EXPECT_EQ(LangText("IDS_FAILED"), "失败");
  EXPECT_EQ(LanguageLocale(), "zh_CN");
  SelectLanguage("English");
  EXPECT_EQ(LangText("IDS_FAILED"), "failed");
  EXPECT_EQ(LanguageLocale(), "en");
  EXPECT_EQ(LangText("IDS_SUCC"), "ok");
}

TEST_F(LanguageTest, EditedTextShowsAtNextLookup) {
  SelectLanguage("");
  EXPECT_EQ(LangText("IDS_SUCC"), "成功");
  WriteLanguage("cn.ini", "[Setting]\r\nLanguage=简体中文\r\n[String]\r\nIDS_SUCC=done\r\n");
  EXPECT_EQ(LangText("IDS_SUCC"), "done");
  // A file removed while in use: its language's built-in texts stand in.
  fs::remove(Lang("cn.ini"));
  EXPECT_EQ(LangText("IDS_SUCC"), "成功");
}

TEST_F(LanguageTest, ChoosesByExactNameInFileNameOrder) {
  WriteLanguage("b.ini", "[Setting]\r\nLanguage=English\r\n[String]\r\nIDS_X=b\r\n");
  WriteLanguage("a.ini", "[Setting]\r\nLanguage=English\r\n[String]\r\nIDS_X=a\r\n");
  WriteLanguage("c.ini", "[Setting]\r\nLanguage=english\r\n[String]\r\nIDS_X=c\r\n");
  WriteLanguage("d.ini", "[String]\r\nIDS_X=d\r\n");
  RecordLanguage("English");
  EXPECT_EQ(SelectLanguage(""), "English");
  EXPECT_EQ(LangText("IDS_X"), "a");
  EXPECT_EQ(SelectLanguage("english"), "english");
  EXPECT_EQ(LangText("IDS_X"), "c");
  EXPECT_EQ(ProfileReadString(SettingsPath(), "Setting", "Language", "", 999), "english");
  // b.ini repeats a listed name and d.ini declares none.
  const auto choices = ListLanguages();
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].path.filename(), "a.ini");
  EXPECT_EQ(choices[1].path.filename(), "c.ini");
}

TEST_F(LanguageTest, UnmatchedNameRewritesBuiltinFile) {
  WriteLanguage("cn.ini", "[Setting]\r\nLanguage=简体中文\r\n[String]\r\nIDS_SUCC=edited\r\n");
  RecordLanguage("Deutsch");
  EXPECT_EQ(SelectLanguage(""), "简体中文");
  EXPECT_EQ(ReadBytes(Lang("cn.ini")), BuiltinLanguageFileBytes());
  EXPECT_EQ(ProfileReadString(SettingsPath(), "Setting", "Language", "", 999), "简体中文");
}

TEST_F(LanguageTest, RecordedEnglishWithoutFileWritesEnIni) {
  WriteLanguage("en.ini", "[Setting]\r\nLanguage=english\r\n[String]\r\nIDS_SUCC=edited\r\n");
  RecordLanguage("English");
  EXPECT_EQ(SelectLanguage(""), "English");
  EXPECT_EQ(LanguagePath(), Lang("en.ini"));
  EXPECT_EQ(ReadBytes(Lang("en.ini")), BuiltinLanguageFileBytes(BuiltinLanguage::English));
  EXPECT_FALSE(fs::exists(Lang("cn.ini")));
  EXPECT_EQ(ProfileReadString(SettingsPath(), "Setting", "Language", "", 999), "English");
  EXPECT_EQ(LangText("IDS_SUCC"), "succeeded");
  EXPECT_EQ(LangText("IDS_RESET_DEV_WARNING"),
            "Dangerous operation:\nA factory reset returns every parameter of the device to its factory setting.\n"
            "Do you really want to restore the factory settings?");
  EXPECT_EQ(LanguageLocale(), "en");
}

TEST_F(LanguageTest, LanguageForOneRunRecordsAndWritesNothing) {
  RecordLanguage("简体中文");
  const std::string settings = ReadBytes(SettingsPath());
  ASSERT_TRUE(UseLanguageForRun("English"));
  EXPECT_EQ(LanguagePath(), fs::path());
  EXPECT_EQ(LangText("IDS_TIME_OUT"), "Receive timed out");
  EXPECT_EQ(LangDialogText("IDD142_Title"), "Change unlock password");
  EXPECT_EQ(LanguageLocale(), "en");
  EXPECT_FALSE(fs::exists(Home() / "Language"));

  EXPECT_FALSE(UseLanguageForRun("Klingon"));
  EXPECT_FALSE(UseLanguageForRun(""));
  EXPECT_EQ(LangText("IDS_TIME_OUT"), "Receive timed out");  // unchanged by the refusals

  WriteLanguage("de.ini",
                "[Setting]\r\nLanguage=Deutsch\r\nLocale=de\r\n[String]\r\nIDS_TIME_OUT=Zeitüberschreitung\r\n");
  ASSERT_TRUE(UseLanguageForRun("Deutsch"));
  EXPECT_EQ(LanguagePath(), Lang("de.ini"));
  EXPECT_EQ(LangText("IDS_TIME_OUT"), "Zeitüberschreitung");
  EXPECT_EQ(LangText("IDS_SUCC"), "succeeded");
  EXPECT_EQ(LanguageLocale(), "de");
  ASSERT_TRUE(UseLanguageForRun("简体中文"));
  EXPECT_EQ(LangText("IDS_TIME_OUT"), "接收超时");
  EXPECT_EQ(ReadBytes(SettingsPath()), settings);
  EXPECT_EQ(std::distance(fs::directory_iterator(Home() / "Language"), fs::directory_iterator()), 1);
}

TEST_F(LanguageTest, ResetWarningKeepsBackslashR) {
  SelectLanguage("");
  const std::string text = LangText("IDS_RESET_DEV_WARNING");
  EXPECT_EQ(text, "危险操作：\\r\n恢复出厂将会把设备所有参数恢复至出厂状态\\r\n是否真的要恢复出厂？");
}

// A language file of 5 MB: 4 MB of comment lines before the texts, then a text of half a million
// characters. It is read like any other, the long text is cut at 999 characters, and neither
// choosing the file nor looking texts up in it writes to it.
TEST_F(LanguageTest, FiveMegabyteFileIsReadWhole) {
  std::string text;
  const std::string comment = ";" + std::string(98, 'c') + "\r\n";
  while (text.size() < 2'000'000) text += comment;
  text += "[Setting]\r\nLanguage=Big\r\n[String]\r\nIDS_LONG=" + std::string(500'000, 'x') + "\r\nIDS_LAST=end\r\n";
  WriteLanguage("big.ini", text);
  const std::string bytes = ReadBytes(Lang("big.ini"));
  ASSERT_GE(bytes.size(), 5'000'000u);

  EXPECT_EQ(SelectLanguage("Big"), "Big");
  EXPECT_EQ(LanguagePath(), Lang("big.ini"));
  EXPECT_EQ(LangText("IDS_LAST"), "end");
  EXPECT_EQ(LangText("IDS_LONG"), std::string(999, 'x'));
  EXPECT_EQ(LangText("IDS_SUCC"), "succeeded");  // from the built-in English table
  EXPECT_EQ(ReadBytes(Lang("big.ini")), bytes);
}

TEST_F(LanguageTest, LookupsDuringLanguageSwitchSeeOldOrNewFile) {
  WriteLanguage("a.ini", "[Setting]\r\nLanguage=A\r\n[String]\r\nIDS_X=a\r\n");
  WriteLanguage("b.ini", "[Setting]\r\nLanguage=B\r\n[String]\r\nIDS_X=b\r\n");
  SelectLanguage("A");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const std::string text = LangText("IDS_X");
        if (text != "a" && text != "b") ++bad;
      }
    });
  }
  for (int i = 0; i < 200; ++i) SelectLanguage(i % 2 ? "A" : "B");
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

// An installed program: prefix/bin without the `portable` marker, its shipped files in
// prefix/share/tavrel, and the user's XDG folders.
class InstalledLanguageTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    fs::create_directories(Home() / "prefix" / "bin");
    PathEnvironment environment;
    environment.executableFolder = Home() / "prefix" / "bin";
    environment.xdgConfigHome = (Home() / "cfg").string();
    environment.xdgDataHome = (Home() / "data").string();
    environment.home = (Home() / "user").string();
    InitPaths(environment);
  }
  fs::path Shared(const char* name) const { return Home() / "prefix" / "share" / "tavrel" / "Language" / name; }
  fs::path User(const char* name) const { return Home() / "data" / "tavrel" / "Language" / name; }
  static void WriteLanguage(const fs::path& path, std::string_view name, std::string_view strings) {
    WriteBytes(path, test::Utf16LeFile("[Setting]\r\nLanguage=" + std::string(name) + "\r\n[String]\r\n" +
                                       std::string(strings)));
  }
};

TEST_F(InstalledLanguageTest, ShippedChineseFileServesWithoutWritingAnything) {
  WriteBytes(Shared("cn.ini"), BuiltinLanguageFileBytes());
  EXPECT_EQ(SelectLanguage(""), "简体中文");
  EXPECT_EQ(LanguagePath(), Shared("cn.ini"));
  EXPECT_EQ(LangText("IDS_SUCC"), "成功");
  EXPECT_FALSE(fs::exists(Home() / "data"));
  EXPECT_EQ(ReadBytes(Shared("cn.ini")), BuiltinLanguageFileBytes());
}

TEST_F(InstalledLanguageTest, MissingChineseFileIsWrittenToTheUserFolderOnly) {
  WriteLanguage(Shared("en.ini"), "English", "IDS_SUCC=done\r\n");
  EXPECT_EQ(SelectLanguage("Klingon"), "简体中文");
  EXPECT_EQ(LanguagePath(), User("cn.ini"));
  EXPECT_EQ(ReadBytes(User("cn.ini")), BuiltinLanguageFileBytes());
  EXPECT_FALSE(fs::exists(Shared("cn.ini")));
  EXPECT_EQ(LangText("IDS_SUCC"), "成功");
}

TEST_F(InstalledLanguageTest, UserFilesComeFirstAndEachNameIsListedOnce) {
  WriteLanguage(Shared("a.ini"), "English", "IDS_X=shared\r\n");
  WriteLanguage(Shared("de.ini"), "Deutsch", "IDS_X=de\r\n");
  WriteLanguage(Shared("cn.ini"), "简体中文", "IDS_X=cn\r\n");
  WriteLanguage(User("z.ini"), "English", "IDS_X=user\r\n");
  WriteLanguage(User("cn.ini"), "简体中文", "IDS_X=own cn\r\n");

  std::vector<std::pair<std::string, fs::path>> listed;
  for (const LanguageChoice& choice : ListLanguages()) listed.emplace_back(choice.displayName, choice.path);
  const std::vector<std::pair<std::string, fs::path>> expected = {
      {"简体中文", User("cn.ini")}, {"English", User("z.ini")}, {"Deutsch", Shared("de.ini")}};
  EXPECT_EQ(listed, expected);

  EXPECT_EQ(SelectLanguage("English"), "English");
  EXPECT_EQ(LangText("IDS_X"), "user");
  EXPECT_EQ(SelectLanguage("Deutsch"), "Deutsch");
  EXPECT_EQ(LangText("IDS_X"), "de");
  EXPECT_EQ(SelectLanguage("简体中文"), "简体中文");
  EXPECT_EQ(LangText("IDS_X"), "own cn");
}

TEST_F(InstalledLanguageTest, ChoiceIsRecordedInTheUserSettings) {
  WriteLanguage(Shared("en.ini"), "English", "");
  fs::create_directories(Home() / "cfg" / "tavrel" / "CfgFiles");
  EXPECT_EQ(SelectLanguage("English"), "English");
  EXPECT_EQ(ProfileReadString(Home() / "cfg" / "tavrel" / "CfgFiles" / "SysConfig.ini", "Setting", "Language", "", 99),
            "English");
  EXPECT_FALSE(fs::exists(Home() / "prefix" / "share" / "tavrel" / "CfgFiles"));
}

}  // namespace
}  // namespace tavrel
