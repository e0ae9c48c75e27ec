// The main window's maintenance commands, run through its menu against simulated devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <random>

#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "maintenance/firmware_package.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "sim/wire.h"
#include "support/find_child.h"
#include "support/sample_record.h"
#include "support/temp_home.h"
#include "ui/edit_pwd_dlg.h"
#include "ui/ipv4_edit.h"
#include "ui/prompts.h"
#include "ui/quick_cfg_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace wire = kxsim::wire;

using kxsim::test::TextFrame;

const Bytes kSave = TextFrame(wire::kSaveAndRestart, "saver");
const Bytes kReset = TextFrame(wire::kFactoryReset, "reset");

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Acts on the next modal dialog of type D once it shows, since the menu handlers run theirs
// with exec(); gives up after `timeoutMs`. Returns a flag that tells whether one showed.
template <class D>
std::shared_ptr<bool> OnNextModal(std::function<void(D&)> act, int timeoutMs = 3000) {
  auto shown = std::make_shared<bool>(false);
  auto* timer = new QTimer;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act, shown, deadline] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      *shown = true;
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    } else if (std::chrono::steady_clock::now() > deadline) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
  return shown;
}

class MaintenanceWindowTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
    kxsim::DeviceSettings settings;
    settings.password = "secret";
    // The device is back at once after a restart, so the save that follows a factory reset is
    // never lost in the reset's restart (and retried) on a slow machine.
    bench_ = std::make_unique<kxsim::TestBench>(1, settings, 0);
    window_ = std::make_unique<CTavrelDlg>();
    // The tests decide what the record holds; no read worker renews it.
    window_->SetReadStarter([](DeviceRecordPtr, bool) {});
    record_ = CreateDeviceRecord(bench_->AddressOf(0));
    window_->Host()->PostDeviceUpdate(record_);
    QCoreApplication::processEvents();
    ASSERT_EQ(window_->CurrentDevice(), record_);
  }

  void TearDown() override {
    // A worker still running holds the record and host; the window goes before the simulator.
    QTRY_VERIFY_WITH_TIMEOUT(!record_->busy, 15000);
    window_.reset();
    bench_.reset();
    TempHome::TearDown();
  }

  kxsim::Device& Device() { return (*bench_)[0]; }
  void Trigger(int command) { window_->CommandAction(command)->trigger(); }
  std::string Log() const { return window_->Widgets()->logBox->toPlainText().toStdString(); }
  // The worker releases the record before the window hears that it ended, and only then does
  // a wait box close.
  void WaitUntilIdle() {
    QTRY_VERIFY_WITH_TIMEOUT(!record_->busy, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr), 5000);
    QCoreApplication::processEvents();
  }
  void WaitForRestart() {
    for (int i = 0; i < 100 && Device().Restarting(); ++i) QTest::qWait(10);
  }
  void ClearTraces() {
    Device().ClearRequests();
    window_->Widgets()->logBox->clear();
  }

  std::unique_ptr<kxsim::TestBench> bench_;
  std::unique_ptr<CTavrelDlg> window_;
  DeviceRecordPtr record_;
};

void FillPasswords(CDlgEditPwd& dialog, const char* oldPassword, const char* newPassword) {
  test::Child<QLineEdit>(dialog, "oldPassword")->setText(QString::fromUtf8(oldPassword));
  test::Child<QLineEdit>(dialog, "newPassword")->setText(QString::fromUtf8(newPassword));
  test::Child<QLineEdit>(dialog, "confirmPassword")->setText(QString::fromUtf8(newPassword));
  QTest::mouseClick(test::Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
}

TEST_F(MaintenanceWindowTest, ThirteenCharacterPasswordPassesAndTheDeviceGetsTwelve) {
  const auto shown = OnNextModal<CDlgEditPwd>([](CDlgEditPwd& d) { FillPasswords(d, "secret", "ABCDEFGHIJKLM"); });
  Trigger(CTavrelDlg::kChangePassword);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog closed once the device had answered";
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(wire::kUnlock, "secret"),
                                                     TextFrame(wire::kSetPassword, "ABCDEFGHIJKL"), kSave}));
  EXPECT_EQ(Log(), "修改密码成功\n重启设备成功\n");
  EXPECT_EQ(window_->Host()->ready, 1);
  WaitForRestart();
  EXPECT_EQ(Device().Running().password, "ABCDEFGHIJKL");
}

TEST_F(MaintenanceWindowTest, WrongOldPasswordIsOneLineAndNoSetPassword) {
  record_->ResultText = "";
  const auto shown = OnNextModal<CDlgEditPwd>([](CDlgEditPwd& d) { FillPasswords(d, "wrong", "fresh"); });
  Trigger(CTavrelDlg::kChangePassword);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Device().Requests(), (std::vector<Bytes>{TextFrame(wire::kUnlock, "wrong")}));
  EXPECT_EQ(Log(), "验证原始密码失败:设备状态 1\n") << "the line names the device's answer";
  EXPECT_EQ(Device().Running().password, "secret");
}

TEST_F(MaintenanceWindowTest, RestartLogsOneOfItsTwoFixedTexts) {
  struct Case {
    int refuseStatus;
    const char* line;
  };
  for (const Case& c : {Case{-1, "成功重启设备！\n"}, Case{wire::kStatusLocked, "重启设备出错\n"}}) {
    WaitForRestart();
    ClearTraces();
    Device().SetFault(wire::kSaveAndRestart, kxsim::Fault{.refuseStatus = c.refuseStatus});
    Trigger(CTavrelDlg::kRestart);
    WaitUntilIdle();
    EXPECT_EQ(Device().Requests(), std::vector<Bytes>{kSave}) << c.line;
    EXPECT_EQ(Log(), c.line);
  }
}

TEST_F(MaintenanceWindowTest, WhileTheDeviceAnswersAModalBoxRefusesInputAndCannotBeClosed) {
  Device().SetFault(wire::kSaveAndRestart, kxsim::Fault{.delayMs = 500});
  // The handler returns while the device still answers: the window keeps painting behind the box.
  Trigger(CTavrelDlg::kRestart);

  auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName().toStdString(), "deviceWaitBox");
  EXPECT_EQ(box->windowTitle().toStdString(), "重启设备");
  EXPECT_EQ(test::Child<QLabel>(*box, "waitText")->text().toStdString(), "正在等待设备应答，请稍候……");
  EXPECT_TRUE(record_->busy);
  window_->UpdateMenuStates();
  EXPECT_FALSE(window_->CommandAction(CTavrelDlg::kFactoryReset)->isEnabled());
  box->close();
  box->reject();
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_TRUE(box->isVisible());

  QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr), 5000);
  EXPECT_FALSE(record_->busy);
  EXPECT_EQ(Log(), "成功重启设备！\n");
  window_->UpdateMenuStates();
  EXPECT_TRUE(window_->CommandAction(CTavrelDlg::kFactoryReset)->isEnabled());
}

TEST_F(MaintenanceWindowTest, NoToTheResetWarningSendsNothing) {
  Prompts::QueueAnswer(QMessageBox::No);
  Trigger(CTavrelDlg::kFactoryReset);
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  const auto& warning = Prompts::ShownMessages()[0];
  // The stored text's \r is no escape the lookup knows: it stays as two visible characters.
  EXPECT_EQ(warning.text.toStdString(),
            "危险操作：\\r\n恢复出厂将会把设备所有参数恢复至出厂状态\\r\n是否真的要恢复出厂？");
  EXPECT_EQ(warning.caption.toStdString(), "提醒");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QTest::qWait(150);
  EXPECT_TRUE(Device().Requests().empty());
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(record_->busy);
}

TEST_F(MaintenanceWindowTest, YesToTheResetWarningResetsThenSaves) {
  struct Case {
    const char* what;
    std::uint8_t refused;  // 0: none
    std::vector<Bytes> requests;
    const char* log;
  };
  const Case cases[] = {
      {"both succeed", 0, {kReset, kSave}, "设备恢复出厂成功\n"},
      {"reset refused: no save", wire::kFactoryReset, {kReset}, "设备恢复出厂出错\n"},
      {"save refused", wire::kSaveAndRestart, {kReset, kSave}, "设备恢复出厂出错\n"},
  };
  for (const Case& c : cases) {
    WaitForRestart();
    ClearTraces();
    Prompts::UseTestAnswers(true);
    Device().SetFault(wire::kFactoryReset, {});
    Device().SetFault(wire::kSaveAndRestart, {});
    if (c.refused != 0) Device().SetFault(c.refused, kxsim::Fault{.refuseStatus = wire::kStatusLocked});
    Prompts::QueueAnswer(QMessageBox::Yes);
    Trigger(CTavrelDlg::kFactoryReset);
    WaitUntilIdle();
    EXPECT_EQ(Device().Requests(), c.requests) << c.what;
    EXPECT_EQ(Log(), c.log) << c.what;
  }
}

class FirmwareWindowTest : public MaintenanceWindowTest {
 protected:
  void SetUp() override {
    MaintenanceWindowTest::SetUp();
    // A key of this installation's own, so the window must take the configured one.
    WriteBytes(SettingsPath(), "[Firmware]\nPackageKey=00112233445566778899AABBCCDDEEFF0123456789ABCDEF\n");
    key_ = *ParsePackageKey("00112233445566778899AABBCCDDEEFF0123456789ABCDEF");
  }

  std::filesystem::path WritePackage(const char* name, const Bytes& image, const TripleDesKey& key) {
    const auto package = EncodePackage(image, key);
    EXPECT_TRUE(package.has_value());
    const auto path = Home() / name;
    WriteBytes(path, std::string_view(reinterpret_cast<const char*>(package->data()), package->size()));
    return path;
  }

  static void Choose(const std::filesystem::path& path) {
    Prompts::QueueFileName(QString::fromStdString(path.string()));
  }

  TripleDesKey key_{};
};

TEST_F(FirmwareWindowTest, PackageIsUploadedByteForByteWithThePacketsInTheBar) {
  const Bytes image = RandomBytes(1201, 7);  // six full packets and one of a single byte
  Choose(WritePackage("update.tqf", image, key_));
  // Slow packets, so the bar can be seen on its way.
  Device().SetFault(wire::kFirmwareData, kxsim::Fault{.delayMs = 120});
  Trigger(CTavrelDlg::kFirmware);
  EXPECT_TRUE(Prompts::ShownMessages().empty());
  EXPECT_TRUE(record_->busy);
  window_->UpdateMenuStates();
  EXPECT_FALSE(window_->CommandAction(CTavrelDlg::kFirmware)->isEnabled()) << "one upload at a time";

  QProgressBar* bar = window_->Widgets()->progressBar;
  QTRY_VERIFY_WITH_TIMEOUT(bar->text().startsWith(QStringLiteral("已发送 3/7 个数据包，剩余约 0:0")), 10000);
  EXPECT_TRUE(bar->isTextVisible());
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 9);
  EXPECT_EQ(bar->value(), 4) << "packet i moves the bar to i + 2";

  WaitUntilIdle();
  EXPECT_EQ(Device().FirmwareImage(), image);
  EXPECT_EQ(Device().FirmwareUpdates(), 1);
  EXPECT_EQ(Log(),
            "正在进入固件更新模式（较慢），请稍后……\n进入固件更新模式 成功\n开始擦除固件……\n擦除固件 成功\n"
            "正在更新固件…………\n固件更新完毕，开始重启……\n重启设备 成功\n");
  EXPECT_EQ(bar->value(), 9);
  // The text goes with the upload, once the window has seen the worker's thread end.
  QTRY_VERIFY_WITH_TIMEOUT(!bar->isTextVisible(), 5000);
  EXPECT_EQ(window_->Host()->ready, 1);
  EXPECT_TRUE(record_->FirmwareImage.empty());
}

TEST_F(FirmwareWindowTest, FailedPacketShowsItsBoxesAndLeavesTheBarAtTheLastAcknowledged) {
  Choose(WritePackage("update.tqf", RandomBytes(1201, 8), key_));
  Device().SetFault(wire::kFirmwareData, kxsim::Fault{.refuseStatus = wire::kStatusRejected});
  Trigger(CTavrelDlg::kFirmware);
  WaitUntilIdle();
  QTRY_COMPARE_WITH_TIMEOUT(Prompts::ShownMessages().size(), std::size_t{2}, 5000);
  EXPECT_EQ(Prompts::ShownMessages()[0].caption.toStdString(), "Tavrel");
  EXPECT_EQ(Prompts::ShownMessages()[0].text.toStdString(), "传送固件第0个包时出错：失败（设备状态 1）");
  EXPECT_EQ(Prompts::ShownMessages()[1].text.toStdString(), LangText("IDS_UPDATE_FAILED"));
  QProgressBar* bar = window_->Widgets()->progressBar;
  EXPECT_EQ(bar->value(), 1) << "no packet was acknowledged";
  QTRY_VERIFY_WITH_TIMEOUT(!bar->isTextVisible(), 5000);
  for (const Bytes& request : Device().Requests()) EXPECT_NE(request.at(1), wire::kEndUpdate);
}

TEST_F(FirmwareWindowTest, FilesThatAreNoPackageShowTheirBoxAndSendNothing) {
  Trigger(CTavrelDlg::kFirmware);  // the file dialog cancelled
  EXPECT_TRUE(Prompts::ShownMessages().empty());

  const auto tooShort = Home() / "short.tqf";
  WriteBytes(tooShort, std::string(100, 'x'));
  const auto tooLarge = Home() / "large.tqf";
  WriteBytes(tooLarge, std::string(2'000'041, 'x'));
  const auto folder = Home() / "folder.tqf";
  std::filesystem::create_directories(folder);
  const auto otherKey = WritePackage("other.tqf", RandomBytes(2000, 9), DefaultPackageKey());
  struct Case {
    std::filesystem::path path;
    const char* text;
  };
  const Case cases[] = {
      {Home() / "missing.tqf", "打开固件文件失败"},         {folder, "打开固件文件失败"},
      {tooShort, "固件文件太小，不是有效的固件包"},         {tooLarge, "打开固件文件太大!"},
      {otherKey, "固件包校验失败：包密钥不符或文件已损坏"},
  };
  for (const Case& c : cases) {
    Prompts::UseTestAnswers(true);
    Choose(c.path);
    Trigger(CTavrelDlg::kFirmware);
    ASSERT_EQ(Prompts::ShownMessages().size(), 1u) << c.path;
    EXPECT_EQ(Prompts::ShownMessages()[0].text.toStdString(), c.text) << c.path;
    EXPECT_EQ(Prompts::ShownMessages()[0].caption.toStdString(), LangText("IDS_FAILED")) << c.path;
    EXPECT_EQ(Prompts::ShownMessages()[0].icon, QMessageBox::Critical) << c.path;
    EXPECT_FALSE(record_->busy) << c.path;
  }
  QTest::qWait(150);
  EXPECT_TRUE(Device().Requests().empty());
  EXPECT_EQ(window_->Host()->ready, 1);
  EXPECT_EQ(Log(), "");
}

TEST_F(FirmwareWindowTest, DeviceCommandsDoNothingWithoutAnIdleCurrentDevice) {
  const auto package = WritePackage("update.tqf", RandomBytes(1100, 10), key_);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> undo;
  };
  const Case cases[] = {
      {"record busy", [&] { record_->busy = true; }, [&] { record_->busy = false; }},
      {"ready clear", [&] { window_->Host()->ready = 0; }, [&] { window_->Host()->ready = 1; }},
      {"no current device", [&] { window_->Widgets()->clearListButton->click(); }, [] {}},
  };
  for (const Case& c : cases) {
    c.arrange();
    for (int command : {CTavrelDlg::kChangePassword, CTavrelDlg::kRestart, CTavrelDlg::kFactoryReset,
                        CTavrelDlg::kFirmware, CTavrelDlg::kQuickConfig}) {
      Prompts::UseTestAnswers(true);
      Choose(package);
      Prompts::QueueAnswer(QMessageBox::Yes);
      // A dialog that opened would block the handler: close it, and let the test fail instead.
      const auto opened = OnNextModal<QDialog>([](QDialog& d) { d.done(QDialog::Rejected); }, 500);
      Trigger(command);
      QCoreApplication::processEvents();
      EXPECT_FALSE(*opened) << c.what << " " << command;
      EXPECT_TRUE(Prompts::ShownMessages().empty()) << c.what << " " << command;
    }
    c.undo();
    QTest::qWait(550);
  }
  EXPECT_TRUE(Device().Requests().empty());
  EXPECT_EQ(Log(), "");
}

// Quick configuration edits the record in memory only; no device is needed.
class QuickConfigWindowTest : public MaintenanceWindowTest {
 protected:
  void SetUp() override {
    MaintenanceWindowTest::SetUp();
    sample_ = test::SampleRecord(4, 0);
    sample_->CurrentIp = TextToIp("127.0.0.250");  // listed apart from the simulated device
    window_->Host()->PostDeviceUpdate(sample_);
    QCoreApplication::processEvents();
    ASSERT_EQ(window_->CurrentDevice(), sample_);
  }
  void TearDown() override {
    EXPECT_FALSE(sample_->busy);
    MaintenanceWindowTest::TearDown();
  }

  Ipv4Edit* PageDevIp() { return test::Child<Ipv4Edit>(*window_->Widgets()->tabs, "devIp"); }

  DeviceRecordPtr sample_;
};

TEST_F(QuickConfigWindowTest, ConfirmedValuesReachTheRecordAndThePages) {
  const auto shown = OnNextModal<CDlgQuickCfg>([this](CDlgQuickCfg& d) {
    EXPECT_TRUE(sample_->busy) << "no worker renews the ports while the dialog edits them";
    test::Child<QGroupBox>(d, "networkGroup")->setChecked(true);
    test::Child<QLineEdit>(d, "devIp")->setText(QStringLiteral("192.168.7.77"));
    test::Child<QGroupBox>(d, "serialNetGroup")->setChecked(true);
    test::Child<QLineEdit>(d, "localPort")->setText(QStringLiteral("4001"));
    test::Child<QLineEdit>(d, "localPortStep")->setText(QStringLiteral("1"));
    QTest::mouseClick(test::Child<QPushButton>(d, "okButton"), Qt::LeftButton);
  });
  Trigger(CTavrelDlg::kQuickConfig);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(sample_->DevIp, TextToIp("192.168.7.77"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sample_->Ports[static_cast<std::size_t>(i)].ComNetPort, 4001 + i);
  EXPECT_EQ(PageDevIp()->Address(), TextToIp("192.168.7.77")) << "the pages were filled from the record";
}

TEST_F(QuickConfigWindowTest, CancelChangesNothingButThePagesAreRefreshed) {
  const std::string before = test::Dump(*sample_);
  PageDevIp()->SetAddress(TextToIp("10.9.9.9"));  // typed on the page, not yet stored
  const auto shown = OnNextModal<CDlgQuickCfg>([](CDlgQuickCfg& d) {
    test::Child<QGroupBox>(d, "networkGroup")->setChecked(true);
    test::Child<QLineEdit>(d, "devIp")->setText(QStringLiteral("192.168.7.77"));
    QTest::mouseClick(test::Child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
  });
  Trigger(CTavrelDlg::kQuickConfig);
  ASSERT_TRUE(*shown);
  EXPECT_EQ(test::Dump(*sample_), before);
  EXPECT_EQ(PageDevIp()->Address(), sample_->DevIp);
  EXPECT_TRUE(Prompts::ShownMessages().empty());
}

}  // namespace
}  // namespace tavrel
