/*
 * Checks the quick configuration dialog, which opens with values from a device record and writes
 * to that same record when OK is accepted. Its three groups act as switches: values in an
 * unchecked group are not taken. On OK a reminder comes first, then the number checks, and a
 * refusal leaves the dialog open and the record unchanged. Steps spread one value over the ports:
 * the first port takes the value itself, each following port one step more. A test therefore
 * prepares the record before it builds the dialog, then sets groups, edits, confirms and compares.
 */
#include "ui/quick_cfg_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "base/ipv4_text.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/sample_record.h"
#include "support/temp_home.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

using test::Child;

class QuickCfgDlgTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    // With test answers on, prompts are recorded, so the reminder does not hold up the click on OK
    // that triggers it.
    Prompts::UseTestAnswers(true);
  }

  static QLineEdit* Edit(const QDialog& d, const char* name) { return Child<QLineEdit>(d, name); }
  static QComboBox* Combo(const QDialog& d, const char* name) { return Child<QComboBox>(d, name); }
  static QCheckBox* Check(const QDialog& d, const char* name) { return Child<QCheckBox>(d, name); }
  static QGroupBox* Group(const QDialog& d, const char* name) { return Child<QGroupBox>(d, name); }
  // setText also works on disabled boxes, which some tests need: they fill fields whose group or
  // stepping is off to show that the values are not taken.
  static void SetText(const QDialog& d, const char* name, const char* text) {
    Edit(d, name)->setText(QString::fromUtf8(text));
  }
  static void Confirm(const QDialog& d) { QTest::mouseClick(Child<QPushButton>(d, "okButton"), Qt::LeftButton); }

  // Keeps the order of appearance, so comparing with a list checks which message came first as
  // well as the texts.
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : Prompts::ShownMessages()) texts.push_back(m.text.toStdString());
    return texts;
  }
};

// Appears when OK is pressed, before the numbers are checked, so a refused OK shows this text
// followed by the refusal.
const char kRemind[] = "注意本操作修改的配置没有保存，确认无误后请执行写入配置操作来保存设置";

// The combo boxes changed here use the stored value as index: ComBtv 5 selects 38400, ComStop 1
// selects 2 stop bits, ComCheck 2 selects ODD. The port values shown are those of port 0; port 1
// serves only for the steps.
TEST_F(QuickCfgDlgTest, OpensWithTheRecordsValuesAndTheStepsOfPortsZeroAndOne) {
  auto record = test::SampleRecord(4, 0);
  record->Ports[0].ComBtv = 5;
  record->Ports[0].ComStop = 1;
  record->Ports[0].ComCheck = 2;
  record->Ports[0].ComNetMode = 2;
  CDlgQuickCfg dialog(*record);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "快速配置");
  EXPECT_FALSE(Group(dialog, "networkGroup")->isChecked());
  EXPECT_TRUE(Group(dialog, "serialBaseGroup")->isChecked());
  EXPECT_FALSE(Group(dialog, "serialNetGroup")->isChecked());
  EXPECT_EQ(Group(dialog, "serialNetGroup")->title().toStdString(), "串口网络参数");

  const std::pair<const char*, const char*> texts[] = {
      {"devIp", "192.168.1.200"},    {"devIpMask", "255.255.255.0"}, {"devIpGate", "192.168.1.1"},
      {"dnsServer1", "192.168.1.2"}, {"dnsServer2", "8.8.4.4"},      {"localPort", "4001"},
      {"localPortStep", "1"},        {"peerAddress", "10.0.0.1"},    {"peerAddressStep", "0"},
      {"peerPort", "8000"},          {"peerPortStep", "1"}};
  for (const auto& [name, text] : texts) EXPECT_EQ(Edit(dialog, name)->text().toStdString(), text) << name;
  EXPECT_EQ(Combo(dialog, "baudRate")->currentText().toStdString(), "38400");
  EXPECT_EQ(Combo(dialog, "dataLength")->currentText().toStdString(), "8");
  EXPECT_EQ(Combo(dialog, "stopBits")->currentText().toStdString(), "2");
  EXPECT_EQ(Combo(dialog, "parity")->currentText().toStdString(), "ODD");
  EXPECT_EQ(Combo(dialog, "workMode")->currentText().toStdString(), "UDP");
  EXPECT_TRUE(Check(dialog, "localPortStepping")->isChecked());
  EXPECT_TRUE(Check(dialog, "peerPortStepping")->isChecked());
  EXPECT_FALSE(Check(dialog, "peerAddressStepping")->isChecked());
  QComboBox* addressType = Combo(dialog, "addressType");
  ASSERT_EQ(addressType->count(), 2);
  EXPECT_EQ(addressType->itemText(0).toStdString(), "IP地址");
  EXPECT_EQ(addressType->itemText(1).toStdString(), "域名地址");
  EXPECT_EQ(addressType->currentIndex(), 0);
}

TEST_F(QuickCfgDlgTest, StepsComeFromTheDifferenceOfPortsZeroAndOne) {
  struct Case {
    const char* what;
    int ports;
    std::uint16_t port1Local, port1Peer;
    const char* localStep;
    bool localStepping;
    const char* peerStep;
    bool peerStepping;
  };
  // A step is port 1 minus port 0, sign included: 3990 - 4001 gives -11. The two check boxes
  // follow different rules: the local one is on as soon as there is a second port, even at step 0,
  // the peer one only when its step is not 0.
  const Case cases[] = {
      {"ports counting down, same peer port", 3, 3990, 8000, "-11", true, "0", false},
      {"peer ports apart", 2, 4001, 8100, "0", true, "100", true},
      {"one port: nothing steps", 1, 0, 0, "0", false, "0", false},
  };
  for (const Case& c : cases) {
    auto record = test::SampleRecord(c.ports, 0);
    // A record with a single port has no Ports[1] to write to.
    if (c.ports > 1) {
      record->Ports[1].ComNetPort = c.port1Local;
      record->Ports[1].ComNetServerPort = c.port1Peer;
    }
    CDlgQuickCfg dialog(*record);
    EXPECT_EQ(Edit(dialog, "localPortStep")->text().toStdString(), c.localStep) << c.what;
    EXPECT_EQ(Check(dialog, "localPortStepping")->isChecked(), c.localStepping) << c.what;
    EXPECT_EQ(Edit(dialog, "peerPortStep")->text().toStdString(), c.peerStep) << c.what;
    EXPECT_EQ(Check(dialog, "peerPortStepping")->isChecked(), c.peerStepping) << c.what;
    EXPECT_EQ(Edit(dialog, "peerAddressStep")->text().toStdString(), "0") << c.what;
  }
}

TEST_F(QuickCfgDlgTest, TextsAndAddressTypesComeFromTheLanguageFile) {
  // The file has to be in place before the dialog is built, since the texts are expected right
  // after construction. The number ending IDS_COM_1_4_V0 and V1 is the item's position in the
  // address type box.
  WriteBytes(LanguagePath(),
             test::Utf16LeFile("[Setting]\r\nLanguage=English\r\n[String]\r\nIDD183_Title=Quick setup\r\n"
                               "IDD183_1094=Network\r\nIDD183_1090=Step\r\nIDS_COM_1_4_V0=Address\r\n"
                               "IDS_COM_1_4_V1=Domain name\r\n"));
  auto record = test::SampleRecord(2, 0);
  CDlgQuickCfg dialog(*record);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Quick setup");
  EXPECT_EQ(Group(dialog, "networkGroup")->title().toStdString(), "Network");
  EXPECT_EQ(Check(dialog, "localPortStepping")->text().toStdString(), "Step");
  QComboBox* addressType = Combo(dialog, "addressType");
  ASSERT_EQ(addressType->count(), 2);
  EXPECT_EQ(addressType->itemText(0).toStdString(), "Address");
  EXPECT_EQ(addressType->itemText(1).toStdString(), "Domain name");
}

// The controls enabled in a state of the groups, the work mode and the ports.
TEST_F(QuickCfgDlgTest, EnablingFollowsTheGroupsTheWorkModeAndThePorts) {
  // A control that a row does not list is expected to be disabled, so each row checks all of these
  // and not only its enabled ones.
  const std::vector<const char*> controls = {"devIp",
                                             "devIpMask",
                                             "devIpGate",
                                             "dnsServer1",
                                             "dnsServer2",
                                             "baudRate",
                                             "dataLength",
                                             "stopBits",
                                             "parity",
                                             "workMode",
                                             "localPort",
                                             "addressType",
                                             "peerAddress",
                                             "peerPort",
                                             "localPortStepping",
                                             "localPortStep",
                                             "peerPortStepping",
                                             "peerPortStep",
                                             "peerAddressStepping",
                                             "peerAddressStep"};
  struct Case {
    const char* what;
    int ports;
    int addressType;
    bool network, serialBase, serialNet;
    int workMode;
    bool peerPortStepping;
    std::vector<const char*> enabled;
  };
  // Five controls appear in no row and so must stay disabled throughout: dataLength, addressType,
  // both DNS boxes and localPortStepping. The peer port step needs its check box on, while the
  // address step is enabled with its box still unchecked. A domain name has no octet to count up,
  // so both address step controls go off. Without ports, checking the serial groups enables
  // nothing.
  const Case cases[] = {
      {"as it opens", 4, 0, false, true, false, 0, true, {"baudRate", "stopBits", "parity"}},
      {"network only", 4, 0, true, false, false, 0, true, {"devIp", "devIpMask", "devIpGate"}},
      {"TcpServer on four ports", 4, 0, false, false, true, 0, true, {"workMode", "localPort", "localPortStep"}},
      {"TcpClient on four ports",
       4,
       0,
       false,
       false,
       true,
       1,
       true,
       {"workMode", "localPort", "peerAddress", "peerPort", "localPortStep", "peerPortStepping", "peerPortStep",
        "peerAddressStepping", "peerAddressStep"}},
      {"UDP, peer port not stepping",
       4,
       0,
       false,
       false,
       true,
       2,
       false,
       {"workMode", "localPort", "peerAddress", "peerPort", "localPortStep", "peerPortStepping", "peerAddressStepping",
        "peerAddressStep"}},
      {"TcpClient to a domain name",
       4,
       1,
       false,
       false,
       true,
       1,
       true,
       {"workMode", "localPort", "peerAddress", "peerPort", "localPortStep", "peerPortStepping", "peerPortStep"}},
      {"TcpClient on one port",
       1,
       0,
       false,
       false,
       true,
       1,
       false,
       {"workMode", "localPort", "peerAddress", "peerPort"}},
      {"no ports", 0, 0, true, true, true, 1, false, {"devIp", "devIpMask", "devIpGate"}},
  };
  for (const Case& c : cases) {
    auto record = test::SampleRecord(c.ports, 0);
    // The address type box is disabled in the dialog, so the type has to be in port 0 before the
    // dialog reads the record.
    if (c.ports > 0) record->Ports[0].ComNetServerType = static_cast<std::uint8_t>(c.addressType);
    CDlgQuickCfg dialog(*record);
    dialog.show();
    // All three are set for each row, because the serial base group opens checked when there are
    // ports and the other two do not.
    Group(dialog, "networkGroup")->setChecked(c.network);
    Group(dialog, "serialBaseGroup")->setChecked(c.serialBase);
    Group(dialog, "serialNetGroup")->setChecked(c.serialNet);
    test::Choose(Combo(dialog, "workMode"), c.workMode);
    Check(dialog, "peerPortStepping")->setChecked(c.peerPortStepping);
    for (const char* name : controls) {
      // string_view compares the characters; comparing the two pointers would compare addresses,
      // which need not match for equal literals.
      const bool expected = std::find_if(c.enabled.begin(), c.enabled.end(),
                                         [&](const char* e) { return std::string_view(e) == name; }) != c.enabled.end();
      EXPECT_EQ(Child<QWidget>(dialog, name)->isEnabled(), expected) << c.what << ": " << name;
    }
  }
}

TEST_F(QuickCfgDlgTest, StepsAreAppliedPortByPortWithWrapAround) {
  struct Case {
    const char* what;
    const char* localPort;
    const char* localStep;
    const char* peerAddress;
    bool peerAddressStepping;
    const char* peerAddressStep;
    std::vector<std::uint16_t> localPorts;
    std::vector<const char*> peerAddresses;
  };
  // Port numbers count modulo 65536, so 0 with step -1 continues at 65535, 65534 and 65533.
  // Addresses count in the last octet alone, modulo 256: 254, 255, 0, 1, with the third octet
  // still 1. The address step 5 in the first row must have no effect, since its check box is off.
  const Case cases[] = {
      {"counting up",
       "4001",
       "1",
       "10.1.1.9",
       false,
       "5",
       {4001, 4002, 4003, 4004},
       {"10.1.1.9", "10.1.1.9", "10.1.1.9", "10.1.1.9"}},
      {"down from 0",
       "0",
       "-1",
       "10.1.1.9",
       false,
       "0",
       {0, 65535, 65534, 65533},
       {"10.1.1.9", "10.1.1.9", "10.1.1.9", "10.1.1.9"}},
      {"last octet wraps without carry",
       "4001",
       "0",
       "192.168.1.254",
       true,
       "1",
       {4001, 4001, 4001, 4001},
       {"192.168.1.254", "192.168.1.255", "192.168.1.0", "192.168.1.1"}},
  };
  for (const Case& c : cases) {
    auto record = test::SampleRecord(4, 0);
    CDlgQuickCfg dialog(*record);
    dialog.show();
    // This group opens unchecked; left so, OK would still be accepted but none of the values below
    // would be written.
    Group(dialog, "serialNetGroup")->setChecked(true);
    test::Choose(Combo(dialog, "workMode"), 1);
    SetText(dialog, "localPort", c.localPort);
    SetText(dialog, "localPortStep", c.localStep);
    SetText(dialog, "peerAddress", c.peerAddress);
    Check(dialog, "peerAddressStepping")->setChecked(c.peerAddressStepping);
    SetText(dialog, "peerAddressStep", c.peerAddressStep);
    Confirm(dialog);
    // Fatal, because without an accepted OK nothing was written, and the port comparisons below
    // would only repeat that failure.
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.what;
    for (std::size_t i = 0; i < 4; ++i) {
      const PortParams& p = record->Ports[i];
      EXPECT_EQ(p.ComNetPort, c.localPorts[i]) << c.what << " port " << i;
      EXPECT_EQ(IpToText(p.ComNetServerIp), c.peerAddresses[i]) << c.what << " port " << i;
      EXPECT_EQ(p.ComNetMode, 1) << c.what;
      EXPECT_EQ(p.ComNetServerPort, 8000 + i) << c.what << ": the peer port steps by 1 as ports 0 and 1 did";
    }
  }
}

TEST_F(QuickCfgDlgTest, SamePeerPortOnPortsZeroAndOneIsWrittenToEveryPort) {
  auto record = test::SampleRecord(4, 0);
  // Equal peer ports give step 0, and with it the stepping box opens unchecked. If the 7 typed
  // below were applied regardless, the ports would get 9100, 9107, 9114 and 9121 instead of 9100
  // four times.
  record->Ports[1].ComNetServerPort = record->Ports[0].ComNetServerPort;
  CDlgQuickCfg dialog(*record);
  dialog.show();
  Group(dialog, "serialNetGroup")->setChecked(true);
  test::Choose(Combo(dialog, "workMode"), 1);
  SetText(dialog, "peerPort", "9100");
  SetText(dialog, "peerPortStep", "7");  // shown but not applied: stepping is off
  Confirm(dialog);
  for (const PortParams& p : record->Ports) EXPECT_EQ(p.ComNetServerPort, 9100);
}

// The expected record is built without the dialog and compared as a whole dump, so a network or
// serial network value that slipped through would show up in any port.
TEST_F(QuickCfgDlgTest, OnOpeningOnlyTheSerialBaseSettingsOfEveryPortAreTaken) {
  auto record = test::SampleRecord(4, 0);
  auto expected = test::SampleRecord(4, 0);
  for (PortParams& p : expected->Ports) {
    // Baud rate, stop bits and parity are stored as the indexes chosen below, the data length as
    // the number 8 itself.
    p.ComBtv = 2;
    p.ComDataLen = 8;
    p.ComStop = 1;
    p.ComCheck = 1;
  }
  for (PortParams& p : record->Ports) p.ComDataLen = 7;  // the device's, replaced by the only length offered
  CDlgQuickCfg dialog(*record);
  dialog.show();
  // Network and serial network values typed but their groups left off: not taken.
  SetText(dialog, "devIp", "1.2.3.4");
  SetText(dialog, "localPort", "1");
  test::Choose(Combo(dialog, "baudRate"), 2);
  test::Choose(Combo(dialog, "stopBits"), 1);
  test::Choose(Combo(dialog, "parity"), 1);
  Confirm(dialog);
  EXPECT_EQ(Shown(), std::vector<std::string>{kRemind});
  EXPECT_EQ(Prompts::ShownMessages()[0].caption.toStdString(), "提醒");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(test::Dump(*record), test::Dump(*expected));
}

TEST_F(QuickCfgDlgTest, ANumberRefusedAfterTheReminderKeepsTheDialogOpenAndTheRecord) {
  struct Case {
    const char* box;
    const char* text;
    const char* message;
  };
  // Port numbers must be unsigned, so -1 is refused there with the message for positive numbers.
  // Steps may be negative and have their own message; a fraction or a double sign still fails. The
  // address step is checked even though its stepping box is unchecked.
  const Case cases[] = {
      {"localPort", "abc", "请输入一个正整数。"},   {"localPort", "-1", "请输入一个正整数。"},
      {"peerPort", "", "请输入一个正整数。"},       {"localPortStep", "1.5", "请输入一个整数。"},
      {"peerAddressStep", "x", "请输入一个整数。"}, {"peerPortStep", "--2", "请输入一个整数。"},
  };
  for (const Case& c : cases) {
    // Starts the message list afresh for each row; otherwise the comparison below would also see
    // the messages of earlier rows.
    Prompts::UseTestAnswers(true);
    auto record = test::SampleRecord(4, 0);
    const std::string before = test::Dump(*record);
    CDlgQuickCfg dialog(*record);
    dialog.show();
    Group(dialog, "networkGroup")->setChecked(true);
    // A valid address in a checked group. The unchanged dump shows that it is not written when a
    // number in another group is refused: either all checked groups are taken or none.
    SetText(dialog, "devIp", "1.2.3.4");
    Group(dialog, "serialNetGroup")->setChecked(true);
    SetText(dialog, c.box, c.text);
    Confirm(dialog);
    EXPECT_EQ(Shown(), (std::vector<std::string>{kRemind, c.message})) << c.box << " " << c.text;
    EXPECT_TRUE(dialog.isVisible()) << c.box;
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.box;
    EXPECT_EQ(test::Dump(*record), before) << c.box;
  }
}

// The limit here is 29 bytes, one less than the operation page keeps. The 35 bytes end as
// "a-very-long-server-name.examp", the same in all three ports, since names do not step.
TEST_F(QuickCfgDlgTest, DomainNameGoesToEveryPortCutToTwentyNineBytes) {
  auto record = test::SampleRecord(3, 0);
  record->Ports[0].ComNetServerType = 1;
  CDlgQuickCfg dialog(*record);
  dialog.show();
  // One box serves for both the address and the name; port 0's server type decides which of them
  // it shows.
  EXPECT_EQ(Edit(dialog, "peerAddress")->text().toStdString(), "host1.example.net");
  EXPECT_EQ(Combo(dialog, "addressType")->currentIndex(), 1);
  Group(dialog, "serialNetGroup")->setChecked(true);
  test::Choose(Combo(dialog, "workMode"), 1);
  const std::string name = "a-very-long-server-name.example.org";  // 35 bytes
  SetText(dialog, "peerAddress", name.c_str());
  Confirm(dialog);
  for (const PortParams& p : record->Ports) {
    EXPECT_EQ(p.ComNetServerType, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.ComNetSerhttp.data())), name.substr(0, 29));
  }
  EXPECT_EQ(record->Ports[1].ComNetServerIp, TextToIp("10.0.0.2")) << "the address field is left alone";
}

// The serial base group opens checked when there are ports. Without them both serial groups are
// unchecked and disabled, so OK has no port settings to apply.
TEST_F(QuickCfgDlgTest, DeviceWithoutPortsTakesOnlyTheNetwork) {
  auto record = test::SampleRecord(0, 0);
  CDlgQuickCfg dialog(*record);
  dialog.show();
  for (const char* group : {"serialBaseGroup", "serialNetGroup"}) {
    EXPECT_FALSE(Group(dialog, group)->isEnabled()) << group;
    EXPECT_FALSE(Group(dialog, group)->isChecked()) << group;
  }
  EXPECT_TRUE(Group(dialog, "networkGroup")->isEnabled());
  Group(dialog, "networkGroup")->setChecked(true);
  SetText(dialog, "devIp", "192.168.9.9");
  Confirm(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(record->DevIp, TextToIp("192.168.9.9"));
  // The DNS boxes can't be edited, but their texts are written with the rest of the group, so they
  // have to be filled from the record on opening.
  EXPECT_EQ(record->DnsServer1, TextToIp("192.168.1.2")) << "the DNS boxes give back what they showed";
  EXPECT_TRUE(record->Ports.empty());
}

// Groups are checked and values changed, so an accepted OK would have written them. The reminder
// belongs to OK, so Cancel shows no message either.
TEST_F(QuickCfgDlgTest, CancelChangesNothing) {
  auto record = test::SampleRecord(4, 0);
  const std::string before = test::Dump(*record);
  CDlgQuickCfg dialog(*record);
  dialog.show();
  Group(dialog, "networkGroup")->setChecked(true);
  Group(dialog, "serialNetGroup")->setChecked(true);
  SetText(dialog, "devIp", "1.2.3.4");
  SetText(dialog, "localPort", "9");
  QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(test::Dump(*record), before);
  EXPECT_TRUE(Prompts::ShownMessages().empty());
}

}  // namespace
}  // namespace tavrel
