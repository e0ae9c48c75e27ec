#include "base/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// An executable folder `prefix/bin` with or without the `portable` marker, and a home for the user.
class PathLayoutTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    fs::create_directories(Bin());
    fs::create_directories(User());
  }
  fs::path Prefix() const { return Home() / "prefix"; }
  fs::path Bin() const { return Prefix() / "bin"; }
  fs::path User() const { return Home() / "user"; }
  fs::path Shared() const { return Prefix() / "share" / "tavrel"; }
  void MarkPortable() const { WriteBytes(Bin() / "portable", ""); }
};

struct LayoutRow {
  const char* name;
  bool marker;
  const char* tavrelHome;  // relative to the test's home; nullptr: unset
  const char* xdgConfig;   // absolute ones relative to the test's home; nullptr: unset
  const char* xdgData;
  PathMode mode;
  const char* settings;  // relative to the test's home
  std::vector<const char*> languageFolders;
  std::vector<const char*> programFileFolders;
  const char* shared;  // "" when none
  const char* keyFolder;
};

class PathLayoutRowsTest : public PathLayoutTest, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(PathLayoutRowsTest, ModeAndFolders) {
  const LayoutRow& row = GetParam();
  if (row.marker) MarkPortable();
  const auto below = [this](const char* relative) {
    return relative[0] == '/' ? fs::path(relative) : Home() / relative;
  };
  PathEnvironment environment;
  environment.executableFolder = Bin();
  if (row.tavrelHome != nullptr) environment.tavrelHome = below(row.tavrelHome).string();
  if (row.xdgConfig != nullptr)
    environment.xdgConfigHome = row.xdgConfig[0] == '.' ? row.xdgConfig : below(row.xdgConfig).string();
  if (row.xdgData != nullptr)
    environment.xdgDataHome = row.xdgData[0] == '.' ? row.xdgData : below(row.xdgData).string();
  environment.home = User().string();

  const PathLayout layout = ComputePathLayout(environment);
  EXPECT_EQ(layout.mode, row.mode);
  EXPECT_EQ(layout.settingsFolder / "SysConfig.ini", below(row.settings));
  std::vector<fs::path> languageFolders;
  for (const char* folder : row.languageFolders) languageFolders.push_back(below(folder));
  EXPECT_EQ(layout.languageFolders, languageFolders);
  std::vector<fs::path> programFileFolders;
  for (const char* folder : row.programFileFolders) programFileFolders.push_back(below(folder));
  EXPECT_EQ(layout.programFileFolders, programFileFolders);
  EXPECT_EQ(layout.sharedFolder, *row.shared == '\0' ? fs::path() : below(row.shared));
  EXPECT_EQ(layout.keyFolder, below(row.keyFolder));
}

const LayoutRow kLayoutRows[] = {
    {"MarkerKeepsEverythingBesideTheExecutable",
     true,
     nullptr,
     "cfg",
     "data",
     PathMode::kPortable,
     "prefix/bin/CfgFiles/SysConfig.ini",
     {"prefix/bin/Language"},
     {"prefix/bin"},
     "",
     "cfg/tavrel"},
    {"TavrelHomeWinsOverTheMarker",
     true,
     "elsewhere",
     "cfg",
     "data",
     PathMode::kHome,
     "elsewhere/CfgFiles/SysConfig.ini",
     {"elsewhere/Language"},
     {"elsewhere"},
     "",
     "cfg/tavrel"},
    {"TavrelHomeWithoutMarkerReadsNoSharedFolder",
     false,
     "elsewhere",
     "cfg",
     "data",
     PathMode::kHome,
     "elsewhere/CfgFiles/SysConfig.ini",
     {"elsewhere/Language"},
     {"elsewhere"},
     "",
     "cfg/tavrel"},
    {"InstalledUsesXdgFoldersThenTheSharedOne",
     false,
     nullptr,
     "cfg",
     "data",
     PathMode::kInstalled,
     "cfg/tavrel/CfgFiles/SysConfig.ini",
     {"data/tavrel/Language", "prefix/share/tavrel/Language"},
     {"cfg/tavrel", "prefix/share/tavrel"},
     "prefix/share/tavrel",
     "cfg/tavrel"},
    {"InstalledWithoutXdgVariablesUsesTheHomeDefaults",
     false,
     nullptr,
     nullptr,
     nullptr,
     PathMode::kInstalled,
     "user/.config/tavrel/CfgFiles/SysConfig.ini",
     {"user/.local/share/tavrel/Language", "prefix/share/tavrel/Language"},
     {"user/.config/tavrel", "prefix/share/tavrel"},
     "prefix/share/tavrel",
     "user/.config/tavrel"},
    {"RelativeXdgVariablesAreIgnored",
     false,
     nullptr,
     "./cfg",
     "./data",
     PathMode::kInstalled,
     "user/.config/tavrel/CfgFiles/SysConfig.ini",
     {"user/.local/share/tavrel/Language", "prefix/share/tavrel/Language"},
     {"user/.config/tavrel", "prefix/share/tavrel"},
     "prefix/share/tavrel",
     "user/.config/tavrel"},
};

INSTANTIATE_TEST_SUITE_P(Rows, PathLayoutRowsTest, ::testing::ValuesIn(kLayoutRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathLayoutTest, OnlyAFileCountsAsTheMarker) {
  fs::create_directories(Bin() / "portable");
  PathEnvironment environment;
  environment.executableFolder = Bin();
  environment.home = User().string();
  EXPECT_EQ(ComputePathLayout(environment).mode, PathMode::kInstalled);
}

TEST_F(PathLayoutTest, SharedFolderIsFoundFromTheExecutableNotTheWorkingFolder) {
  PathEnvironment environment;
  environment.executableFolder = Prefix() / "bin" / ".." / "bin";
  environment.home = User().string();
  EXPECT_EQ(ComputePathLayout(environment).sharedFolder, Shared());
}

TEST_F(PathLayoutTest, RunningProgramWithoutOverrideUsesItsOwnFolder) {
  ::unsetenv("TAVREL_HOME");
  InitPaths();
  // This test executable has no marker beside it, so it counts as installed there.
  EXPECT_EQ(CurrentPathMode(), PathMode::kInstalled);
  EXPECT_TRUE(fs::exists(ExeDir() / "base_tests"));
  EXPECT_EQ(CurrentPaths().sharedFolder, (ExeDir().parent_path() / "share" / "tavrel").lexically_normal());
  EXPECT_EQ(SettingsPath(), ConfigHome() / "tavrel" / "CfgFiles" / "SysConfig.ini");
}

class InstalledPathsTest : public PathLayoutTest {
 protected:
  void SetUp() override {
    PathLayoutTest::SetUp();
    PathEnvironment environment;
    environment.executableFolder = Bin();
    environment.xdgConfigHome = (User() / "cfg").string();
    environment.xdgDataHome = (User() / "data").string();
    environment.home = User().string();
    InitPaths(environment);
  }
};

TEST_F(InstalledPathsTest, ProgramFilesComeFromTheUserThenTheSharedFolder) {
  EXPECT_EQ(ProgramFilePath("device.dll"), User() / "cfg" / "tavrel" / "device.dll") << "none: the user's place";
  WriteBytes(Shared() / "device.dll", "[remark]\n");
  EXPECT_EQ(ProgramFilePath("device.dll"), Shared() / "device.dll");
  WriteBytes(User() / "cfg" / "tavrel" / "device.dll", "[remark]\n");
  EXPECT_EQ(ProgramFilePath("device.dll"), User() / "cfg" / "tavrel" / "device.dll");
  EXPECT_EQ(ProgramFilePath("update.dll"), User() / "cfg" / "tavrel" / "update.dll");
}

TEST_F(InstalledPathsTest, SettingsFolderIsMadeWithTheXdgFoldersAboveIt) {
  ASSERT_FALSE(fs::exists(User() / "cfg"));
  CreateSettingsFolder();
  EXPECT_TRUE(fs::is_directory(User() / "cfg" / "tavrel" / "CfgFiles"));
  EXPECT_FALSE(fs::exists(Prefix() / "share"));
}

TEST_F(InstalledPathsTest, DescriptionNamesTheModeAndEveryFolder) {
  const std::string text = DescribePaths(CurrentPaths());
  EXPECT_NE(text.find("mode: installed\n"), std::string::npos) << text;
  for (const fs::path& path :
       {User() / "cfg" / "tavrel" / "CfgFiles" / "SysConfig.ini", User() / "data" / "tavrel" / "Language",
        Shared() / "Language", User() / "cfg" / "tavrel" / "secret.key"}) {
    EXPECT_NE(text.find(path.string()), std::string::npos) << path << "\n" << text;
  }
}

TEST_F(PathLayoutTest, PortableSettingsFolderIsMadeOnlyAtItsOwnLevel) {
  // As before installed mode existed: a missing TAVREL_HOME is not created behind the user's back.
  ::setenv("TAVREL_HOME", (Home() / "missing").c_str(), 1);
  InitPaths();
  CreateSettingsFolder();
  EXPECT_FALSE(fs::exists(Home() / "missing"));
}

}  // namespace
}  // namespace tavrel
