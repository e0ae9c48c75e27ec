/*
 * Runs the real client and packer as child processes against a simulated device, and checks exit
 * codes, what goes to each output stream and the exact requests the device received.
 * MaintenanceCliTest sets up one device per test, whose request record shows what was sent and,
 * just as important, what was not. FirmwareSignalTest adds a slowed upload: a test starts it,
 * waits until the device has seen a certain command, and only then signals, so the signal falls in
 * a known phase. Throughout, exit code 2 means bad usage and 1 a failed operation.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "cli/cli_child.h"
#include "maintenance/firmware_package.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CliRun;
using namespace std::chrono_literals;

CliRun Cli(const std::string& args, const std::string& input = "") {
  return test::RunProgram(TAVREL_CLI_PATH, args, input);
}
CliRun Pack(const std::string& args) { return test::RunProgram(TQFPACK_PATH, args); }

// The fixed seed gives the same bytes on each run, so a failure can be repeated; a test may pass
// another seed.
Bytes RandomImage(std::size_t size, unsigned seed = 3) {
  std::mt19937 random(seed);
  Bytes image(size);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

using kxsim::test::TextFrame;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MaintenanceCliTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    kxsim::DeviceSettings settings;
    // The passwd tests must give this as the old password for the device to accept it.
    settings.password = "secret";
    // The device is back at once after a restart, so the save that follows a factory reset is
    // never lost in the reset's restart (and retried) on a slow machine.
    bench_ = std::make_unique<kxsim::TestBench>(1, settings, 0);
    ip_ = IpToText(bench_->AddressOf(0));
  }

  kxsim::Device& Device() { return (*bench_)[0]; }
  std::string PathOf(const std::string& name) const { return (Home() / name).string(); }
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    WriteBytes(Home() / name, std::string(bytes.begin(), bytes.end()));
    return PathOf(name);
  }
  Bytes ReadFile(const std::string& name) {
    const std::string bytes = ReadBytes(Home() / name);
    return Bytes(bytes.begin(), bytes.end());
  }

  std::unique_ptr<kxsim::TestBench> bench_;
  std::string ip_;
};

TEST_F(MaintenanceCliTest, PasswdReadsOldThenNewFromStandardInput) {
  const CliRun run = Cli("passwd " + ip_, "secret\nABCDEFGHIJKLM\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The closing line is the result; the step before it is log.
  EXPECT_EQ(run.out, "重启设备成功\n");
  EXPECT_EQ(run.err, "修改密码成功\n");
  // The order is the point: the old password is checked first, then the new one is sent, then the
  // save. The 13 characters typed are accepted, and the frame carries the first 12 of them, A to
  // L.
  EXPECT_EQ(Device().Requests(),
            (std::vector<Bytes>{TextFrame(0x02, "secret"), TextFrame(0x0B, "ABCDEFGHIJKL"), TextFrame(0x0D, "saver")}));
}

TEST_F(MaintenanceCliTest, PasswdWithAWrongOldPasswordSendsNoNewOne) {
  const CliRun run = Cli("passwd " + ip_, "wrong\nnewpass\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("验证原始密码失败:", 0), 0u) << run.err;
  // The first newline must be the last character. The prefix check above rules out an empty text,
  // for which both sides would be npos.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  // The refused check is the only request, so the new password never leaves the program.
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(0x02, "wrong")}));
}

TEST_F(MaintenanceCliTest, PasswdRefusesBadInputWithoutSending) {
  struct Case {
    const char* what;
    std::string args;
    std::string input;
    const char* message;
  };
  // The limit is tried from above here: 14 characters are refused, while the 13 of the first
  // passwd test go through.
  const Case cases[] = {
      {"no new password", "passwd " + ip_, "secret\n", "expected the old and the new password"},
      {"new password too long", "passwd " + ip_, "secret\nABCDEFGHIJKLMN\n", "请输入不多于 13 个的字符。"},
      {"no address", "passwd", "", "usage"},
      {"bad address", "passwd 300.1.1.1", "", "not an IPv4 address"},
      {"extra argument", "passwd " + ip_ + " x", "secret\nnew\n", "usage"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args, c.input);
    EXPECT_EQ(run.exitCode, 2) << c.what;
    EXPECT_TRUE(Contains(run.err, c.message)) << c.what << ": " << run.err;
  }
  // One check after the loop is enough, because the record would keep a request from any of the
  // cases.
  EXPECT_TRUE(Device().Requests().empty());
}

TEST_F(MaintenanceCliTest, RestartSavesAndRestarts) {
  const CliRun run = Cli("restart " + ip_);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "成功重启设备！\n");
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(0x0D, "saver")}));
  // The first command restarts the device; the pause keeps the second run clear of that restart.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // From here on the device refuses the save, so the same command has to move its closing line
  // from standard output to standard error.
  Device().SetFault(0x0D, kxsim::Fault{.refuseStatus = 2});
  const CliRun refused = Cli("restart " + ip_);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "重启设备出错\n");
}

TEST_F(MaintenanceCliTest, ResetNeedsYes) {
  // Without --yes this is bad usage, settled before anything goes out, so the empty record below
  // is part of the promise.
  const CliRun refused = Cli("reset " + ip_);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(refused.err, "--yes")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "nothing was sent")) << refused.err;
  EXPECT_TRUE(Device().Requests().empty());

  const CliRun run = Cli("reset " + ip_ + " --yes");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "设备恢复出厂成功\n");
  // The reset alone is not the end: a successful one is followed by the same save that restart
  // sends.
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(0x0C, "reset"), TextFrame(0x0D, "saver")}));
}

TEST_F(MaintenanceCliTest, AFailingFactoryResetIsReportedOnce) {
  Device().SetFault(0x0C, kxsim::Fault{.refuseStatus = 2});
  const CliRun run = Cli("reset " + ip_ + " --yes");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // Compared as a whole, so a second message about the save would fail the test.
  EXPECT_EQ(run.err, "设备恢复出厂出错\n");
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(0x0C, "reset")}));
}

TEST_F(MaintenanceCliTest, APackagedImageArrivesByteForByte) {
  // At 200 bytes a packet, 1201 bytes make six full packets and one byte more, which is why 7/7 is
  // expected below.
  const Bytes image = RandomImage(1201);
  WriteFile("image.bin", image);
  const CliRun pack = Pack(PathOf("image.bin") + " -o " + PathOf("image.tqf"));
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  // The package is 40 bytes longer than this image.
  EXPECT_EQ(ReadFile("image.tqf").size(), 1241u);

  const CliRun run = Cli("firmware " + ip_ + " " + PathOf("image.tqf"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Device().FirmwareImage(), image);
  // The end command's outcome is the result; the steps and the progress are status.
  EXPECT_EQ(run.out, "重启设备 成功\n");
  EXPECT_TRUE(Contains(run.err, "进入固件更新模式 成功\n")) << run.err;
  EXPECT_TRUE(Contains(run.err, "已发送 7/7 个数据包")) << run.err;
  EXPECT_FALSE(Contains(run.err, "重启设备 成功")) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "no bar drawn when the error stream is not a terminal";
}

TEST_F(MaintenanceCliTest, FirmwareFailuresGoToStandardError) {
  const Bytes image = RandomImage(1500);
  const auto package = EncodePackage(image, DefaultPackageKey());
  ASSERT_TRUE(package);
  // A copy, so that the undamaged package is still there for the last part of the test.
  Bytes damaged = *package;
  // Flipping one bit keeps the length right, so only a check of the content can notice the damage.
  damaged[damaged.size() - 30] ^= 1;
  WriteFile("damaged.tqf", damaged);
  const CliRun refused = Cli("firmware " + ip_ + " " + PathOf("damaged.tqf"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "固件包校验失败：包密钥不符或文件已损坏\n");
  // The package is checked before the device is contacted; a bad file must not put it into update
  // mode.
  EXPECT_TRUE(Device().Requests().empty());

  // A package that is not there leaves no argument naming a file: bad usage, before any device.
  const CliRun missing = Cli("firmware " + ip_ + " " + PathOf("missing.tqf"));
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(Contains(missing.err, "neither an existing file nor an IPv4 address A.B.C.D: " + PathOf("missing.tqf") +
                                        "; nothing was sent\n"))
      << missing.err;
  EXPECT_TRUE(Device().Requests().empty());

  WriteFile("good.tqf", *package);
  // Refuses the data packets but not the commands before them, so the upload fails at packet 0
  // with the device already being updated.
  Device().SetFault(0xFC, kxsim::Fault{.refuseStatus = 2});
  const CliRun failed = Cli("firmware " + ip_ + " " + PathOf("good.tqf"));
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(Contains(failed.err, "传送固件第0个包时出错：")) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "---更新固件失败，请勿断电或者重启设备，请重新更新固件\n")) << failed.err;
  EXPECT_EQ(failed.out, "");
  const auto requests = Device().Requests();
  ASSERT_FALSE(requests.empty());
  // Byte 1 of a request is its command code. A data packet as the last request shows that no end
  // command followed the failure.
  EXPECT_EQ(requests.back()[1], 0xFC);
}

// An upload of 100 packets, each answered 10 ms late, so that the program can be signalled while
// it runs, as a child process of the test.
class FirmwareSignalTest : public MaintenanceCliTest {
 protected:
  static constexpr int kPackets = 100;

  void SetUp() override {
    MaintenanceCliTest::SetUp();
    // 100 * 200 - 50 is 19950 bytes: 99 full packets and one of 150, so the count is still
    // kPackets. With 10 ms for each answer the data phase lasts at least about a second.
    image_ = RandomImage(kPackets * 200 - 50, 11);
    const auto package = EncodePackage(image_, DefaultPackageKey());
    ASSERT_TRUE(package);
    package_ = WriteFile("slow.tqf", *package);
    Device().SetFault(0xFC, kxsim::Fault{.delayMs = 10});
  }

  std::unique_ptr<test::ChildProcess> StartUpload(
      test::ChildProcess::Output output = test::ChildProcess::Output::kFiles) {
    auto upload = std::make_unique<test::ChildProcess>(
        TAVREL_CLI_PATH, std::vector<std::string>{"firmware", ip_, package_}, Home(), output);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(upload->Started());
    return upload;
  }

  // Counts the requests whose second byte is `code`; the size check keeps a shorter request from
  // being read past its end.
  int Received(std::uint8_t code) {
    int count = 0;
    for (const Bytes& request : Device().Requests()) count += request.size() > 1 && request[1] == code ? 1 : 0;
    return count;
  }
  // Once the device has recorded the command, the client has sent it and has reached that phase,
  // which a fixed sleep could not guarantee.
  bool WaitForRequest(std::uint8_t code) {
    return kxsim::test::WaitUntil([&] { return Received(code) > 0; }, 15s);
  }

  Bytes image_;
  std::string package_;
};

TEST_F(FirmwareSignalTest, OneSignalInTheDataPhaseExplainsAndTheUploadCompletes) {
  auto upload = StartUpload();
  ASSERT_TRUE(WaitForRequest(0xFC));
  upload->Signal(SIGINT);
  // Far longer than the upload needs, since a single signal must let all 100 packets go through.
  const auto status = upload->Wait(60s);
  ASSERT_EQ(test::ExitCode(status), 0) << upload->Err();
  EXPECT_EQ(Device().FirmwareImage(), image_);
  EXPECT_EQ(upload->Out(), "重启设备 成功\n");
  const std::string err = upload->Err();
  EXPECT_TRUE(Contains(err, "if it stopped now, the device stays in update mode without a whole firmware")) << err;
  EXPECT_TRUE(Contains(err, "again within 5 s to stop after the current command")) << err;
  EXPECT_FALSE(Contains(err, "stopped on request")) << err;
}

// Fails for as long as the upload does not look at stopRequested between its commands.
TEST_F(FirmwareSignalTest, TwoSignalsStopAfterThePacketInFlightAndNameTheDevicesState) {
  auto upload = StartUpload();
  ASSERT_TRUE(WaitForRequest(0xFC));
  upload->Signal(SIGINT);
  // Long enough for the first signal to be handled, as two pending SIGINTs would merge, and well
  // inside the 5 s window. At 10 ms or more a packet, at most about 20 of the 100 go out
  // meanwhile.
  std::this_thread::sleep_for(200ms);
  upload->Signal(SIGINT);
  const auto status = upload->Wait(5s);
  ASSERT_TRUE(status) << "still uploading 5 s after the second signal: " << upload->Err();
  EXPECT_EQ(test::ExitCode(status), 1) << upload->Err();
  // Each packet is sent only after the one before it was acknowledged, and none after the stop.
  const int sent = Received(0xFC);
  EXPECT_LT(sent, kPackets);
  const std::string err = upload->Err();
  EXPECT_TRUE(Contains(err, "stopping after the current command")) << err;
  EXPECT_TRUE(Contains(err, "the device is in update mode, " + std::to_string(sent) + " of " +
                                std::to_string(kPackets) + " packets acknowledged"))
      << err;
  EXPECT_EQ(Received(0xFD), 0) << "an end command after the stop";
  // Without an end command the device stays in update mode, which is just what the message has to
  // tell the user.
  EXPECT_TRUE(Device().InUpdateMode());
  EXPECT_EQ(upload->Out(), "");
}

// A stop asked for during one of the two slow commands says that it waits for that command, and
// sends nothing after it.
TEST_F(FirmwareSignalTest, TwoSignalsDuringASlowCommandWaitForItAndSendNothingMore) {
  struct Case {
    std::uint8_t slow;
    std::uint8_t next;
    const char* note;
  };
  // Each row names the command that is held up, the one that would come next and must not be sent,
  // and the reason the user is given for the wait.
  const Case cases[] = {
      {0xFA, 0xFB, "waiting for the device to enter update mode first, which can take up to 9 s"},
      {0xFB, 0xFC, "waiting for the erase to end first, which can take up to 5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // Both rounds use the same device, so the record is emptied to let the counts below concern
    // this upload alone.
    Device().ClearRequests();
    // 1.5 s keeps the command unanswered while both signals arrive 100 ms apart, yet ends well
    // within the 5 s allowed for the exit.
    Device().SetFault(c.slow, kxsim::Fault{.delayMs = 1500});
    auto upload = StartUpload();
    ASSERT_TRUE(WaitForRequest(c.slow));
    upload->Signal(SIGTERM);
    std::this_thread::sleep_for(100ms);
    upload->Signal(SIGHUP);
    const auto status = upload->Wait(5s);
    ASSERT_TRUE(status) << upload->Err();
    EXPECT_EQ(test::ExitCode(status), 1) << upload->Err();
    const std::string err = upload->Err();
    EXPECT_TRUE(Contains(err, c.note)) << err;
    // The command under way is still completed, so the device is in update mode although no data
    // was sent.
    EXPECT_TRUE(Contains(err, "the device is in update mode, 0 of 100 packets acknowledged")) << err;
    EXPECT_EQ(Received(c.next), 0) << "sent after the stop";
    EXPECT_TRUE(Device().InUpdateMode());
    // Otherwise 0xFA would stay slow in the second round, where only 0xFB is meant to be. That
    // round also begins with the device still in update mode.
    Device().SetFault(c.slow, kxsim::Fault{});
  }
}

TEST_F(FirmwareSignalTest, OutputToAClosedPipeCannotCutTheUpload) {
  // Writing to a pipe without a reader raises SIGPIPE, whose default action would end the program
  // in the middle of the update. There is no output to read back, so the exit code and the
  // device's image are the evidence.
  auto upload = StartUpload(test::ChildProcess::Output::kClosedPipe);
  EXPECT_EQ(test::ExitCode(upload->Wait(60s)), 0);
  EXPECT_EQ(Device().FirmwareImage(), image_);
}

TEST_F(MaintenanceCliTest, PackerKeyComesFromTheOptionOrTheSettings) {
  const Bytes image = RandomImage(4000);
  WriteFile("image.bin", image);
  // 48 hexadecimal digits, which is 24 bytes; the four digits tried in PackerRefusals are bad
  // usage.
  const std::string key = "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0124";
  const auto custom = ParsePackageKey(key);
  ASSERT_TRUE(custom);

  ASSERT_EQ(Pack(PathOf("image.bin") + " -o " + PathOf("a.tqf") + " --key " + key).exitCode, 0);
  EXPECT_EQ(DecodePackage(ReadFile("a.tqf"), *custom).image, image);
  // The counter-check: if the option had been ignored, the package would open with the default
  // key.
  EXPECT_EQ(DecodePackage(ReadFile("a.tqf"), DefaultPackageKey()).errorKey, "IDS_FIRMFILE_KEY_ERR");

  ASSERT_EQ(Pack(PathOf("image.bin") + " -o " + PathOf("b.tqf")).exitCode, 0);
  EXPECT_EQ(DecodePackage(ReadFile("b.tqf"), DefaultPackageKey()).image, image);

  // Must come after the first two packages: once the setting exists, a run without --key no longer
  // uses the default key, as the third one shows.
  std::filesystem::create_directories(SettingsFolder());
  ASSERT_TRUE(ProfileWriteString(SettingsPath(), "Firmware", "PackageKey", key));
  ASSERT_EQ(Pack(PathOf("image.bin") + " -o " + PathOf("c.tqf")).exitCode, 0);
  EXPECT_EQ(DecodePackage(ReadFile("c.tqf"), *custom).image, image);
  // And the upload decodes it with the same setting.
  const CliRun run = Cli("firmware " + ip_ + " " + PathOf("c.tqf"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Device().FirmwareImage(), image);
}

TEST_F(MaintenanceCliTest, PackerRefusals) {
  // One byte shorter than image.bin, which serves as the usable input in the other cases, so this
  // file is turned down for its size.
  WriteFile("small.bin", RandomImage(1023));
  WriteFile("image.bin", RandomImage(1024));
  struct Case {
    std::string args;
    int exitCode;
  };
  // Faults in the command line itself give 2: no output, no input, a short key, an option without
  // its value or an unknown one. Faults met with the files give 1: an image too small, missing or
  // a folder, and an output folder that does not exist.
  const Case cases[] = {
      {PathOf("image.bin"), 2},
      {"-o " + PathOf("x.tqf"), 2},
      {PathOf("image.bin") + " -o " + PathOf("x.tqf") + " --key 1234", 2},
      {PathOf("image.bin") + " -o", 2},
      {PathOf("image.bin") + " -o " + PathOf("x.tqf") + " --bogus", 2},
      {PathOf("small.bin") + " -o " + PathOf("x.tqf"), 1},
      {PathOf("missing.bin") + " -o " + PathOf("x.tqf"), 1},
      {Home().string() + " -o " + PathOf("x.tqf"), 1},
      {PathOf("image.bin") + " -o " + PathOf("no/such/folder/x.tqf"), 1},
  };
  for (const Case& c : cases) {
    const CliRun run = Pack(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
    EXPECT_FALSE(run.err.empty()) << c.args;
  }
  // Checked once for all the cases that name x.tqf here: a refused run must not leave a package,
  // not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(Home() / "x.tqf"));
}

}  // namespace
}  // namespace tavrel
