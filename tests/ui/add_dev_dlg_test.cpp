#include "ui/add_dev_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <mutex>

#include "app/flow_host.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "sim/test_bench.h"
#include "sim/wire.h"
#include "support/find_child.h"
#include "support/temp_home.h"
#include "ui/ipv4_edit.h"

namespace tavrel {
namespace {

// Keeps what the dialog sends to the main window.
class RecordingHost : public FlowHost {
 public:
  void PostLog(const std::string& line, int kind) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(line);
    kinds_.push_back(kind);
  }
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) override {
    const std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  int ShowMessage(const std::string&, const std::string&, int) override { return 1; }
  void PostSearchEnded() override {}

  std::vector<std::string> Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<int> Kinds() const {
    const std::lock_guard lock(mutex_);
    return kinds_;
  }
  std::vector<DeviceRecordPtr> Records() const {
    const std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<int> kinds_;
  std::vector<DeviceRecordPtr> records_;
};

constexpr int kProbeWaitMs = 6000;  // three tries of 800 ms and more, with room for a slow machine
const std::string kStartLine = "开始探测设备，请稍后";

class AddDevDlgTest : public test::TempHome {
 protected:
  struct Controls {
    explicit Controls(const QDialog& d)
        : addressLabel(test::Child<QLabel>(d, "addressLabel")),
          deviceAddress(test::Child<Ipv4Edit>(d, "deviceAddress")),
          okButton(test::Child<QPushButton>(d, "okButton")),
          cancelButton(test::Child<QPushButton>(d, "cancelButton")) {}
    QLabel* addressLabel;
    Ipv4Edit* deviceAddress;
    QPushButton* okButton;
    QPushButton* cancelButton;
  };

  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    settings_.lastAddAddress = TextToIp("192.168.1.5");
  }

  std::string StoredDevIp() const { return ProfileReadString(SettingsPath(), "DevAdd", "DevIp", "<none>", 99); }

  AppSettings settings_;
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
  kxsim::TestBench bench_{1};
};

TEST_F(AddDevDlgTest, OpensAtTheLastAddedAddress) {
  settings_.lastAddAddress = TextToIp("10.20.30.40");
  CDlgAddDev dialog(settings_, host_);
  EXPECT_EQ(Controls(dialog).deviceAddress->Address(), TextToIp("10.20.30.40"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("添加设备"));
  EXPECT_EQ(Controls(dialog).addressLabel->text(), QStringLiteral("设备地址:"));
  EXPECT_EQ(Controls(dialog).addressLabel->buddy(), Controls(dialog).deviceAddress);
}

TEST_F(AddDevDlgTest, AnsweringDeviceIsHandedToTheWindowAndRemembered) {
  const std::uint32_t address = bench_.AddressOf(0);
  ASSERT_FALSE(std::filesystem::exists(SettingsFolder()));
  CDlgAddDev dialog(settings_, host_);
  dialog.show();
  Controls(dialog).deviceAddress->SetAddress(address);
  QSignalSpy ended(&dialog, &CDlgAddDev::ProbeEnded);
  QTest::mouseClick(Controls(dialog).okButton, Qt::LeftButton);

  EXPECT_EQ(host_->Lines(), std::vector<std::string>{kStartLine}) << "the first line goes out before the probe";
  ASSERT_TRUE(ended.wait(kProbeWaitMs));
  EXPECT_EQ(ended.front().front().toInt(), 0);
  EXPECT_EQ(host_->Lines(), std::vector<std::string>{kStartLine});
  EXPECT_EQ(host_->Kinds(), std::vector<int>{0});
  const auto records = host_->Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->CurrentIp, address);
  EXPECT_EQ(records[0]->NameText(), "KX-SIM-0");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(settings_.lastAddAddress, address);
  EXPECT_EQ(StoredDevIp(), IpToText(address)) << "the settings folder is created when missing";
}

TEST_F(AddDevDlgTest, SilentAddressLogsTheFailureAndStaysOpen) {
  const std::uint32_t silent = bench_.SpareAddress();
  CDlgAddDev dialog(settings_, host_);
  dialog.show();
  const Controls ui(dialog);
  ui.deviceAddress->SetAddress(silent);
  QSignalSpy ended(&dialog, &CDlgAddDev::ProbeEnded);
  QTest::mouseClick(ui.okButton, Qt::LeftButton);

  // While the probe runs the dialog paints but takes no input, Escape included.
  EXPECT_TRUE(dialog.Probing());
  EXPECT_FALSE(ui.okButton->isEnabled());
  EXPECT_FALSE(ui.cancelButton->isEnabled());
  EXPECT_FALSE(ui.deviceAddress->isEnabled());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());

  ASSERT_TRUE(ended.wait(kProbeWaitMs));
  EXPECT_NE(ended.front().front().toInt(), 0);
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kStartLine, "添加失败：接收数据失败"}));
  EXPECT_TRUE(host_->Records().empty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ui.deviceAddress->Address(), silent) << "the typed address stays for a correction";
  EXPECT_TRUE(ui.okButton->isEnabled());
  EXPECT_TRUE(ui.deviceAddress->isEnabled());
  EXPECT_EQ(settings_.lastAddAddress, TextToIp("192.168.1.5"));
  EXPECT_EQ(StoredDevIp(), "<none>");

  // Corrected and tried again: the same dialog now adds the device.
  ui.deviceAddress->SetAddress(bench_.AddressOf(0));
  QTest::mouseClick(ui.okButton, Qt::LeftButton);
  ASSERT_TRUE(ended.wait(kProbeWaitMs));
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kStartLine, "添加失败：接收数据失败", kStartLine}));
  EXPECT_EQ(host_->Records().size(), 1u);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AddDevDlgTest, CancelProbesAndStoresNothing) {
  CDlgAddDev dialog(settings_, host_);
  dialog.show();
  Controls(dialog).deviceAddress->SetAddress(bench_.AddressOf(0));
  QTest::mouseClick(Controls(dialog).cancelButton, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(host_->Lines().empty());
  EXPECT_TRUE(bench_[0].Requests().empty());
  EXPECT_EQ(StoredDevIp(), "<none>");
}

TEST_F(AddDevDlgTest, DialogDestroyedDuringTheProbeGetsNoCallFromTheWorker) {
  // The device answers late but within the time-out, so a result would arrive.
  bench_[0].SetFault(kxsim::wire::kSearch, kxsim::Fault{.delayMs = 300});
  auto* dialog = new CDlgAddDev(settings_, host_);
  dialog->show();
  Controls(*dialog).deviceAddress->SetAddress(bench_.AddressOf(0));
  QTest::mouseClick(Controls(*dialog).okButton, Qt::LeftButton);
  delete dialog;

  QTest::qWait(1200);
  EXPECT_EQ(bench_[0].Requests().size(), 1u) << "the probe did run";
  EXPECT_EQ(host_->Lines(), std::vector<std::string>{kStartLine});
  EXPECT_TRUE(host_->Records().empty());
  EXPECT_EQ(settings_.lastAddAddress, TextToIp("192.168.1.5"));
  EXPECT_EQ(StoredDevIp(), "<none>");
}

}  // namespace
}  // namespace tavrel
