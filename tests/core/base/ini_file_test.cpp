#include "base/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_home.h"

namespace tavrel {
namespace {

using test::TempHome;

struct ReadCase {
  const char* name;
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsWithProfileSemantics) {
  const ReadCase& c = GetParam();
  const IniFile file = IniFile::FromBytes(c.content);
  EXPECT_EQ(file.GetString(c.section, c.key, "<default>", 999), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(ReadCase{"plain", "[A]\nk=v\n", "A", "k", "v"},
                      ReadCase{"names_ignore_case", "[commnparam]\nmacwrenable=1\n", "CommnParam", "MacWrEnable", "1"},
                      ReadCase{"first_key_wins", "[A]\nk=first\nk=second\n", "A", "k", "first"},
                      ReadCase{"first_section_wins", "[A]\nk=one\n[A]\nk=two\nj=3\n", "A", "j", "<default>"},
                      ReadCase{"blanks_trimmed", "[A]\n  k \t=  v w \t\r\n", "A", "k", "v w"},
                      ReadCase{"one_pair_of_double_quotes", "[A]\nk=\"\"v\"\"\n", "A", "k", "\"v\""},
                      ReadCase{"single_quotes", "[A]\nk='v'\n", "A", "k", "v"},
                      ReadCase{"unbalanced_quote_kept", "[A]\nk=\"v\n", "A", "k", "\"v"},
                      ReadCase{"blank_inside_quotes_kept", "[A]\nk=\" v \"\n", "A", "k", " v "},
                      ReadCase{"empty_value", "[A]\nk=\n", "A", "k", ""},
                      ReadCase{"missing_key", "[A]\nk=v\n", "A", "x", "<default>"},
                      ReadCase{"missing_section", "[A]\nk=v\n", "B", "k", "<default>"},
                      ReadCase{"key_in_other_section", "[A]\n[B]\nk=v\n", "A", "k", "<default>"},
                      ReadCase{"keys_before_any_section_ignored", "k=v\n[A]\n", "A", "k", "<default>"},
                      ReadCase{"value_keeps_equals", "[A]\nk=a=b\n", "A", "k", "a=b"},
                      ReadCase{"line_without_equals_skipped", "[A]\ngarbage\nk=v\n", "A", "k", "v"},
                      ReadCase{"unterminated_header_is_no_section", "[A\nk=v\n", "A", "k", "<default>"},
                      ReadCase{"section_name_trimmed", "[ A ]\nk=v\n", "A", "k", "v"},
                      ReadCase{"comment_line", "[A]\n;k=c\nk=v\n", "A", "k", "v"},
                      ReadCase{"crlf", "[A]\r\nk=v\r\n", "A", "k", "v"},
                      ReadCase{"no_final_newline", "[A]\nk=v", "A", "k", "v"},
                      ReadCase{"binary_bytes_around", "\x01\x02\xff\n[A]\n\x7f\x80=\x81\nk=v\n", "A", "k", "v"},
                      ReadCase{"utf8_bom", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
                      ReadCase{"gbk_value", "[A]\nk=\xB3\xC9\xB9\xA6\n", "A", "k", "成功"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileTest, CutsValueAndDefaultAtCharacterLimit) {
  const IniFile file = IniFile::FromBytes("[A]\nk=一二三四五\n");
  EXPECT_EQ(file.GetString("A", "k", "", 3), "一二三");
  EXPECT_EQ(file.GetString("A", "missing", "abcdef", 2), "ab");
  EXPECT_EQ(file.GetString("A", "k", "", 0), "");
}

TEST(IniFileTest, ReadsLeadingDigitsAsInteger) {
  const IniFile file = IniFile::FromBytes("[A]\nn=12abc\nz=abc\nneg=-3\nempty=\nbig=99999999999\n");
  EXPECT_EQ(file.GetInt("A", "n", 7), 12);
  EXPECT_EQ(file.GetInt("A", "z", 7), 0);
  EXPECT_EQ(file.GetInt("A", "neg", 7), -3);
  EXPECT_EQ(file.GetInt("A", "empty", 7), 0);
  EXPECT_EQ(file.GetInt("A", "missing", 7), 7);
  EXPECT_EQ(file.GetInt("A", "big", 7), 2147483647);
}

TEST(IniFileTest, ReadsUtf16LittleEndianWithBom) {
  const IniFile file =
      IniFile::FromBytes(test::Utf16LeFile("[Setting]\r\nLanguage=简体中文\r\n[String]\r\nIDS_SUCC= 成功\r\n"));
  EXPECT_EQ(file.Encoding(), TextEncoding::Utf16LeBom);
  EXPECT_EQ(file.GetString("setting", "language", "", 999), "简体中文");
  EXPECT_EQ(file.GetString("String", "IDS_SUCC", "", 999), "成功");
}

TEST(IniFileTest, SurvivesMalformedUtf16) {
  // Odd length, a lone surrogate, a NUL, and a file that is only a BOM.
  std::string bytes = test::Utf16LeFile("[A]\r\nk=v\r\nbad=");
  bytes += std::string("\x00\xD8", 2) + std::string("\x00\x00", 2) + std::string("\n\x00", 2) + "x";
  const IniFile file = IniFile::FromBytes(bytes);
  EXPECT_EQ(file.GetString("A", "k", "", 999), "v");
  EXPECT_EQ(file.ToBytes(), bytes);
  EXPECT_EQ(IniFile::FromBytes("\xFF\xFE").GetString("A", "k", "d", 9), "d");
  EXPECT_EQ(IniFile::FromBytes("\xFF\xFE").ToBytes(), "\xFF\xFE");
}

TEST(IniFileTest, RoundTripsEveryEncodingByteForByte) {
  const std::string inputs[] = {
      "[A]\r\nk=v\r\n\x01garbage\x02\r\n",
      "\xEF\xBB\xBF[A]\nk=v\n",
      "[A]\nk=\xB3\xC9\xB9\xA6\n\xFF\xFF\n",
      test::Utf16LeFile("[A]\r\nk=v\r\n"),
  };
  for (const std::string& input : inputs) {
    EXPECT_EQ(IniFile::FromBytes(input).ToBytes(), input);
  }
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheLineItMeans) {
  const WriteCase& c = GetParam();
  IniFile file = IniFile::FromBytes(c.before);
  file.Set(c.section, c.key, c.value);
  EXPECT_EQ(file.ToBytes(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(WriteCase{"replace_in_place", "; top\r\n[A]\r\nk=old\r\nj=1\r\n", "a", "K", "new",
                                "; top\r\n[A]\r\nk=new\r\nj=1\r\n"},
                      WriteCase{"replace_last_line_without_newline", "[A]\nk=old", "A", "k", "new", "[A]\nk=new"},
                      WriteCase{"append_to_section_before_next", "[A]\nk=1\n\n[B]\nx=2\n", "A", "j", "3",
                                "[A]\nk=1\nj=3\n\n[B]\nx=2\n"},
                      WriteCase{"append_after_unterminated_last_line", "[A]\nk=1", "A", "j", "3", "[A]\nk=1\nj=3\n"},
                      WriteCase{"append_section", "[A]\r\nk=1\r\n", "B", "j", "2", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
                      WriteCase{"empty_file_gets_crlf", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
                      WriteCase{"garbage_kept", "\x01\x02\n[A]\nno equals here\n[broken\nk=1\n", "A", "k", "2",
                                "\x01\x02\n[A]\nno equals here\n[broken\nk=2\n"},
                      WriteCase{"gbk_file_stays_gbk", "[A]\nk=\xB3\xC9\n", "A", "j", "成功",
                                "[A]\nk=\xB3\xC9\nj=\xB3\xC9\xB9\xA6\n"},
                      WriteCase{"utf16_file_stays_utf16", test::Utf16LeFile("[A]\r\nk=1\r\n"), "A", "k", "中",
                                test::Utf16LeFile("[A]\r\nk=中\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

class IniFileOnDiskTest : public TempHome {};

TEST_F(IniFileOnDiskTest, CreatesFileButNeverFolder) {
  EXPECT_FALSE(ProfileWriteString(Home() / "missing" / "x.ini", "A", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(Home() / "missing"));

  const auto path = Home() / "new.ini";
  ASSERT_TRUE(ProfileWriteString(path, "Setting", "Language", "简体中文"));
  // New files are UTF-8 without a BOM, so other profile readers see the first section.
  EXPECT_EQ(ReadBytes(path), "[Setting]\r\nLanguage=简体中文\r\n");
  EXPECT_EQ(ProfileReadString(path, "SETTING", "language", "", 999), "简体中文");
}

TEST_F(IniFileOnDiskTest, RefusesPathsThatAreNotRegularFiles) {
  std::filesystem::create_directories(Home() / "dir.ini");
  EXPECT_FALSE(ProfileWriteString(Home() / "dir.ini", "A", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(Home() / "dir.ini"));
  EXPECT_EQ(ProfileReadString(Home() / "dir.ini", "A", "k", "d", 9), "d");
  EXPECT_FALSE(ReadRegularFile(Home() / "dir.ini").has_value());
}

TEST_F(IniFileOnDiskTest, KeepsHugeLinesAndBinaryGarbageOnWrite) {
  const auto path = Home() / "garbage.ini";
  const std::string hugeLine(100 * 1024, 'x');
  const std::string before = std::string("\x00\x01\xFE", 3) + "\n" + hugeLine + "\n[A]\nk=1\n";
  WriteBytes(path, before);
  EXPECT_EQ(ProfileReadString(path, "A", "k", "", 9), "1");
  ASSERT_TRUE(ProfileWriteString(path, "A", "k", "2"));
  EXPECT_EQ(ReadBytes(path), std::string("\x00\x01\xFE", 3) + "\n" + hugeLine + "\n[A]\nk=2\n");
}

TEST_F(IniFileOnDiskTest, ReadOnlyFileIsLeftAlone) {
  const auto path = Home() / "ro.ini";
  WriteBytes(path, "[A]\nk=1\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
  EXPECT_FALSE(ProfileWriteString(path, "A", "k", "2"));
  EXPECT_EQ(ReadBytes(path), "[A]\nk=1\n");
}

}  // namespace
}  // namespace tavrel
