// The questions the main window asks before it loads a faulty parameter file and before it
// closes while a device is being changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <future>
#include <random>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "maintenance/firmware_package.h"
#include "params/param_file.h"
#include "sim/test_bench.h"
#include "sim/wire.h"
#include "support/temp_home.h"
#include "ui/prompts.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

class MainWindowQuestionTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
  }

  // A window whose read workers do nothing, with one two-port device as current.
  std::unique_ptr<CTavrelDlg> WindowWithDevice(DeviceRecordPtr record) {
    auto window = std::make_unique<CTavrelDlg>();
    window->SetReadStarter([](DeviceRecordPtr, bool) {});
    window->Host()->PostDeviceUpdate(std::move(record));
    QCoreApplication::processEvents();
    return window;
  }

  static DeviceRecordPtr TwoPortRecord(std::uint32_t address = TextToIp("127.0.0.9")) {
    auto record = std::make_shared<DeviceRecord>(address);
    record->DisplayName = "KX";
    record->PortCount = 2;
    record->Ports.resize(2);
    for (PortParams& port : record->Ports) {
      port.ComDataLen = 8;
      port.ComNetLive = 30;
    }
    record->Ports[1].ComNetPort = 4002;
    record->DevIp = TextToIp("192.168.1.100");
    return record;
  }

  static const Prompts::Shown& LastShown() { return Prompts::ShownMessages().back(); }
  static void ExpectYesNoWithNoDefault(const Prompts::Shown& shown) {
    EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shown.defaultButton, QMessageBox::No);
  }
};

TEST_F(MainWindowQuestionTest, ExportOntoAFileTooLargeToReadSaysSoAndKeepsIt) {
  const DeviceRecordPtr record = TwoPortRecord();
  auto window = WindowWithDevice(record);
  const auto file = Home() / "huge.ini";
  std::string big(kMaxProfileBytes + 1, ';');
  WriteBytes(file, big);
  Prompts::QueueFileName(QString::fromStdString(file.string()));
  window->CommandAction(CTavrelDlg::kExport)->trigger();
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_TRUE(LastShown().text.contains(QStringLiteral("未导出，文件保持原样"))) << LastShown().text.toStdString();
  EXPECT_TRUE(ReadBytes(file) == big) << "the file changed";
}

TEST_F(MainWindowQuestionTest, FaultyFileLoadsOnlyAfterYes) {
  const DeviceRecordPtr record = TwoPortRecord();
  auto window = WindowWithDevice(record);
  const auto file = Home() / "params.ini";
  ASSERT_TRUE(ExportParams(*record, file));
  const auto import = [&](std::optional<QMessageBox::StandardButton> answer) {
    Prompts::QueueFileName(QString::fromStdString(file.string()));
    if (answer) Prompts::QueueAnswer(*answer);
    window->CommandAction(CTavrelDlg::kImport)->trigger();
  };

  ASSERT_TRUE(ProfileWriteString(file, "Com2Param", "ComNetPort", "4999"));
  import(std::nullopt);
  EXPECT_TRUE(Prompts::ShownMessages().empty()) << "a good file loads without a question";
  EXPECT_EQ(record->Ports[1].ComNetPort, 4999);

  ASSERT_TRUE(ProfileWriteString(file, "Com2Param", "ComNetPort", "5000"));
  ASSERT_TRUE(ProfileWriteString(file, "Com2Param", "ComNetLive", "0"));  // a TCP server's keep-alive
  ASSERT_TRUE(ProfileWriteString(file, "NetParam", "DevIp", "1.2.3"));
  import(QMessageBox::No);
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  const QString text = LastShown().text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("参数文件中有2个参数缺失或不在有效范围内：\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nNetParam/DevIp (not an address)\nCom2Param/ComNetLive (out of range)\n")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("仍要导入该文件吗？"))) << text.toStdString();
  ExpectYesNoWithNoDefault(LastShown());
  EXPECT_EQ(record->Ports[1].ComNetPort, 4999) << "No loads nothing";
  EXPECT_EQ(record->Ports[1].ComNetLive, 30);
  EXPECT_EQ(record->DevIp, TextToIp("192.168.1.100"));

  import(QMessageBox::Yes);
  EXPECT_EQ(Prompts::ShownMessages().size(), 2u);
  EXPECT_EQ(record->Ports[1].ComNetPort, 5000);
  EXPECT_EQ(record->Ports[1].ComNetLive, 0);
  EXPECT_EQ(record->DevIp, TextToIp("1.2.3")) << "Yes loads the file as the import reads it";
}

TEST_F(MainWindowQuestionTest, AFileThatIsNoParameterFileListsTheFirstTenKeys) {
  const DeviceRecordPtr record = TwoPortRecord();
  auto window = WindowWithDevice(record);
  const auto file = Home() / "notes.txt";
  WriteBytes(file, "just some text\n");
  Prompts::QueueFileName(QString::fromStdString(file.string()));
  Prompts::QueueAnswer(QMessageBox::No);
  window->CommandAction(CTavrelDlg::kImport)->trigger();
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  const QString text = LastShown().text;
  // 1 + 1 + 9 keys of the device and 12 of each port, all missing.
  EXPECT_TRUE(text.startsWith(QStringLiteral("参数文件中有35个参数"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nNetParam/ReportServerPort (missing)\n……\n"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("ReportServerTime")));
  EXPECT_EQ(record->DevIp, TextToIp("192.168.1.100"));
}

TEST_F(MainWindowQuestionTest, ClosingWhileAWriteRunsAsksAndNoKeepsTheWindow) {
  const DeviceRecordPtr record = TwoPortRecord();
  auto window = WindowWithDevice(record);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> ended{false};
  window->SetWriteStarter([&](DeviceRecordPtr) {
    return std::thread([released, &ended] {
      released.wait();
      ended = true;
    });
  });
  window->show();
  ASSERT_TRUE(window->close()) << "nothing runs: the window closes without a question";
  EXPECT_TRUE(Prompts::ShownMessages().empty());

  window->show();
  record->Unlocked = 1;
  window->UpdateButtonStates();
  window->Widgets()->configureButton->click();

  Prompts::QueueAnswer(QMessageBox::No);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(LastShown().text.toStdString(), LangText("IDS_EXIT_WHILE_WRITING"));
  ExpectYesNoWithNoDefault(LastShown());

  Prompts::QueueAnswer(QMessageBox::No);
  window->CommandAction(CTavrelDlg::kExit)->trigger();
  EXPECT_TRUE(window->isVisible()) << "Exit asks as the close box does";
  EXPECT_EQ(Prompts::ShownMessages().size(), 2u);

  Prompts::QueueAnswer(QMessageBox::Yes);
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());

  // Once the write has ended, closing is as it always was.
  release.set_value();
  QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
  window->show();
  QTRY_VERIFY_WITH_TIMEOUT(window->close(), 5000);  // each refusal before the window heard of the end answers No
  window->show();
  const std::size_t asked = Prompts::ShownMessages().size();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(Prompts::ShownMessages().size(), asked);
}

TEST_F(MainWindowQuestionTest, CtrlQQuitsAndAsksFirstWhileAWriteRuns) {
  const DeviceRecordPtr record = TwoPortRecord();
  auto window = WindowWithDevice(record);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  window->SetWriteStarter([released](DeviceRecordPtr) { return std::thread([released] { released.wait(); }); });
  const auto pressCtrlQ = [&] {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
  };
  pressCtrlQ();
  EXPECT_FALSE(window->isVisible()) << "nothing runs: Ctrl+Q closes at once";
  EXPECT_TRUE(Prompts::ShownMessages().empty());

  record->Unlocked = 1;
  window->show();
  window->UpdateButtonStates();
  window->Widgets()->configureButton->click();
  Prompts::QueueAnswer(QMessageBox::No);
  pressCtrlQ();
  EXPECT_TRUE(window->isVisible()) << "No keeps the window while the write runs";
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(LastShown().text.toStdString(), LangText("IDS_EXIT_WHILE_WRITING"));
  ExpectYesNoWithNoDefault(LastShown());

  Prompts::QueueAnswer(QMessageBox::Yes);
  pressCtrlQ();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Prompts::ShownMessages().size(), 2u);
  release.set_value();
}

TEST_F(MainWindowQuestionTest, CtrlWWritesNothingAndCtrlReturnConfigures) {
  const DeviceRecordPtr record = TwoPortRecord();
  auto window = WindowWithDevice(record);
  int writes = 0;
  window->SetWriteStarter([&writes](DeviceRecordPtr) {
    ++writes;
    return std::thread();
  });
  record->Unlocked = 1;
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->UpdateButtonStates();
  ASSERT_TRUE(window->Widgets()->configureButton->isEnabled());
  // A button's shortcut clicks it a moment later, as a mouse press would.
  QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
  QTest::qWait(300);
  EXPECT_EQ(writes, 0) << "Ctrl+W closes windows elsewhere; here it must not write a device";
  EXPECT_TRUE(window->isVisible());
  QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE_WITH_TIMEOUT(writes, 1, 2000);
}

TEST_F(MainWindowQuestionTest, ReadsAndSearchesRunningDoNotAsk) {
  kxsim::TestBench bench(2);
  // Slow enough that the read is still running when the window closes.
  bench[0].SetFault(kxsim::wire::kGetNetParams, kxsim::Fault{.delayMs = 1500});
  auto window = std::make_unique<CTavrelDlg>();
  const DeviceRecordPtr record = CreateDeviceRecord(bench.AddressOf(0));
  window->Host()->PostDeviceUpdate(record);
  QCoreApplication::processEvents();
  window->show();
  ASSERT_TRUE(record->busy) << "the read runs";
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(Prompts::ShownMessages().empty());
  QTRY_VERIFY_WITH_TIMEOUT(!record->busy, 10000);

  const std::uint32_t network = bench.AddressOf(0) & 0xFFFFFF00u;
  window->show();
  window->StartSearch(network | 1, network | 254, 0);
  ASSERT_EQ(window->Host()->ready, 0) << "the search runs";
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(Prompts::ShownMessages().empty());
  QTRY_COMPARE_WITH_TIMEOUT(window->Host()->ready.load(), 1, 10000);
  const auto anyBusy = [&window] {
    const std::vector<DeviceRecordPtr> records = window->Records();
    return std::any_of(records.begin(), records.end(), [](const DeviceRecordPtr& r) { return r->busy.load(); });
  };
  QTRY_VERIFY_WITH_TIMEOUT(!anyBusy(), 10000);
}

TEST_F(MainWindowQuestionTest, ClosingWhileAFirmwareUploadRunsAsks) {
  kxsim::TestBench bench(1, {}, 0);
  const DeviceRecordPtr record = CreateDeviceRecord(bench.AddressOf(0));
  auto window = WindowWithDevice(record);
  std::vector<std::uint8_t> image(1201);
  std::mt19937 random(3);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  const auto package = EncodePackage(image, DefaultPackageKey());
  ASSERT_TRUE(package.has_value());
  const auto path = Home() / "update.tqf";
  WriteBytes(path, std::string_view(reinterpret_cast<const char*>(package->data()), package->size()));
  bench[0].SetFault(kxsim::wire::kFirmwareData, kxsim::Fault{.delayMs = 120});
  Prompts::QueueFileName(QString::fromStdString(path.string()));
  window->show();
  window->CommandAction(CTavrelDlg::kFirmware)->trigger();
  ASSERT_TRUE(record->busy) << "the upload runs";

  Prompts::QueueAnswer(QMessageBox::No);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(LastShown().text.toStdString(), LangText("IDS_EXIT_WHILE_WRITING"));

  // No left the upload alone: it completes, and the window then closes without asking.
  QTRY_VERIFY_WITH_TIMEOUT(!record->busy, 15000);
  EXPECT_EQ(bench[0].FirmwareImage(), image);
  QTRY_VERIFY_WITH_TIMEOUT(!window->Widgets()->progressBar->isTextVisible(), 5000);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(Prompts::ShownMessages().size(), 1u);
}

}  // namespace
}  // namespace tavrel
