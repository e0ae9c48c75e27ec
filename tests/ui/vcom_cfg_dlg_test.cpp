/*
 * Drives the virtual COM port dialog through its own widgets and checks three outcomes: the INI
 * file read back from disk, the VirtualComIndex values in the device record, and the lines logged
 * to the host. The dialog works directly on the record it is given and changes it from
 * construction on, so assertions look at the record as well as the window. File prompts are
 * answered from a queue in Prompts, which has to be filled before the click that opens the prompt.
 */
#include "ui/vcom_cfg_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "app/flow_host.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/log_host.h"
#include "support/temp_home.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

using test::LogHost;

class VComCfgDlgTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    // The shown messages are static state that outlives a test, so leftovers from an earlier one
    // would upset the counts.
    Prompts::ShownMessages().clear();
  }

  // A device at 192.168.1.100 whose ports are TcpServers on 4001, 4002, ... with server port 5000 + i.
  static DeviceRecordPtr Device(int ports) {
    auto record = std::make_shared<DeviceRecord>(TextToIp("192.168.1.100"));
    record->DevIp = record->CurrentIp;
    record->PortCount = static_cast<std::uint8_t>(ports);
    record->Ports.resize(static_cast<std::size_t>(ports));
    for (int i = 0; i < ports; ++i) {
      record->Ports[static_cast<std::size_t>(i)].ComNetPort = static_cast<std::uint16_t>(4001 + i);
      record->Ports[static_cast<std::size_t>(i)].ComNetServerPort = static_cast<std::uint16_t>(5000 + i);
      // 99 matches no proposal (2 to 9) and no choice made here, so a test can tell whether the
      // dialog wrote the field.
      record->Ports[static_cast<std::size_t>(i)].VirtualComIndex = 99;
    }
    return record;
  }

  // Ports count from 1 here, as in the widget names, while record->Ports counts from 0: list 1
  // belongs to Ports[0].
  static QComboBox* List(const QDialog& dialog, int port) {
    return test::Child<QComboBox>(dialog, ("comList" + std::to_string(port)).c_str());
  }
  static QPushButton* Button(const QDialog& dialog, const char* name) { return test::Child<QPushButton>(dialog, name); }

  // The "out" folder is not part of the fixture's setup; tests that click through to a file create
  // it first.
  std::filesystem::path File() const { return Home() / "out" / "ComVertCfg.ini"; }
  std::string Value(const char* section, const char* key) const {
    return ProfileReadString(File(), section, key, "<none>", 99);
  }

  std::shared_ptr<LogHost> host_ = std::make_shared<LogHost>();
};

TEST_F(VComCfgDlgTest, OpensWithCom3OnwardsProposedAndOnlyTheDevicePortsEnabled) {
  auto record = Device(2);
  CDlgVComCfg dialog(*record, host_);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("生成虚拟串口配置文件"));
  EXPECT_EQ(Button(dialog, "generateButton")->text(), QStringLiteral("生成"));
  EXPECT_EQ(Button(dialog, "cancelButton")->text(), QStringLiteral("取消"));
  for (int port = 1; port <= 8; ++port) {
    QComboBox* list = List(dialog, port);
    auto* label = test::Child<QLabel>(dialog, ("portLabel" + std::to_string(port)).c_str());
    EXPECT_EQ(label->text(), QStringLiteral("端口%1:").arg(port));
    EXPECT_EQ(label->buddy(), list);
    ASSERT_EQ(list->count(), 254);
    EXPECT_EQ(list->itemText(0), QStringLiteral("COM1"));
    EXPECT_EQ(list->itemText(253), QStringLiteral("COM254"));
    // Port 1 proposes COM3 and port 8 proposes COM10.
    EXPECT_EQ(list->currentText(), QStringLiteral("COM%1").arg(port + 2)) << "disabled lists show it too";
    EXPECT_EQ(list->isEnabled(), port <= 2) << port;
  }
  // The record keeps the list index, one less than the COM number: COM3 is stored as 2.
  EXPECT_EQ(record->Ports[0].VirtualComIndex, 2) << "opening resets earlier choices to the proposals";
  EXPECT_EQ(record->Ports[1].VirtualComIndex, 3);
}

TEST_F(VComCfgDlgTest, GenerateWritesTheChosenPortsToTheFileTheUserNames) {
  auto record = Device(2);
  // The file states the mode the other way round: this port gets NetOpMode 0, and port 1, left at
  // its default, gets 1.
  record->Ports[1].ComNetMode = 1;
  std::filesystem::create_directories(File().parent_path());
  CDlgVComCfg dialog(*record, host_);
  dialog.show();
  List(dialog, 1)->setCurrentIndex(0);  // COM1
  // Queued before the click because mouseClick runs the whole handler, prompt included, before it
  // returns.
  Prompts::QueueFileName(QString::fromStdString(File().string()));
  QTest::mouseClick(Button(dialog, "generateButton"), Qt::LeftButton);

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.WrittenPath(), QString::fromStdString(File().string()));
  EXPECT_EQ(record->Ports[0].VirtualComIndex, 0);
  EXPECT_EQ(Value("CommnParam", "TotalNum"), "2");
  EXPECT_EQ(Value("ComVirtMap1", "ComNum"), "0");
  EXPECT_EQ(Value("ComVirtMap1", "NetOpMode"), "1");
  // Port 2 was not touched, so its proposal COM4 is written as index 3.
  EXPECT_EQ(Value("ComVirtMap2", "ComNum"), "3");
  EXPECT_EQ(Value("ComVirtMap2", "NetOpMode"), "0");
  EXPECT_EQ(Value("CfgTemp", "RemotIp"), "192.168.1.100");
  EXPECT_EQ(Value("ComVirtMap3", "ComNum"), "<none>");
  EXPECT_TRUE(host_->Lines().empty());
}

TEST_F(VComCfgDlgTest, CancelInTheDialogOrThePromptWritesNothing) {
  std::filesystem::create_directories(File().parent_path());
  auto record = Device(2);
  {
    // The block destroys this dialog before the next is built; while it lived, the record would
    // stay busy and the second dialog would open disabled.
    CDlgVComCfg dialog(*record, host_);
    dialog.show();
    // With a name waiting, a Cancel that wrongly went on to generate would leave a file behind and
    // fail the check below.
    Prompts::QueueFileName(QString::fromStdString(File().string()));
    QTest::mouseClick(Button(dialog, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_FALSE(std::filesystem::exists(File()));
  Prompts::UseTestAnswers(true);  // drops the unused file name
  {
    CDlgVComCfg dialog(*record, host_);
    dialog.show();
    List(dialog, 2)->setCurrentIndex(9);
    QTest::mouseClick(Button(dialog, "generateButton"), Qt::LeftButton);  // the prompt answers "cancelled"
    // A cancelled prompt still closes the dialog as Accepted, so the result alone does not tell
    // whether a file was written; an empty WrittenPath does.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.WrittenPath().isEmpty());
  }
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_EQ(record->Ports[1].VirtualComIndex, 9) << "the choice stays in the record";
}

TEST_F(VComCfgDlgTest, DeviceWithMoreThanEightPortsGetsEightListsAndALogLine) {
  std::filesystem::create_directories(File().parent_path());
  auto record = Device(12);
  CDlgVComCfg dialog(*record, host_);
  dialog.show();
  for (int port = 1; port <= 8; ++port) EXPECT_TRUE(List(dialog, port)->isEnabled()) << port;
  // Ports[8] is the ninth port, the first one without a list.
  EXPECT_EQ(record->Ports[8].VirtualComIndex, 99) << "ports without a list keep their value";
  Prompts::QueueFileName(QString::fromStdString(File().string()));
  QTest::mouseClick(Button(dialog, "generateButton"), Qt::LeftButton);
  EXPECT_EQ(Value("CommnParam", "TotalNum"), "8");
  // The network port of the eighth port, 4001 + 7, the last one included in the file.
  EXPECT_EQ(Value("CfgTemp", "RemotPort"), "4008");
  // Port 8 keeps its proposal COM10, hence index 9.
  EXPECT_EQ(Value("ComVirtMap8", "ComNum"), "9");
  EXPECT_EQ(Value("ComVirtMap9", "ComNum"), "<none>");
  EXPECT_EQ(host_->Lines(), std::vector<std::string>{"该设备有12个串口，虚拟串口配置文件只包含前8个串口"});
}

TEST_F(VComCfgDlgTest, CheckDeviceExplainsWhyTheDialogCannotOpen) {
  struct Row {
    const char* what;
    int ports;
    bool busy;
    bool opens;
    // Null means that no message is expected.
    const char* text;
  };
  // The busy row has ports, so the flag alone can be the reason for its refusal.
  const Row rows[] = {
      {"no serial port", 0, false, false, "该设备没有串口，无法生成虚拟串口配置文件"},
      {"a flow running on it", 2, true, false, "设备正在读写参数，请稍后再生成虚拟串口配置文件"},
      {"an idle device with ports", 1, false, true, nullptr},
  };
  for (const Row& row : rows) {
    Prompts::ShownMessages().clear();
    auto record = Device(row.ports);
    record->busy = row.busy;
    EXPECT_EQ(CDlgVComCfg::CheckDevice(*record, nullptr), row.opens) << row.what;
    if (row.text == nullptr) {
      EXPECT_TRUE(Prompts::ShownMessages().empty()) << row.what;
    } else {
      // Stops the test here on a wrong count, since front() on an empty list is undefined.
      ASSERT_EQ(Prompts::ShownMessages().size(), 1u) << row.what;
      EXPECT_EQ(Prompts::ShownMessages().front().text, QString::fromUtf8(row.text)) << row.what;
      EXPECT_EQ(Prompts::ShownMessages().front().caption, QStringLiteral("提醒")) << row.what;
    }
  }
}

TEST_F(VComCfgDlgTest, RecordCountsAsBusyWhileTheDialogIsOpen) {
  auto record = Device(2);
  {
    // The dialog holds the busy flag from construction to destruction; the block makes both ends
    // observable.
    CDlgVComCfg dialog(*record, host_);
    EXPECT_TRUE(record->busy);
    const BusyGuard reader(*record);
    EXPECT_FALSE(reader.Acquired()) << "a read worker would not start on it now";
  }
  EXPECT_FALSE(record->busy);

  // Opened anyway on a busy record, the dialog neither changes it nor writes.
  record->Ports[0].VirtualComIndex = 99;
  // Set by hand to act as another holder. The index was put back to 99 first because the dialog
  // above had changed it to 2.
  record->busy = true;
  CDlgVComCfg dialog(*record, host_);
  EXPECT_EQ(record->Ports[0].VirtualComIndex, 99);
  EXPECT_FALSE(Button(dialog, "generateButton")->isEnabled());
  EXPECT_FALSE(List(dialog, 1)->isEnabled());
}

}  // namespace
}  // namespace tavrel
