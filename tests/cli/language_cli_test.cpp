/*
 * Probes an address that leads to a failure, so that each run prints a message whose language can
 * be checked. The language comes from the settings file that Record writes or from --lang, and
 * HasChinese tells whether Chinese text slipped into the output. The tests then look at the
 * Language folder and the settings, since an option for one run must leave neither behind nor
 * changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/builtin_language.h"
#include "sim/test_bench.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;

// The first range covers CJK punctuation and the common ideographs, the second full-width forms
// such as the colon U+FF1A. The ä in the German text, U+00E4, lies outside both.
bool HasChinese(const std::string& utf8) {
  for (char16_t u : Utf8ToUtf16(utf8)) {
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

class LanguageCliTest : public test::TempHome {
 protected:
  // A failed ASSERT leaves only this helper; the calling test goes on.
  void Record(const char* name) {
    fs::create_directories(Home() / "CfgFiles");
    ASSERT_TRUE(ProfileWriteString(SettingsPath(), "Setting", "Language", name));
  }
  // Must stay above silent_: members are initialised in declaration order, and silent_ asks the
  // bench for its address.
  kxsim::TestBench bench_{1};
  std::string silent_ = IpToText(bench_.SpareAddress(0));
};

TEST_F(LanguageCliTest, RecordedEnglishSpeaksEnglishAndWritesEnIni) {
  Record("English");
  const CliRun run = RunCli("probe " + silent_);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Search device"), std::string::npos) << run.err;
  EXPECT_FALSE(HasChinese(run.err + run.out)) << run.err;
  EXPECT_EQ(ReadBytes(Home() / "Language" / "en.ini"), BuiltinLanguageFileBytes(BuiltinLanguage::English));
}

TEST_F(LanguageCliTest, LangChoosesForOneRunWithoutRecordingOrWriting) {
  Record("简体中文");
  const std::string settings = ReadBytes(SettingsPath());
  // Covers both spellings of the option, once before the command and once after it.
  for (const char* words : {"--lang English probe ", "probe --lang=English "}) {
    const CliRun run = RunCli(words + silent_);
    EXPECT_EQ(run.exitCode, 1) << words;
    EXPECT_NE(run.err.find("Search device"), std::string::npos) << run.err;
    EXPECT_FALSE(HasChinese(run.err + run.out)) << run.err;
  }
  EXPECT_FALSE(fs::exists(Home() / "Language"));
  EXPECT_EQ(ReadBytes(SettingsPath()), settings);

  // A file's language is found by its display name; what it lacks comes from built-in English.
  WriteBytes(
      Home() / "Language" / "de.ini",
      test::Utf16LeFile("[Setting]\r\nLanguage=Deutsch\r\nLocale=de\r\n[String]\r\nIDS_SEARCH_DEV=Gerät suchen\r\n"));
  const CliRun german = RunCli("--lang Deutsch probe " + silent_);
  EXPECT_EQ(german.exitCode, 1);
  EXPECT_NE(german.err.find("Gerät suchen"), std::string::npos) << german.err;
  EXPECT_FALSE(HasChinese(german.err)) << german.err;
  EXPECT_EQ(ReadBytes(SettingsPath()), settings);
}

TEST_F(LanguageCliTest, UnknownOrMissingLanguageIsABadUsage) {
  // An unknown name, then the address standing where the name belongs, then an empty value.
  for (const char* words : {"--lang Klingon probe ", "probe --lang ", "--lang= probe "}) {
    const CliRun run = RunCli(words + silent_);
    EXPECT_EQ(run.exitCode, 2) << words;
    EXPECT_FALSE(HasChinese(run.err)) << run.err;
    EXPECT_NE(run.err.find("--lang"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(Home() / "Language"));
  EXPECT_FALSE(fs::exists(SettingsPath()));
}

}  // namespace
}  // namespace tavrel
