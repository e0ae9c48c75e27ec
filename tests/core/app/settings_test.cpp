#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/secret_store.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public test::TempHome {
 protected:
  void WriteSettings(std::string_view text) { WriteBytes(SettingsPath(), text); }
};

TEST_F(SettingsTest, DefaultsWithoutFile) {
  AppSettings s;
  s.allowMacChange = 5;
  s.allowParamChange = 0;
  const auto result = LoadSettings(s);
  EXPECT_FALSE(result.passwordUnreadable);
  EXPECT_EQ(s.allowMacChange, 0);
  EXPECT_EQ(s.allowParamChange, 1);
  EXPECT_EQ(s.unlockPassword, DefaultUnlockPassword());
  EXPECT_EQ(DefaultUnlockPassword().size(), 5u);
  EXPECT_EQ(s.lastAddAddress, TextToIp("192.168.1.5"));
  EXPECT_FALSE(fs::exists(Home() / "CfgFiles"));
}

TEST_F(SettingsTest, ReadsLowerCaseNamesAndAppliesLimits) {
  WriteSettings(
      "[commnparam]\nmacwrenable=1\ndevparamwrenable=0\ndevregsec=abcdefghijklmnopqrstuvwxy\n"
      "[devadd]\ndevip=300.1.1.1\n");
  AppSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.allowMacChange, 1);
  EXPECT_EQ(s.allowParamChange, 0);  // loaded unchanged: the options dialog applies the rule
  EXPECT_EQ(s.unlockPassword, "abcdefghijklmnopqrs");
  EXPECT_EQ(s.lastAddAddress, 0xFFFFFFFFu);
}

TEST_F(SettingsTest, EmptyPasswordAndBadNumbers) {
  WriteSettings("[CommnParam]\nMacWrEnable=yes\nDevRegSec=\n[DevAdd]\nDevIp=\n");
  AppSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.allowMacChange, 0);
  EXPECT_EQ(s.unlockPassword, "");
  EXPECT_EQ(s.lastAddAddress, 0xFFFFFFFFu);
}

TEST_F(SettingsTest, SaveCreatesFolderAndNeverStoresPasswordInClear) {
  AppSettings s;
  s.allowMacChange = 1;
  s.allowParamChange = 1;
  s.unlockPassword = "Secret-密码-0123456";  // 19 characters
  s.lastAddAddress = TextToIp("127.0.0.9");
  ASSERT_TRUE(SaveSettings(s));
  const std::string file = ReadBytes(SettingsPath());
  for (const char* fragment : {"Secret", "0123456", "密码", "ecre"}) {
    EXPECT_EQ(file.find(fragment), std::string::npos) << fragment;
  }
  EXPECT_NE(file.find("MacWrEnable=1"), std::string::npos);
  EXPECT_NE(file.find("DevIp=127.0.0.9"), std::string::npos);
  EXPECT_LT(file.find("MacWrEnable"), file.find("DevRegSec"));

  AppSettings back;
  EXPECT_FALSE(LoadSettings(back).passwordUnreadable);
  EXPECT_EQ(back.unlockPassword, s.unlockPassword);
  EXPECT_EQ(back.lastAddAddress, s.lastAddAddress);
  EXPECT_EQ(back.allowMacChange, 1);

  // The key stays private to the user.
  const auto perms = fs::status(ConfigHome() / "tavrel" / "secret.key").permissions();
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(SettingsTest, SaveKeepsOtherSettings) {
  WriteSettings("[Setting]\r\nLanguage=English\r\n[ipReport]\r\nport=10001\r\n");
  AppSettings s;
  LoadSettings(s);
  ASSERT_TRUE(SaveSettings(s));
  EXPECT_EQ(ProfileReadString(SettingsPath(), "Setting", "Language", "", 99), "English");
  EXPECT_EQ(ProfileReadString(SettingsPath(), "ipReport", "port", "", 99), "10001");
}

TEST_F(SettingsTest, UnreadableProtectedPasswordFallsBackToDefault) {
  AppSettings s;
  s.unlockPassword = "mine";
  ASSERT_TRUE(SaveSettings(s));
  // Another user's configuration folder: a different key.
  fs::remove_all(ConfigHome() / "tavrel");
  AppSettings back;
  EXPECT_TRUE(LoadSettings(back).passwordUnreadable);
  EXPECT_EQ(back.unlockPassword, DefaultUnlockPassword());
}

TEST_F(SettingsTest, SettingsFileThatIsAFolderGivesDefaults) {
  fs::create_directories(SettingsPath());
  AppSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.allowParamChange, 1);
  EXPECT_FALSE(SaveSettings(s));
  EXPECT_TRUE(fs::is_directory(SettingsPath()));
}

}  // namespace
}  // namespace tavrel
