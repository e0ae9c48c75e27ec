#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/ipv4_text.h"
#include "lang/builtin_language.h"
#include "maintenance/firmware_package.h"
#include "sim/test_bench.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunCli;

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Files a user's folder may hold that no tool of ours wrote: the terminal program ends each run
// with its documented outcome and leaves the files as they were.
class BadInputCliTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    bench_ = std::make_unique<kxsim::TestBench>(1);
    ip_ = IpToText(bench_->AddressOf(0));
  }

  std::unique_ptr<kxsim::TestBench> bench_;
  std::string ip_;
};

TEST_F(BadInputCliTest, AliasOfTenThousandCharactersIsShownCutTo100) {
  const fs::path remarks = Home() / "device.dll";
  WriteBytes(remarks, "[remark]\r\nKX-SIM-0=" + std::string(10'000, 'a') + "\r\n");
  const std::string before = ReadBytes(remarks);
  const CliRun run = RunCli("probe " + ip_ + " --json");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"DisplayName\":\"" + std::string(100, 'a') + "\""), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(remarks), before);
}

TEST_F(BadInputCliTest, FiveMegabyteLanguageFileServesTheProgram) {
  std::string text;
  while (text.size() < 2'500'000) text += ";" + std::string(98, 'c') + "\r\n";
  text += BuiltinLanguageListedText();
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"Language=简体中文", "Language=Big"},
                                 {"IDS_SUCC= 成功", "IDS_SUCC=ok-big"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const fs::path language = Home() / "Language" / "big.ini";
  WriteBytes(language, test::Utf16LeFile(text));
  WriteBytes(Home() / "CfgFiles" / "SysConfig.ini", "[Setting]\r\nLanguage=Big\r\n");
  const std::string before = ReadBytes(language);
  ASSERT_GE(before.size(), 5'000'000u);

  const CliRun run = RunCli("probe " + ip_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(StartsWith(run.out, "搜索设备 ok-big\n")) << run.out.substr(0, 200);
  EXPECT_EQ(ReadBytes(language), before);
}

TEST_F(BadInputCliTest, SettingsFileThatIsAFolderGivesTheDefaults) {
  const fs::path settings = Home() / "CfgFiles" / "SysConfig.ini";
  fs::create_directories(settings);

  const CliRun probe = RunCli("probe " + ip_);
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_TRUE(StartsWith(probe.out, "搜索设备 成功\n")) << probe.out;

  // The package key comes from the settings file when it names one, else it is the built-in key.
  std::mt19937 random(5);
  std::vector<std::uint8_t> image(1500);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  const auto package = EncodePackage(image, DefaultPackageKey());
  ASSERT_TRUE(package);
  WriteBytes(Home() / "image.tqf", std::string(package->begin(), package->end()));
  const CliRun upload = RunCli("firmware " + ip_ + " " + (Home() / "image.tqf").string());
  EXPECT_EQ(upload.exitCode, 0) << upload.err;
  EXPECT_EQ((*bench_)[0].FirmwareImage(), image);

  EXPECT_TRUE(fs::is_directory(settings));
  EXPECT_TRUE(fs::is_empty(settings));
}

TEST_F(BadInputCliTest, FirmwarePackageThatIsAFifoOrAFolderIsRefusedAtOnce) {
  const fs::path fifo = Home() / "fifo.tqf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = Home() / "folder.tqf";
  fs::create_directories(folder);
  for (const fs::path& path : {fifo, folder}) {
    SCOPED_TRACE(path.filename().string());
    auto run = std::async(std::launch::async, [&] { return RunCli("firmware " + ip_ + " " + path.string()); });
    if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Blocked opening the FIFO: a writer end lets it go, so the test fails instead of hanging.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the program waited on the package";
    }
    const CliRun result = run.get();
    // Only a regular file can be the package, so neither is taken for one.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("neither an existing file nor an IPv4 address"), std::string::npos) << result.err;
  }
  EXPECT_TRUE((*bench_)[0].Requests().empty());
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tavrel
