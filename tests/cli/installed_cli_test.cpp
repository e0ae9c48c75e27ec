/*
 * Runs a copy of the command-line program from a package-like prefix and checks which folders it
 * names, reads and writes. SetUp builds the prefix and an empty user folder before each test, and
 * Run starts the copy with HOME pointing at that folder. The tests judge the exit code and the
 * text, then compare the lists that FilesBelow takes of both trees. The two probe tests differ in
 * whether cn.ini was put under the prefix first, which decides where the Chinese texts come from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ipv4_text.h"
#include "sim/test_bench.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

// tavrel-cli copied into prefix/bin as a package installs it (no `portable` file beside it), run
// with an empty home and no TAVREL_HOME.
class InstalledCliTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    fs::create_directories(Prefix() / "bin");
    fs::create_directories(User());
    fs::copy_file(TAVREL_CLI_PATH, Prefix() / "bin" / "tavrel-cli");
  }
  fs::path Prefix() const { return Home() / "prefix"; }
  fs::path User() const { return Home() / "user"; }
  void InstallChineseFile() const {
    fs::create_directories(Prefix() / "share" / "tavrel" / "Language");
    fs::copy_file(fs::path(TAVREL_LANGUAGE_DIR) / "cn.ini", Prefix() / "share" / "tavrel" / "Language" / "cn.ini");
  }
  CliRun Run(const std::string& args) const {
    // The XDG variables are unset as well, because values inherited from the caller's session
    // could take precedence over HOME and move the files out of User().
    return test::RunProgram("env -u TAVREL_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + User().string() + " " +
                                (Prefix() / "bin" / "tavrel-cli").string(),
                            args);
  }
  // Folders are left out, so an empty one does not show. Sorting is needed because directory
  // iteration has no specified order. A missing folder throws, which is why SetUp creates both
  // trees.
  static std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(InstalledCliTest, VersionNamesTheModeAndTheUserFolders) {
  const CliRun run = Run("--version");
  EXPECT_EQ(run.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(run.out.rfind(std::string("tavrel-cli ") + TAVREL_VERSION + "\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("mode: installed\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find((User() / ".config" / "tavrel" / "CfgFiles" / "SysConfig.ini").string()), std::string::npos);
  EXPECT_NE(run.out.find((Prefix() / "share" / "tavrel" / "Language").string()), std::string::npos);
  EXPECT_EQ(FilesBelow(Prefix()), std::vector<std::string>{"bin/tavrel-cli"});
}

TEST_F(InstalledCliTest, ProbeShowsTheShippedTextsAndWritesNothingUnderThePrefix) {
  InstallChineseFile();
  kxsim::TestBench bench(1);
  const std::string ip = IpToText(bench.AddressOf(0));
  const std::vector<std::string> shipped = FilesBelow(Prefix());
  const CliRun run = Run("probe " + ip);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("搜索设备 成功\n", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("Not found"), std::string::npos) << run.out;
  EXPECT_EQ(FilesBelow(Prefix()), shipped);
}

TEST_F(InstalledCliTest, WithoutTheShippedFileTheChineseFileGoesToTheUserDataFolder) {
  kxsim::TestBench bench(1);
  const CliRun run = Run("probe " + IpToText(bench.AddressOf(0)));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("搜索设备 成功\n", 0), 0u) << run.out;
  EXPECT_EQ(FilesBelow(Prefix()), std::vector<std::string>{"bin/tavrel-cli"});
  // The whole list is compared, so a settings file written along the way would fail this too.
  EXPECT_EQ(FilesBelow(User()), std::vector<std::string>{".local/share/tavrel/Language/cn.ini"});
}

}  // namespace
}  // namespace tavrel
