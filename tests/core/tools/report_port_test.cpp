#include "tools/report_port.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "base/paths.h"
#include "lang/language.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

class ReportPortTest : public test::TempHome {};

TEST_F(ReportPortTest, WithoutSettingsFileThePortIs9999) {
  ASSERT_FALSE(std::filesystem::exists(SettingsPath()));
  EXPECT_EQ(ReportPortText(), "9999");
  EXPECT_EQ(LoadReportPort(), 9999);
}

TEST_F(ReportPortTest, SavedPortIsWrittenUnderIpReportAndReadBack) {
  ASSERT_FALSE(std::filesystem::exists(SettingsFolder())) << "the folder is created by the save";
  ASSERT_TRUE(SaveReportPort(10001));
  EXPECT_EQ(ProfileReadString(SettingsPath(), "ipReport", "port", "<none>", 99), "10001");
  EXPECT_NE(ReadBytes(SettingsPath()).find("[ipReport]"), std::string::npos);
  EXPECT_NE(ReadBytes(SettingsPath()).find("port=10001"), std::string::npos);
  EXPECT_EQ(LoadReportPort(), 10001);
}

TEST_F(ReportPortTest, SavingKeepsTheOtherSettings) {
  WriteBytes(SettingsPath(), "[Setting]\r\nLanguage=English\r\n[ipReport]\r\nport=1234\r\nnote=kept\r\n");
  ASSERT_TRUE(SaveReportPort(4000));
  EXPECT_EQ(ReadBytes(SettingsPath()), "[Setting]\r\nLanguage=English\r\n[ipReport]\r\nport=4000\r\nnote=kept\r\n");
}

TEST_F(ReportPortTest, StoredTextIsReadAsALeadingDecimalNumberCutTo16Bits) {
  struct Row {
    const char* text;
    std::uint16_t port;
  };
  const Row rows[] = {
      {"10001", 10001}, {"  8080", 8080}, {"65535", 65535},  {"65536", 0},
      {"70000", 4464},  {"-1", 65535},    {"+7", 7},         {"12abc", 12},
      {"abc", 0},       {"", 0},          {"4294967297", 1}, {"99999999999999999999", 65535},
  };
  for (const Row& row : rows) EXPECT_EQ(ReportPortFromText(row.text), row.port) << '"' << row.text << '"';
}

TEST_F(ReportPortTest, OnlyNineteenCharactersOfTheStoredTextCount) {
  // Twenty digits: the twentieth is cut off before the number is read.
  WriteBytes(SettingsPath(), "[ipReport]\nport=00000000000000000123\n");
  EXPECT_EQ(ReportPortText(), "0000000000000000012");
  EXPECT_EQ(LoadReportPort(), 12);
}

}  // namespace
}  // namespace tavrel
