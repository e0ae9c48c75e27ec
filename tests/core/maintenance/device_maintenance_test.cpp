/*
 * Runs the password change, the restart and the factory reset against one simulated device, then
 * compares the return code, the request frames the device recorded and the lines the host logged.
 * A test plants a fault for one command code with SetFault, calls the flow and reads these records
 * back. Frames are compared whole and in order, so an extra retry or a skipped step shows as a
 * difference.
 */
#include "maintenance/device_maintenance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/maintenance/flow_test_host.h"
#include "lang/language.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using kxsim::test::TextFrame;

const Bytes kSave = TextFrame(0x0D, "saver");
const Bytes kReset = TextFrame(0x0C, "reset");

class DeviceMaintenanceTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    kxsim::DeviceSettings settings;
    settings.password = "secret";
    // The device is back at once after a restart, so the save that follows a factory reset is
    // never lost in the reset's restart (and retried) on a slow machine.
    bench_ = std::make_unique<kxsim::TestBench>(1, settings, 0);
    record_ = CreateDeviceRecord(bench_->AddressOf(0));
  }

  kxsim::Device& Device() { return (*bench_)[0]; }
  DeviceRecord& Record() { return *record_; }
  // Polls at most 100 times with 10 ms between, about a second, and returns either way without
  // failing; the check that follows it reports a device that is still restarting.
  void WaitForRestart() {
    for (int i = 0; i < 100 && Device().Restarting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Declared before record_ and so destroyed after it: the simulated device outlives the record
  // made from its address.
  std::unique_ptr<kxsim::TestBench> bench_;
  DeviceRecordPtr record_;
  test::RecordingHost host_;
};

TEST_F(DeviceMaintenanceTest, PasswordChangeUnlocksSetsTwelveBytesAndRestarts) {
  // The new password has 13 letters and the 0x0B frame carries the first 12, so the M is cut off.
  ASSERT_EQ(ChangePassword(Record(), "secret", "ABCDEFGHIJKLM", host_), 0);
  EXPECT_EQ(Device().Requests(),
            (std::vector<Bytes>{TextFrame(0x02, "secret"), TextFrame(0x0B, "ABCDEFGHIJKL"), kSave}));
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"修改密码成功", "重启设备成功"}));
  // The record keeps the whole new password, so a later unlock sends all 13 bytes.
  EXPECT_EQ(std::string(Record().UnlockPwd.begin(), Record().UnlockPwd.end()), "ABCDEFGHIJKLM");
  WaitForRestart();
  EXPECT_EQ(Device().Running().password, "ABCDEFGHIJKL");
}

TEST_F(DeviceMaintenanceTest, AWrongOldPasswordIsOneLineAndNothingMore) {
  Record().ResultText = "earlier text";
  EXPECT_NE(ChangePassword(Record(), "wrong", "newpass", host_), 0);
  // A refusal is an answer, so the unlock goes out once; a lost reply, as in the next test, is
  // tried three times.
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(0x02, "wrong")}));
  // The line names the device's answer, never what an earlier command left in ResultText.
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"验证原始密码失败:设备状态 1"}));
  EXPECT_EQ(Device().Running().password, "secret");
}

TEST_F(DeviceMaintenanceTest, ALostUnlockReplyNamesTheReason) {
  // Three dropped replies use up the three attempts, so the flow ends with a receive error instead
  // of a device status. The short time-out keeps the three waits brief.
  Device().SetFault(0x02, kxsim::Fault{.dropFirst = 3});
  Record().Link->ReceiveTimeout = 100;
  EXPECT_NE(ChangePassword(Record(), "secret", "newpass", host_), 0);
  ASSERT_EQ(host_.lines.size(), 1u);
  EXPECT_EQ(host_.lines[0], "验证原始密码失败:" + LangText("IDS_RECV_ERR"));
  EXPECT_EQ(Device().Requests().size(), 3u);
}

TEST_F(DeviceMaintenanceTest, ARefusedNewPasswordIsNotSaved) {
  // The unlock passes and 0x0B is refused; status 2 comes back as the return value and no save may
  // follow.
  Device().SetFault(0x0B, kxsim::Fault{.refuseStatus = 2});
  EXPECT_EQ(ChangePassword(Record(), "secret", "newpass", host_), 2);
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(0x02, "secret"), TextFrame(0x0B, "newpass")}));
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"修改密码失败"}));
}

TEST_F(DeviceMaintenanceTest, AFailedSaveAfterThePasswordIsLogged) {
  Device().SetFault(0x0D, kxsim::Fault{.refuseStatus = 2});
  EXPECT_EQ(ChangePassword(Record(), "secret", "newpass", host_), 2);
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"修改密码成功", "重启设备失败"}));
}

TEST_F(DeviceMaintenanceTest, RestartSendsOneSaveWithItsFixedTexts) {
  EXPECT_EQ(RestartDevice(Record(), host_), 0);
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{kSave}));
  // The first save restarts the device, so the second command waits until it answers again.
  WaitForRestart();
  Device().SetFault(0x0D, kxsim::Fault{.refuseStatus = 2});
  EXPECT_NE(RestartDevice(Record(), host_), 0);
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"成功重启设备！", "重启设备出错"}));
}

TEST_F(DeviceMaintenanceTest, RestartTextsComeFromTheLanguageFile) {
  EXPECT_EQ(RestartDevice(Record(), host_), 0);
  // The file changes between two calls with no new SelectLanguage, so the flow has to look its
  // text up at each call.
  WriteBytes(LanguagePath(), test::Utf16LeFile("[Setting]\nLanguage=English\n[String]\nIDS_RESTART_DEV_SUCC=done\n"));
  EXPECT_EQ(RestartDevice(Record(), host_), 0);
  // A file that lacks the key (an English one here) shows the built-in English text.
  Device().SetFault(0x0D, kxsim::Fault{.refuseStatus = 2});
  EXPECT_NE(RestartDevice(Record(), host_), 0);
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"成功重启设备！", "done", "Restarting the device failed"}));
}

TEST_F(DeviceMaintenanceTest, FactoryResetThenSave) {
  EXPECT_EQ(ResetDevice(Record(), host_), 0);
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{kReset, kSave}));
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"设备恢复出厂成功"}));
}

TEST_F(DeviceMaintenanceTest, AFailingFactoryResetLogsOnceAndSendsNoSave) {
  Device().SetFault(0x0C, kxsim::Fault{.refuseStatus = 2});
  EXPECT_EQ(ResetDevice(Record(), host_), 2);
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{kReset}));
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"设备恢复出厂出错"}));
}

TEST_F(DeviceMaintenanceTest, AFailingSaveAfterTheResetIsTheSameError) {
  // The reset itself is accepted and the save refused. The log line equals that of a refused
  // reset; the two cases differ only in the recorded requests.
  Device().SetFault(0x0D, kxsim::Fault{.refuseStatus = 2});
  EXPECT_EQ(ResetDevice(Record(), host_), 2);
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{kReset, kSave}));
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"设备恢复出厂出错"}));
}

}  // namespace
}  // namespace tavrel
