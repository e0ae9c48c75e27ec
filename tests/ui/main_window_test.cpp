#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "base/ipv4_text.h"
#include "lang/language.h"
#include "base/ini_file.h"
#include "search/local_addresses.h"
#include "ui/prompts.h"
#include "sim/test_bench.h"
#include "support/temp_home.h"
#include "ui/ipv4_edit.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

class MainWindowTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  // A window whose read workers are only counted, so the tests decide what a device holds.
  std::unique_ptr<CTavrelDlg> MakeWindow() {
    auto window = std::make_unique<CTavrelDlg>();
    window->SetReadStarter([this](DeviceRecordPtr record, bool reporting) {
      readStarts.push_back({record, reporting});
    });
    return window;
  }

  static DeviceRecordPtr Record(const char* ip, const char* name) {
    auto record = std::make_shared<DeviceRecord>(TextToIp(ip));
    record->DisplayName = name;
    return record;
  }

  static void Deliver(CTavrelDlg& window, DeviceRecordPtr record) {
    window.Host()->PostDeviceUpdate(std::move(record));
    QCoreApplication::processEvents();
  }

  static std::vector<std::string> Column(CTavrelDlg& window, int column) {
    std::vector<std::string> texts;
    QTableWidget* list = window.Widgets()->deviceList;
    for (int row = 0; row < list->rowCount(); ++row) texts.push_back(list->item(row, column)->text().toStdString());
    return texts;
  }

  std::vector<std::pair<DeviceRecordPtr, bool>> readStarts;
};

TEST_F(MainWindowTest, ListsByUnsignedAddressAndMergesRepeatedReplies) {
  auto window = MakeWindow();
  Deliver(*window, Record("200.1.1.1", "C"));
  Deliver(*window, Record("10.0.0.5", "A"));
  Deliver(*window, Record("192.168.1.5", "B"));
  Deliver(*window, Record("10.0.0.5", "A2"));  // the same device answering again
  EXPECT_EQ(Column(*window, 2), (std::vector<std::string>{"10.0.0.5", "192.168.1.5", "200.1.1.1"}));
  EXPECT_EQ(Column(*window, 0), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Column(*window, 1), (std::vector<std::string>{"A2", "B", "C"}));
  ASSERT_EQ(readStarts.size(), 3u);  // no second read for the repeated reply
  EXPECT_TRUE(readStarts[0].second);  // searchMode 0: the reporting reader
  // The newest device is current and its row selected.
  ASSERT_NE(window->CurrentDevice(), nullptr);
  EXPECT_EQ(IpToText(window->CurrentDevice()->CurrentIp), "192.168.1.5");
  EXPECT_EQ(window->Widgets()->deviceList->currentRow(), 1);
}

TEST_F(MainWindowTest, QuietReaderDuringSearch) {
  auto window = MakeWindow();
  window->Host()->searchMode = 1;
  Deliver(*window, Record("127.0.0.9", "KX"));
  ASSERT_EQ(readStarts.size(), 1u);
  EXPECT_FALSE(readStarts[0].second);
}

TEST_F(MainWindowTest, ButtonsFollowReadyDeviceUnlockAndPermission) {
  auto window = MakeWindow();
  auto* ui = window->Widgets();
  window->UpdateButtonStates();
  EXPECT_TRUE(ui->searchButton->isEnabled());
  EXPECT_FALSE(ui->readButton->isEnabled());
  EXPECT_FALSE(ui->unlockButton->isEnabled());
  EXPECT_FALSE(ui->configureButton->isEnabled());
  EXPECT_FALSE(ui->stopButton->isEnabled());

  auto record = Record("127.0.0.9", "KX");
  Deliver(*window, record);
  window->UpdateButtonStates();
  EXPECT_TRUE(ui->readButton->isEnabled());
  EXPECT_FALSE(ui->configureButton->isEnabled());  // not unlocked
  record->Unlocked = 1;
  window->UpdateButtonStates();
  EXPECT_TRUE(ui->configureButton->isEnabled());
  window->Settings().allowParamChange = 0;
  window->UpdateButtonStates();
  EXPECT_FALSE(ui->configureButton->isEnabled());
  window->Settings().allowParamChange = 1;
  window->Host()->ready = 0;
  window->UpdateButtonStates();
  EXPECT_FALSE(ui->searchButton->isEnabled());
  EXPECT_FALSE(ui->readButton->isEnabled());
  EXPECT_FALSE(ui->configureButton->isEnabled());
}

TEST_F(MainWindowTest, ConfigureStaysDisabledWhenSettingsForbidWrites) {
  WriteBytes(SettingsPath(), "[CommnParam]\nDevParamWrEnable=0\n");
  auto window = MakeWindow();
  auto record = Record("127.0.0.9", "KX");
  Deliver(*window, record);
  record->Unlocked = 1;
  window->UpdateButtonStates();
  EXPECT_FALSE(window->Widgets()->configureButton->isEnabled());
}

TEST_F(MainWindowTest, DeviceMenuItemsNeedAnIdleCurrentDevice) {
  auto window = MakeWindow();
  const int deviceCommands[] = {CTavrelDlg::kChangePassword, CTavrelDlg::kRestart, CTavrelDlg::kFactoryReset,
                                CTavrelDlg::kImport,         CTavrelDlg::kExport,  CTavrelDlg::kVirtualCom,
                                CTavrelDlg::kFirmware};
  window->UpdateMenuStates();
  for (int command : deviceCommands) EXPECT_FALSE(window->CommandAction(command)->isEnabled()) << command;
  for (int command : {CTavrelDlg::kExit, CTavrelDlg::kOptions, CTavrelDlg::kIpReport, CTavrelDlg::kAbout,
                      CTavrelDlg::kQuickConfig}) {
    EXPECT_TRUE(window->CommandAction(command)->isEnabled()) << command;
  }
  auto record = Record("127.0.0.9", "KX");
  Deliver(*window, record);
  window->UpdateMenuStates();
  for (int command : deviceCommands) EXPECT_TRUE(window->CommandAction(command)->isEnabled()) << command;
  record->busy = true;
  window->UpdateMenuStates();
  for (int command : deviceCommands) EXPECT_FALSE(window->CommandAction(command)->isEnabled()) << command;
  window->CommandAction(CTavrelDlg::kQuickConfig)->trigger();  // does nothing while busy
  record->busy = false;
}

TEST_F(MainWindowTest, LogShowsKindZeroOnlyAndAppends) {
  auto window = MakeWindow();
  window->Host()->PostLog("first", 0);
  window->Host()->PostLog("hidden", 1);
  window->Host()->PostLog("second", 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->Widgets()->logBox->toPlainText().toStdString(), "first\nsecond\n");
  window->Widgets()->clearLogButton->click();
  EXPECT_TRUE(window->Widgets()->logBox->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, ClearListKeepsRecordsWorkersHold) {
  auto window = MakeWindow();
  Deliver(*window, Record("127.0.0.9", "KX"));
  std::weak_ptr<DeviceRecord> watched = readStarts.at(0).first;
  window->Widgets()->clearListButton->click();
  EXPECT_EQ(window->Widgets()->deviceList->rowCount(), 0);
  EXPECT_EQ(window->CurrentDevice(), nullptr);
  EXPECT_FALSE(watched.expired());  // the worker's reference keeps it
  readStarts.clear();
  EXPECT_TRUE(watched.expired());
  Deliver(*window, Record("127.0.0.10", "KX"));
  EXPECT_NE(window->CurrentDevice(), nullptr);
}

TEST_F(MainWindowTest, SaveLogWritesTheLogBoxToTheChosenFile) {
  Prompts::UseTestAnswers(true);
  auto window = MakeWindow();
  window->Host()->PostLog("搜索设备 成功", 0);
  window->Host()->PostLog("second line", 0);
  QCoreApplication::processEvents();
  QAction* save = window->CommandAction(CTavrelDlg::kSaveLog);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text().toStdString(), "保存日志(&S)");

  save->trigger();  // the prompt is cancelled: nothing is written
  EXPECT_TRUE(Prompts::ShownMessages().empty());

  const auto file = Home() / "saved" / "log.txt";
  std::filesystem::create_directories(file.parent_path());
  WriteBytes(file, "an older and longer file that the log replaces\n");
  Prompts::QueueFileName(QString::fromStdString(file.string()));
  save->trigger();
  EXPECT_EQ(ReadBytes(file), "搜索设备 成功\nsecond line\n");
  EXPECT_TRUE(Prompts::ShownMessages().empty());
  EXPECT_EQ(window->Widgets()->logBox->toPlainText().toStdString(), "搜索设备 成功\nsecond line\n") << "the log stays";

  const auto nowhere = Home() / "missing-folder" / "log.txt";
  Prompts::QueueFileName(QString::fromStdString(nowhere.string()));
  save->trigger();
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(Prompts::ShownMessages().back().text.toStdString(), "日志未能保存到“" + nowhere.string() + "”");
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindow) {
  auto window = MakeWindow();
  window->show();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  QTest::keyClick(window->Widgets()->logBox, Qt::Key_Return);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, TextsComeFromTheLanguageFile) {
  auto window = MakeWindow();
  QMenuBar* bar = window->menuBar();
  // Menu texts carry the program's access letters.
  EXPECT_EQ(bar->actions().at(0)->text().toStdString(), "程序(&F)");
  EXPECT_EQ(window->CommandAction(CTavrelDlg::kFactoryReset)->text().toStdString(), "复位设备(&F)");
  EXPECT_EQ(window->Widgets()->deviceList->horizontalHeaderItem(1)->text().toStdString(), "模块");
  EXPECT_EQ(window->Widgets()->tabs->tabText(0).toStdString(), "基本");
  EXPECT_EQ(window->windowTitle().toStdString(), "Tavrel V4.3.00");

  WriteBytes(Home() / "Language" / "en.ini",
             test::Utf16LeFile("[Setting]\r\nLanguage=English\r\n[String]\r\nIDS_PROGRAM=Program\r\nIDS_RESET=Reset\r\n"
                               "IDS_DEV=Device\r\nIDS_TAB_BASE=Base\r\nIDD102_1001=Find\r\nIDD102_Title=Ignored\r\n"));
  SelectLanguage("English");
  window->ApplyMainTexts();
  EXPECT_EQ(bar->actions().at(0)->text().toStdString(), "Program(&F)");
  EXPECT_EQ(window->CommandAction(CTavrelDlg::kFactoryReset)->text().toStdString(), "Reset(&F)");
  EXPECT_EQ(window->CommandAction(CTavrelDlg::kExit)->text().toStdString(), "Not found(&X)");
  EXPECT_EQ(window->Widgets()->deviceList->horizontalHeaderItem(1)->text().toStdString(), "Device");
  EXPECT_EQ(window->Widgets()->tabs->tabText(0).toStdString(), "Base");
  EXPECT_EQ(window->Widgets()->searchButton->text().toStdString(), "Find");
  EXPECT_EQ(window->Widgets()->readButton->text().toStdString(), "读取参数");  // no key: the template text stays
  EXPECT_EQ(window->windowTitle().toStdString(), "Tavrel V4.3.00");
}

TEST_F(MainWindowTest, RangeSearchListsEverySimulatedDeviceInOrder) {
  kxsim::TestBench bench(40);
  CTavrelDlg window;
  std::vector<std::thread> readers;
  std::mutex readersMutex;
  window.SetReadStarter([](DeviceRecordPtr, bool) {});
  const std::uint32_t network = bench.AddressOf(0) & 0xFFFFFF00u;
  window.StartSearch(network | 1, network | 254, 0);
  EXPECT_FALSE(window.Widgets()->addButton->isEnabled());
  QTRY_COMPARE_WITH_TIMEOUT(window.Widgets()->deviceList->rowCount(), 40, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(window.Widgets()->addButton->isEnabled(), 5000);
  const auto addresses = Column(window, 2);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(addresses[static_cast<std::size_t>(i)], IpToText(bench.AddressOf(i)));
  EXPECT_EQ(window.Host()->ready, 1);
}

TEST_F(MainWindowTest, EveryNetworkSearchProbesTheInjectedLocalNetwork) {
  kxsim::TestBench bench(5);
  const std::uint32_t network = bench.AddressOf(0) & 0xFFFFFF00u;
  ::setenv("TAVREL_LOCAL_ADDRESSES", IpToText(network | 1).c_str(), 1);
  CTavrelDlg window;
  window.SetReadStarter([](DeviceRecordPtr, bool) {});
  window.StartSearch(0, 0, 1);
  QTRY_COMPARE_WITH_TIMEOUT(window.Widgets()->deviceList->rowCount(), 5, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(window.Host()->ready.load(), 1, 5000);
  ::unsetenv("TAVREL_LOCAL_ADDRESSES");
  // Three passes reach every device three times; the list still holds each once.
  for (int i = 0; i < 5; ++i) QTRY_COMPARE_WITH_TIMEOUT(bench[i].Requests().size(), std::size_t{3}, 2000);
  EXPECT_EQ(window.Widgets()->deviceList->rowCount(), 5);
}

TEST_F(MainWindowTest, NewDeviceIsReadByTheRealWorker) {
  kxsim::DeviceSettings settings;
  settings.portCount = 2;
  kxsim::TestBench bench(1, settings);
  CTavrelDlg window;
  auto record = CreateDeviceRecord(bench.AddressOf(0));
  window.Host()->PostDeviceUpdate(record);
  QTRY_VERIFY_WITH_TIMEOUT(window.Widgets()->logBox->toPlainText().contains(QStringLiteral("成功读取所有设备参数")), 10000);
  const std::string log = window.Widgets()->logBox->toPlainText().toStdString();
  EXPECT_EQ(log.rfind("开始读取设备参数……\n搜索设备 成功\n", 0), 0u) << log;
  EXPECT_NE(log.find("获取串口2通信参数 成功"), std::string::npos);
  QTRY_COMPARE_WITH_TIMEOUT(window.Host()->ready.load(), 1, 2000);
  EXPECT_EQ(window.Widgets()->deviceList->item(0, 1)->text().toStdString(), "KX-SIM-0");
  QTRY_VERIFY_WITH_TIMEOUT(!record->busy, 2000);
}

TEST_F(MainWindowTest, ExportAndImportGoThroughTheFilePrompt) {
  auto window = MakeWindow();
  auto record = Record("127.0.0.9", "KX");
  record->PortCount = 2;
  record->Ports.resize(2);
  for (PortParams& port : record->Ports) port.ComDataLen = 8;  // a file the import takes without asking
  record->Ports[1].ComNetPort = 4002;
  record->DevIp = TextToIp("192.168.1.100");
  Deliver(*window, record);
  const auto file = Home() / "exported.ini";
  Prompts::QueueFileName(QString::fromStdString(file.string()));
  window->CommandAction(CTavrelDlg::kExport)->trigger();
  EXPECT_EQ(ProfileReadString(file, "NetParam", "DevIp", "", 99), "192.168.1.100");
  EXPECT_EQ(ProfileReadString(file, "Com2Param", "ComNetPort", "", 99), "4002");

  ASSERT_TRUE(ProfileWriteString(file, "Com2Param", "ComNetPort", "4999"));
  Prompts::QueueFileName(QString::fromStdString(file.string()));
  window->CommandAction(CTavrelDlg::kImport)->trigger();
  EXPECT_EQ(record->Ports[1].ComNetPort, 4999);
  EXPECT_EQ(record->DevIp, TextToIp("192.168.1.100"));

  window->CommandAction(CTavrelDlg::kImport)->trigger();  // cancelled prompt: nothing changes
  EXPECT_EQ(record->Ports[1].ComNetPort, 4999);
}

// A device read, edited on the Network page, unlocked and configured through the window.
class WriteThroughWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    kxsim::DeviceSettings settings;
    settings.portCount = 1;
    settings.ipAllocType = 1;
    settings.password = DefaultUnlockPassword();
    bench_ = std::make_unique<kxsim::TestBench>(1, settings);
    window_ = std::make_unique<CTavrelDlg>();
    window_->Host()->PostDeviceUpdate(CreateDeviceRecord(bench_->AddressOf(0)));
    WaitForLogCount("成功读取所有设备参数", 1);
  }

  int LogCount(const char* text) const {
    const QString log = window_->Widgets()->logBox->toPlainText();
    return static_cast<int>(log.count(QString::fromUtf8(text)));
  }
  void WaitForLogCount(const char* text, int count) { QTRY_COMPARE_WITH_TIMEOUT(LogCount(text), count, 10000); }

  void UnlockAndConfigure(std::uint32_t newAddress) {
    window_->findChild<Ipv4Edit*>(QStringLiteral("devIp"))->SetAddress(newAddress);
    window_->Widgets()->unlockButton->click();
    WaitForLogCount("解锁设备成功", 1);
    QTRY_VERIFY_WITH_TIMEOUT(window_->Widgets()->configureButton->isEnabled(), 2000);
    window_->Widgets()->configureButton->click();
  }

  std::unique_ptr<kxsim::TestBench> bench_;
  std::unique_ptr<CTavrelDlg> window_;
};

TEST_F(WriteThroughWindowTest, FollowsTheDeviceToItsNewAddress) {
  const std::uint32_t moved = bench_->SpareAddress(0);
  UnlockAndConfigure(moved);
  WaitForLogCount("保存设置并重启 成功", 1);
  QTRY_COMPARE_WITH_TIMEOUT(Column(*window_, 2).at(0), IpToText(moved), 5000);
  EXPECT_EQ(window_->CurrentDevice()->Link->PeerAddress, moved);
  QTRY_COMPARE_WITH_TIMEOUT((*bench_)[0].Address(), moved, 3000);
  QTRY_VERIFY_WITH_TIMEOUT(window_->Widgets()->readButton->isEnabled(), 2000);
  window_->Widgets()->readButton->click();
  WaitForLogCount("成功读取所有设备参数", 2);
  EXPECT_EQ(window_->CurrentDevice()->DevIp, moved);
}

TEST_F(WriteThroughWindowTest, FailedWriteKeepsTheOldAddress) {
  const std::uint32_t before = bench_->AddressOf(0);
  (*bench_)[0].SetFault(0x0E, kxsim::Fault{.refuseStatus = 2});  // DNS, right after the address
  UnlockAndConfigure(bench_->SpareAddress(0));
  WaitForLogCount("DNS参数 失败", 1);
  QTRY_COMPARE_WITH_TIMEOUT(window_->Host()->ready.load(), 1, 3000);
  EXPECT_EQ(window_->CurrentDevice()->CurrentIp, before);
  EXPECT_EQ(window_->CurrentDevice()->Link->PeerAddress, before);
  EXPECT_EQ(Column(*window_, 2).at(0), IpToText(before));
  EXPECT_EQ(LogCount("保存设置并重启"), 0);
}

}  // namespace
}  // namespace tavrel
