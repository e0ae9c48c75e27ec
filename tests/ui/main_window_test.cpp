#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <random>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "search/local_addresses.h"
#include "search/search_socket.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/temp_home.h"
#include "ui/ipv4_edit.h"
#include "ui/prompts.h"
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
    const QAbstractItemModel* list = window.Widgets()->deviceList->model();
    for (int row = 0; row < list->rowCount(); ++row) {
      texts.push_back(list->index(row, column).data().toString().toStdString());
    }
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
  ASSERT_EQ(readStarts.size(), 3u);   // no second read for the repeated reply
  EXPECT_TRUE(readStarts[0].second);  // searchMode 0: the reporting reader
  // The newest device is current and its row selected.
  ASSERT_NE(window->CurrentDevice(), nullptr);
  EXPECT_EQ(IpToText(window->CurrentDevice()->CurrentIp), "192.168.1.5");
  EXPECT_EQ(window->Widgets()->deviceList->currentIndex().row(), 1);
}

TEST_F(MainWindowTest, ManyDevicesInAnyOrderAreNumberedInAddressOrderAndTheLastIsCurrent) {
  auto window = MakeWindow();
  std::vector<std::uint32_t> addresses;
  for (std::uint32_t i = 0; i < 600; ++i) addresses.push_back(TextToIp("127.3.0.2") + i * 7);
  std::shuffle(addresses.begin(), addresses.end(), std::mt19937(13));
  for (const std::uint32_t address : addresses) {
    window->Host()->PostDeviceUpdate(Record(IpToText(address).c_str(), ("KX-" + IpToText(address)).c_str()));
  }
  QCoreApplication::processEvents();
  std::vector<std::uint32_t> sorted = addresses;
  std::sort(sorted.begin(), sorted.end());
  const auto numbers = Column(*window, 0);
  const auto names = Column(*window, 1);
  const auto shown = Column(*window, 2);
  ASSERT_EQ(shown.size(), sorted.size());
  for (std::size_t row = 0; row < sorted.size(); ++row) {
    ASSERT_EQ(shown[row], IpToText(sorted[row])) << row;
    ASSERT_EQ(names[row], "KX-" + IpToText(sorted[row])) << row;
    ASSERT_EQ(numbers[row], std::to_string(row + 1)) << row;
  }
  ASSERT_NE(window->CurrentDevice(), nullptr);
  EXPECT_EQ(window->CurrentDevice()->CurrentIp, addresses.back());
  const auto current = std::find(sorted.begin(), sorted.end(), addresses.back()) - sorted.begin();
  EXPECT_EQ(window->Widgets()->deviceList->currentIndex().row(), current);
  EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("name"))->text().toStdString(),
            "KX-" + IpToText(addresses.back()))
      << "the newest device is on the pages";
  EXPECT_EQ(readStarts.size(), sorted.size());
}

// A read or write that ends on a device other than the one shown changes only its row: the user
// keeps the selected row and whatever is being edited on the pages.
TEST_F(MainWindowTest, RefreshOfAnotherRowKeepsTheSelectionAndThePages) {
  auto window = MakeWindow();
  const DeviceRecordPtr first = Record("127.0.0.9", "KX-A");
  const DeviceRecordPtr shown = Record("127.0.0.20", "KX-B");
  Deliver(*window, first);
  Deliver(*window, shown);
  ASSERT_EQ(window->CurrentDevice(), shown);
  auto* devIp = window->findChild<Ipv4Edit*>(QStringLiteral("devIp"));
  auto* name = window->findChild<QLineEdit*>(QStringLiteral("name"));
  devIp->SetAddress(TextToIp("10.1.2.3"));  // edited, not stored

  first->DisplayName = "KX-A2";
  window->Host()->PostDeviceRefresh(*first);
  QCoreApplication::processEvents();
  EXPECT_EQ(Column(*window, 1), (std::vector<std::string>{"KX-A2", "KX-B"}));
  EXPECT_EQ(window->CurrentDevice(), shown);
  EXPECT_EQ(window->Widgets()->deviceList->currentIndex().row(), 1);
  EXPECT_EQ(IpToText(devIp->Address()), "10.1.2.3") << "the pages were not filled again";
  EXPECT_EQ(name->text().toStdString(), "KX-B");

  // The current device's own refresh fills the pages, and a row that moves keeps its selection.
  shown->DisplayName = "KX-B2";
  shown->DevIp = TextToIp("10.9.9.9");
  shown->CurrentIp = TextToIp("127.0.0.5");
  window->Host()->PostDeviceRefresh(*shown);
  QCoreApplication::processEvents();
  EXPECT_EQ(Column(*window, 1), (std::vector<std::string>{"KX-B2", "KX-A2"}));
  EXPECT_EQ(Column(*window, 2), (std::vector<std::string>{"127.0.0.5", "127.0.0.9"}));
  EXPECT_EQ(window->Widgets()->deviceList->currentIndex().row(), 0);
  EXPECT_EQ(window->CurrentDevice(), shown);
  EXPECT_EQ(IpToText(devIp->Address()), "10.9.9.9");
  EXPECT_EQ(name->text().toStdString(), "KX-B2");
  EXPECT_EQ(readStarts.size(), 2u);
}

TEST_F(MainWindowTest, ClickingARowStoresThePagesAndShowsThatDevice) {
  auto window = MakeWindow();
  const DeviceRecordPtr first = Record("127.0.0.9", "KX-A");
  const DeviceRecordPtr second = Record("127.0.0.20", "KX-B");
  Deliver(*window, first);
  Deliver(*window, second);
  window->findChild<Ipv4Edit*>(QStringLiteral("devIp"))->SetAddress(TextToIp("10.1.2.3"));
  QTableView* list = window->Widgets()->deviceList;
  list->setCurrentIndex(list->model()->index(0, 1));
  EXPECT_EQ(window->CurrentDevice(), first);
  EXPECT_EQ(first->Selected, 1);
  EXPECT_EQ(second->Selected, 0);
  EXPECT_EQ(IpToText(second->DevIp), "10.1.2.3") << "the pages went into the device left";
  EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("name"))->text().toStdString(), "KX-A");
}

// Replies reach the window's search socket from a device's address; each device answers every
// pass of a search, and anything may reach the socket.
TEST_F(MainWindowTest, LaterRepliesOnlyRenameTheRowAndRefusedOnesNeverDo) {
  auto window = MakeWindow();
  auto socket = std::make_shared<SearchSocket>();
  ASSERT_TRUE(socket->IsOpen());
  window->SetSearchSocket(socket);
  std::mt19937 random(std::random_device{}());
  const std::uint32_t block = 0x7F000000u | (std::uniform_int_distribution<std::uint32_t>(1, 254)(random) << 16) |
                              (std::uniform_int_distribution<std::uint32_t>(0, 254)(random) << 8);
  kxsim::test::UdpProbe device(block | 7);
  kxsim::test::UdpProbe other(block | 8);
  const auto reply = [](const char* name) {
    kxsim::test::Bytes bytes{0xFF, 0x79, 23, 0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 1};
    bytes.resize(26, 0);
    std::copy_n(name, std::strlen(name), bytes.begin() + 10);
    return bytes;
  };
  const auto send = [&](const kxsim::test::UdpProbe& from, const char* name) {
    from.Send(kxsim::test::kLocalHost, reply(name), socket->LocalPort());
  };
  send(device, "KX-ONE");
  QTRY_COMPARE_WITH_TIMEOUT(Column(*window, 1), std::vector<std::string>{"KX-ONE"}, 5000);
  const DeviceRecordPtr listed = window->CurrentDevice();
  ASSERT_NE(listed, nullptr);
  const TqSocket* link = listed->Link.get();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(listed->CurrentIp, block | 7);

  send(device, "AB-999");
  send(other, "KX-OTHER");  // behind the refused one, so its row shows the refused one was taken
  QTRY_COMPARE_WITH_TIMEOUT(Column(*window, 1), (std::vector<std::string>{"KX-ONE", "KX-OTHER"}), 5000);
  send(device, "KX-TWO");
  QTRY_COMPARE_WITH_TIMEOUT(Column(*window, 1), (std::vector<std::string>{"KX-TWO", "KX-OTHER"}), 5000);
  ASSERT_EQ(readStarts.size(), 2u) << "no second read for a device already listed";
  EXPECT_EQ(readStarts[0].first, listed);
  EXPECT_EQ(window->Records().at(0), listed);
  EXPECT_EQ(listed->Link.get(), link) << "the listed record and its socket stay";
  EXPECT_EQ(IpToText(window->CurrentDevice()->CurrentIp), IpToText(block | 8))
      << "a repeated reply is not made current";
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
  for (int command :
       {CTavrelDlg::kExit, CTavrelDlg::kOptions, CTavrelDlg::kIpReport, CTavrelDlg::kAbout, CTavrelDlg::kQuickConfig}) {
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
  EXPECT_EQ(window->Widgets()->deviceList->model()->rowCount(), 0);
  EXPECT_EQ(window->CurrentDevice(), nullptr);
  EXPECT_FALSE(watched.expired());  // the worker's reference keeps it
  EXPECT_TRUE(window->findChild<QLineEdit*>(QStringLiteral("name"))->text().isEmpty()) << "the pages are emptied";
  readStarts.clear();
  EXPECT_TRUE(watched.expired());
  Deliver(*window, Record("127.0.0.10", "KX-NEXT"));
  EXPECT_NE(window->CurrentDevice(), nullptr);
  EXPECT_EQ(Column(*window, 1), std::vector<std::string>{"KX-NEXT"});
  EXPECT_EQ(window->Widgets()->deviceList->currentIndex().row(), 0);
  EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("name"))->text().toStdString(), "KX-NEXT");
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
  EXPECT_EQ(window->Widgets()->deviceList->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "模块");
  EXPECT_EQ(window->Widgets()->tabs->tabText(0).toStdString(), "基本");
  EXPECT_EQ(window->windowTitle().toStdString(), "Tavrel V4.3.00");

  WriteBytes(Home() / "Language" / "en.ini",
             test::Utf16LeFile("[Setting]\r\nLanguage=English\r\n[String]\r\nIDS_PROGRAM=Program\r\nIDS_RESET=Reset\r\n"
                               "IDS_DEV=Device\r\nIDS_TAB_BASE=Base\r\nIDD102_1001=Find\r\nIDD102_Title=Ignored\r\n"));
  SelectLanguage("English");
  window->ApplyMainTexts();
  EXPECT_EQ(bar->actions().at(0)->text().toStdString(), "Program(&F)");
  EXPECT_EQ(window->CommandAction(CTavrelDlg::kFactoryReset)->text().toStdString(), "Reset(&F)");
  EXPECT_EQ(window->CommandAction(CTavrelDlg::kExit)->text().toStdString(), "E&xit");  // built-in English
  EXPECT_EQ(window->Widgets()->deviceList->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Device");
  EXPECT_EQ(window->Widgets()->tabs->tabText(0).toStdString(), "Base");
  EXPECT_EQ(window->Widgets()->searchButton->text().toStdString(), "Find");
  EXPECT_EQ(window->Widgets()->readButton->text().toStdString(), "Read parameters");  // no key: built-in English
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
  QTRY_COMPARE_WITH_TIMEOUT(window.Widgets()->deviceList->model()->rowCount(), 40, 10000);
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
  QTRY_COMPARE_WITH_TIMEOUT(window.Widgets()->deviceList->model()->rowCount(), 5, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(window.Host()->ready.load(), 1, 5000);
  ::unsetenv("TAVREL_LOCAL_ADDRESSES");
  // Three passes reach every device three times; the list still holds each once.
  for (int i = 0; i < 5; ++i) QTRY_COMPARE_WITH_TIMEOUT(bench[i].Requests().size(), std::size_t{3}, 2000);
  EXPECT_EQ(window.Widgets()->deviceList->model()->rowCount(), 5);
}

TEST_F(MainWindowTest, NewDeviceIsReadByTheRealWorker) {
  kxsim::DeviceSettings settings;
  settings.portCount = 2;
  kxsim::TestBench bench(1, settings);
  CTavrelDlg window;
  auto record = CreateDeviceRecord(bench.AddressOf(0));
  window.Host()->PostDeviceUpdate(record);
  QTRY_VERIFY_WITH_TIMEOUT(window.Widgets()->logBox->toPlainText().contains(QStringLiteral("成功读取所有设备参数")),
                           10000);
  const std::string log = window.Widgets()->logBox->toPlainText().toStdString();
  EXPECT_EQ(log.rfind("开始读取设备参数……\n搜索设备 成功\n", 0), 0u) << log;
  EXPECT_NE(log.find("获取串口2通信参数 成功"), std::string::npos);
  QTRY_COMPARE_WITH_TIMEOUT(window.Host()->ready.load(), 1, 2000);
  EXPECT_EQ(window.Widgets()->deviceList->model()->index(0, 1).data().toString().toStdString(), "KX-SIM-0");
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
