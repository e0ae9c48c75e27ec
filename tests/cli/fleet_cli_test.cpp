#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "cli/cli_child.h"
#include "fleet/device_backup.h"
#include "maintenance/firmware_package.h"
#include "maintenance/unlock_flow.h"
#include "params/read_flow.h"
#include "params/write_flow.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/cli_runner.h"
#include "support/log_host.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CliRun;
using namespace std::chrono_literals;

constexpr const char* kPassword = "secret";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes RandomImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes image(size);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

// The line of standard output that starts with the address, or empty.
std::string RowOf(const std::string& out, const std::string& address) {
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(address + "\t", 0) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

// Requests that change something on the device (unlock included), as opposed to reads.
int WriteRequests(const kxsim::Device& device) {
  int writes = 0;
  for (const Bytes& request : device.Requests()) {
    if (request.size() < 2) continue;
    const std::uint8_t code = request[1];
    if ((code >= 0x02 && code <= 0x0F) || code == 0x71 || (code >= 0xFA && code <= 0xFD)) ++writes;
  }
  return writes;
}

class FleetCliTest : public test::TempHome {
 protected:
  void Start(int count, kxsim::DeviceSettings settings = {}, const std::string& password = kPassword) {
    settings.password = password;
    bench_ = std::make_unique<kxsim::TestBench>(count, settings, 20);
  }

  kxsim::Device& Device(int i) { return (*bench_)[i]; }
  std::string Ip(int i) const { return IpToText(bench_->AddressOf(i)); }
  std::string Ips(int count) const {
    std::string ips;
    for (int i = 0; i < count; ++i) ips += " " + Ip(i);
    return ips;
  }
  std::string PathOf(const std::string& name) const { return (Home() / name).string(); }
  std::string MacStem(int i) const { return MacFileStem(*MacRecord(i)); }
  std::string MacText(int i) const { return MacRecord(i)->MacText(); }
  std::unique_ptr<DeviceRecord> MacRecord(int i) const {
    auto record = std::make_unique<DeviceRecord>(0);
    record->DevMac = kxsim::DefaultMac(bench_->AddressOf(i));
    return record;
  }
  bool WaitRunning(int i) {
    return kxsim::test::WaitUntil([&] { return !Device(i).Restarting(); });
  }

  std::string Package(const Bytes& image, const std::string& name = "image.tqf") {
    const auto package = EncodePackage(image, DefaultPackageKey());
    EXPECT_TRUE(package);
    if (!package) return {};
    WriteBytes(Home() / name, std::string(package->begin(), package->end()));
    return PathOf(name);
  }

  std::unique_ptr<kxsim::TestBench> bench_;
};

TEST_F(FleetCliTest, TenDevicesTakeOnePackageAndTheSummaryListsEach) {
  Start(10);
  const Bytes image = RandomImage(1100, 5);
  const std::string package = Package(image);
  // The package stands among the addresses: its place does not matter.
  const CliRun run = test::RunCli("firmware" + Ips(4) + " " + package + Ips(10).substr(Ips(4).size()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Device(i).FirmwareImage(), image) << Ip(i);
    EXPECT_EQ(RowOf(run.out, Ip(i)).substr(0, Ip(i).size() + std::string("\t成功\t6/6").size()), Ip(i) + "\t成功\t6/6")
        << run.out;
  }
  EXPECT_TRUE(run.out.starts_with("地址\t结果\t已确认数据包\t用时\n")) << run.out;
  EXPECT_TRUE(Contains(run.err, "共10台设备：10台成功，0台失败")) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no lines redrawn when the error stream is not a terminal";
}

TEST_F(FleetCliTest, ADeviceRefusingAPacketFailsAloneAndTheSummaryNamesIt) {
  Start(10);
  const Bytes image = RandomImage(1100, 6);
  const std::string package = Package(image);
  Device(4).SetFault(0xFC, kxsim::Fault{.packet = 3, .refuseStatus = 2});
  const CliRun run = test::RunCli("firmware " + package + Ips(10) + " --jobs 4");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (int i = 0; i < 10; ++i) {
    if (i == 4) continue;
    EXPECT_EQ(Device(i).FirmwareImage(), image) << Ip(i);
    EXPECT_TRUE(RowOf(run.out, Ip(i)).starts_with(Ip(i) + "\t成功\t6/6\t")) << run.out;
  }
  const std::string failed = RowOf(run.out, Ip(4));
  EXPECT_TRUE(failed.starts_with(Ip(4) + "\t失败：传送固件第3个包时出错：")) << run.out;
  EXPECT_TRUE(Contains(failed, "\t3/6\t")) << failed;
  EXPECT_TRUE(Contains(run.err, "共10台设备：9台成功，1台失败")) << run.err;

  const CliRun json = test::RunCli("firmware " + package + " " + Ip(4) + " " + Ip(5) + " --json");
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_TRUE(Contains(json.out, "{\"CurrentIp\":\"" + Ip(4) + "\",\"Outcome\":\"failed\",")) << json.out;
  EXPECT_TRUE(Contains(json.out, "\"Acknowledged\":3,\"Packets\":6")) << json.out;
  EXPECT_TRUE(Contains(json.out, "{\"CurrentIp\":\"" + Ip(5) +
                                     "\",\"Outcome\":\"succeeded\",\"Failure\":\"\","
                                     "\"Acknowledged\":6,\"Packets\":6"))
      << json.out;
}

// Which argument is the package is decided by the file system alone; anything that leaves it in
// doubt is refused before a device hears of it.
TEST_F(FleetCliTest, FirmwareArgumentsNamingNoneOrTwoPackagesOrEitherAreRefused) {
  Start(2);
  const std::string package = Package(RandomImage(1100, 7));
  Package(RandomImage(1100, 8), "other.tqf");
  // A file whose name is also an address: relative to the folder the command runs in.
  WriteBytes(Home() / Ip(1), "x");
  struct Case {
    const char* name;
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"no package", Ip(0), "no package"},
      {"a missing package", Ip(0) + " missing.tqf", "neither an existing file nor an IPv4 address"},
      {"two packages", package + " " + Ip(0) + " other.tqf", "two packages"},
      {"a file named like an address", package + " " + Ip(1), "both a file and an address: " + Ip(1)},
      {"a short address", package + " 127.1", "neither an existing file nor an IPv4 address"},
      {"the same device twice", package + " " + Ip(0) + " " + Ip(0), "the same device twice"},
      {"no device", package, "name one device or more"},
      {"an unknown option", package + " " + Ip(0) + " --fast", "unexpected argument: --fast"},
      {"jobs of none", package + " " + Ip(0) + " --jobs 0", "not a number of devices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = test::RunProgram("cd " + Home().string() + " && " TAVREL_CLI_PATH, "firmware " + c.args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    EXPECT_TRUE(Contains(run.err, "nothing was sent")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Device(0).Requests().empty());
  EXPECT_TRUE(Device(1).Requests().empty());
}

TEST_F(FleetCliTest, TwoSignalsStopEveryUploadAfterItsPacketInFlight) {
  Start(3);
  const Bytes image = RandomImage(100 * 200, 9);
  const std::string package = Package(image);
  for (int i = 0; i < 3; ++i) Device(i).SetFault(0xFC, kxsim::Fault{.delayMs = 10});
  std::vector<std::string> args{"firmware", package, Ip(0), Ip(1), Ip(2)};
  test::ChildProcess upload(TAVREL_CLI_PATH, args, Home());
  ASSERT_TRUE(upload.Started());
  const auto dataSent = [&](int i) {
    int sent = 0;
    for (const Bytes& request : Device(i).Requests()) sent += request.size() > 1 && request[1] == 0xFC ? 1 : 0;
    return sent;
  };
  ASSERT_TRUE(kxsim::test::WaitUntil([&] { return dataSent(0) > 0 && dataSent(1) > 0 && dataSent(2) > 0; }, 15s));
  upload.Signal(SIGINT);
  std::this_thread::sleep_for(200ms);
  upload.Signal(SIGINT);
  const auto status = upload.Wait(5s);
  ASSERT_TRUE(status) << "still uploading 5 s after the second signal: " << upload.Err();
  EXPECT_EQ(test::ExitCode(status), 1) << upload.Err();
  const std::string out = upload.Out();
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(dataSent(i), 100) << Ip(i);
    EXPECT_TRUE(Device(i).InUpdateMode()) << Ip(i);
    EXPECT_TRUE(RowOf(out, Ip(i)).starts_with(Ip(i) + "\t已按要求停止\t")) << out;
    for (const Bytes& request : Device(i).Requests()) EXPECT_NE(request[1], 0xFD) << "an end command after the stop";
  }
  EXPECT_TRUE(Contains(upload.Err(), "stopped on request; each device still uploading stays in update mode"))
      << upload.Err();
}

TEST_F(FleetCliTest, BackupWritesAFilePerMacAndAnInventoryAndRestorePutsTheNameBack) {
  Start(3);
  const std::string dir = PathOf("site");
  const CliRun backup = test::RunCli("backup " + dir + Ips(3));
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  const std::string inventory = ReadBytes(Home() / "site" / "inventory.json");
  for (int i = 0; i < 3; ++i) {
    const auto file = Home() / "site" / (MacStem(i) + ".ini");
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    const IniFile ini = IniFile::Load(file);
    EXPECT_EQ(ini.GetString("BasicParam", "DevName", "", 99), "KX-SIM-" + std::to_string(i));
    EXPECT_EQ(ini.GetString("NetParam", "DevIp", "", 99), Ip(i));
    EXPECT_TRUE(ini.Find(kExtGroupSection, "ExtCount")) << "the extended groups have their own section";
    EXPECT_TRUE(Contains(inventory, "\"CurrentIp\":\"" + Ip(i) + "\",\"DevMac\":\"" + MacText(i) +
                                        "\",\"DevName\":\"KX-SIM-" + std::to_string(i) + "\""))
        << inventory;
    EXPECT_TRUE(Contains(inventory, "\"File\":\"" + MacStem(i) + ".ini\",\"BackupTime\":\"20")) << inventory;
    EXPECT_TRUE(Contains(RowOf(backup.out, Ip(i)), "\t成功\t")) << backup.out;
  }
  EXPECT_EQ(WriteRequests(Device(0)) + WriteRequests(Device(1)) + WriteRequests(Device(2)), 0);

  // Device 0 is renamed by hand; device 1's file goes away.
  {
    auto record = CreateDeviceRecord(bench_->AddressOf(0));
    test::LogHost host;
    ASSERT_EQ(ReadAllParams(*record, host, false), 0);
    PutDevName(*record, "KX-RENAMED");
    ASSERT_EQ(RunUnlock(*record, kPassword, host), 0);
    ASSERT_EQ(WriteConfig(*record, host), 0);
    ASSERT_TRUE(WaitRunning(0));
    ASSERT_EQ(Device(0).Running().name, "KX-RENAMED");
  }
  std::filesystem::remove(Home() / "site" / (MacStem(1) + ".ini"));
  for (int i = 0; i < 3; ++i) Device(i).ClearRequests();

  const CliRun restore = test::RunCli("restore " + dir + Ips(3) + " --password-stdin", std::string(kPassword) + "\n");
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  ASSERT_TRUE(WaitRunning(0));
  EXPECT_EQ(Device(0).Running().name, "KX-SIM-0");
  EXPECT_EQ(WriteRequests(Device(1)), 0) << "a device without a file is left alone";
  EXPECT_GT(WriteRequests(Device(2)), 0);
  EXPECT_TRUE(Contains(RowOf(restore.out, Ip(1)), "没有该设备（MAC")) << restore.out;
  EXPECT_TRUE(Contains(restore.err, Ip(1) + ": 目录中没有该设备")) << restore.err;
  EXPECT_TRUE(Contains(RowOf(restore.out, Ip(0)), "\t成功\t")) << restore.out;
  EXPECT_TRUE(Contains(restore.err, "共3台设备：2台已恢复，0台失败，1台没有参数文件未写入")) << restore.err;
}

TEST_F(FleetCliTest, RestoreUsesTheStoredPasswordAndRefusesAFileItsDeviceCannotHold) {
  // Nothing is stored, so the settings give the default password, which these devices have.
  Start(2, {}, DefaultUnlockPassword());
  const CliRun backup = test::RunCli("backup " + PathOf("b") + Ips(2));
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  const auto tooLong = Home() / "b" / (MacStem(1) + ".ini");
  ASSERT_TRUE(ProfileWriteString(tooLong, "BasicParam", "DevName", "ABCDEFGHIJK"));
  for (int i = 0; i < 2; ++i) Device(i).ClearRequests();

  // Without --password-stdin nothing is read from standard input: a wrong line there is unused.
  const CliRun restore = test::RunCli("restore " + PathOf("b") + Ips(2), "wrong\n");
  EXPECT_EQ(restore.exitCode, 1) << restore.err;
  EXPECT_TRUE(Contains(RowOf(restore.out, Ip(0)), "\t成功\t")) << restore.out;
  EXPECT_TRUE(Contains(RowOf(restore.out, Ip(1)), "BasicParam/DevName (too long)")) << restore.out;
  EXPECT_EQ(WriteRequests(Device(1)), 0) << "a refused file sends nothing";
}

TEST_F(FleetCliTest, BackupNamesADeviceWhoseOwnValuesWouldFailTheCheck) {
  kxsim::DeviceSettings settings;
  settings.ports = {kxsim::PortState{}};
  settings.ports[0].comNetLive = 0;  // TCP server with no keep-alive: no file may hold that
  Start(1, settings);
  const CliRun backup = test::RunCli("backup " + PathOf("c") + " " + Ip(0) + " --json");
  EXPECT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_TRUE(
      Contains(backup.err, "设备" + Ip(0) + "当前的参数有1个不能通过参数文件检查：Com1Param/ComNetLive (out of range)"))
      << backup.err;
  EXPECT_TRUE(Contains(backup.out, "\"CheckProblems\":[\"Com1Param/ComNetLive (out of range)\"]")) << backup.out;
  EXPECT_EQ(ReadBytes(Home() / "c" / "inventory.json"), backup.out);
}

TEST_F(FleetCliTest, BackupAndRestoreFindTheirDevicesByRange) {
  Start(2);
  const std::string range = Ip(0) + "-" + Ip(1);
  const CliRun backup = test::RunCli("backup " + PathOf("r") + " --range " + range + " --wait 500");
  EXPECT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(Home() / "r" / (MacStem(0) + ".ini")));
  EXPECT_TRUE(std::filesystem::is_regular_file(Home() / "r" / (MacStem(1) + ".ini")));

  struct Case {
    const char* name;
    std::string args;
  };
  const Case refused[] = {
      {"no devices named", "backup " + PathOf("r")},
      {"two ways of naming them", "backup " + PathOf("r") + " " + Ip(0) + " --all"},
      {"no folder", "restore --all"},
      {"a missing folder", "restore " + PathOf("none") + " " + Ip(0)},
      {"a password option for backup", "backup " + PathOf("r") + " " + Ip(0) + " --password-stdin"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Device(0).ClearRequests();
    EXPECT_EQ(test::RunCli(c.args).exitCode, 2);
    EXPECT_TRUE(Device(0).Requests().empty());
  }
}

class FleetWriteTest : public FleetCliTest {
 protected:
  void SetUp() override {
    FleetCliTest::SetUp();
    Start(2);
    template_ = PathOf("template.ini");
    ASSERT_EQ(test::RunCli("export " + Ip(0) + " " + template_).exitCode, 0);
    // Serial settings every device should take, and an address none of them should.
    ASSERT_TRUE(ProfileWriteString(template_, "Com1Param", "ComBtv", "3"));
    ASSERT_TRUE(ProfileWriteString(template_, "Com1Param", "ComDataLen", "7"));
    ASSERT_TRUE(ProfileWriteString(template_, "Com1Param", "ComStop", "1"));
    ASSERT_TRUE(ProfileWriteString(template_, "Com1Param", "ComCheck", "2"));
    ASSERT_TRUE(ProfileWriteString(template_, "NetParam", "DevIp", IpToText(bench_->SpareAddress())));
    Device(0).ClearRequests();
  }

  std::string template_;
};

TEST_F(FleetWriteTest, OneFileForTwoDevicesIsRefusedWithoutKeepAddress) {
  const CliRun run = test::RunCli("write" + Ips(2) + " --from " + template_, std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "needs --keep-address")) << run.err;
  EXPECT_TRUE(Device(0).Requests().empty());
  EXPECT_TRUE(Device(1).Requests().empty());

  const CliRun mac = test::RunCli("write" + Ips(2) + " --from " + template_ + " --keep-address --mac 00-11-22-33-44-55",
                                  std::string(kPassword) + "\n");
  EXPECT_EQ(mac.exitCode, 2);
  EXPECT_TRUE(Contains(mac.err, "--mac is for one device at a time")) << mac.err;
  EXPECT_TRUE(Device(0).Requests().empty());
}

// A value left out must not let the next option pass for it: "--dry-run" taken as the name (or
// the file) would turn a dry run into a real write.
TEST_F(FleetWriteTest, AnOptionWhereAValueBelongsIsRefusedAndNothingIsSent) {
  const struct {
    const char* what;
    std::string args;
    const char* message;
  } rows[] = {
      {"name", "write " + Ip(0) + " --from " + template_ + " --name --dry-run", "--name needs one device name"},
      {"file", "write " + Ip(0) + " --from --dry-run", "--from needs one file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const CliRun run = test::RunCli(row.args, std::string(kPassword) + "\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
    EXPECT_TRUE(Device(0).Requests().empty());
  }
}

TEST_F(FleetWriteTest, WithKeepAddressEachDeviceKeepsItsAddressAndTakesTheSerialSettings) {
  // One password line serves both devices.
  const CliRun run =
      test::RunCli("write" + Ips(2) + " --from " + template_ + " --keep-address", std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WaitRunning(i));
    const kxsim::DeviceSettings now = Device(i).Running();
    EXPECT_EQ(now.devIp, bench_->AddressOf(i)) << Ip(i);
    EXPECT_EQ(Device(i).Address(), bench_->AddressOf(i));
    ASSERT_EQ(now.ports.size(), 1u);
    EXPECT_EQ(now.ports[0].comBtv, 3);
    EXPECT_EQ(now.ports[0].comDataLen, 7);
    EXPECT_EQ(now.ports[0].comStop, 1);
    EXPECT_EQ(now.ports[0].comCheck, 2);
    EXPECT_EQ(now.name, "KX-SIM-" + std::to_string(i)) << "each keeps its own name";
    EXPECT_TRUE(Contains(RowOf(run.out, Ip(i)), "\t成功\t")) << run.out;
  }
}

TEST_F(FleetWriteTest, NameGivesEveryDeviceOneNameAndDryRunOnlyShowsIt) {
  const CliRun dry =
      test::RunCli("write" + Ips(2) + " --from " + template_ + " --keep-address --name SITE-A --dry-run");
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(Contains(dry.out, Ip(1) + ": DevName: KX-SIM-1 → SITE-A\n")) << dry.out;
  EXPECT_TRUE(Contains(dry.out, Ip(0) + ": Com1Param/ComBtv: 0 → 3\n")) << dry.out;
  EXPECT_FALSE(Contains(dry.out, "NetParam/DevIp")) << dry.out;
  EXPECT_EQ(WriteRequests(Device(0)) + WriteRequests(Device(1)), 0);

  EXPECT_EQ(test::RunCli("write " + Ip(0) + " --from " + template_ + " --name ABCDEFGHIJK").exitCode, 2);
  const CliRun run = test::RunCli("write" + Ips(2) + " --from " + template_ + " --keep-address --name SITE-A",
                                  std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WaitRunning(i));
    EXPECT_EQ(Device(i).Running().name, "SITE-A");
  }
}

}  // namespace
}  // namespace tavrel
