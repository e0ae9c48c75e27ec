/*
 * Drives the serial page and the operation page of a page set as a user would, and checks both
 * what the controls show and what lands in the record behind them. A test fills the pages from a
 * sample record, picks a port in a page's list, edits a field and compares the record, which
 * changes while the user edits and not only at a store. FillAllPages has to run before the
 * controls are used, since it ties the pages to the record. Refusals are read from the list of
 * recorded prompts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/page_set_fixture.h"
#include "support/sample_record.h"
#include "support/temp_home.h"
#include "ui/ipv4_edit.h"
#include "ui/page_set.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

using test::Child;

// Covers numbers the field can hold but keep-alive can't use, such as 0 or 100; 256 is refused
// with the general 0 to 255 message instead.
const QString kAliveError = QStringLiteral("Tcp保持时间应该在1-99之间，请重新填写");

class PortPagesTest : public test::PageSetFixture {
 protected:
  QWidget& Serial() const { return *pages_->Page(2); }
  QWidget& Oper() const { return *pages_->Page(3); }
  QLineEdit* OperEdit(const char* name) const { return Child<QLineEdit>(Oper(), name); }
  QStringList Lines(const QWidget& page) const {
    QStringList lines;
    auto* list = Child<QListWidget>(page, "portList");
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  // Replaces a field's text by typing over it, as a user does after selecting it.
  static void Retype(QLineEdit* box, const QString& text) {
    // With everything selected, the first key replaces the old text. The keys arrive one at a
    // time, so the page sees each partial value: 6000 passes through 6, 60 and 600.
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  // A reference, not a copy, so that a test can clear the list and then look at the messages of
  // its next step alone.
  std::deque<Prompts::Shown>& Shown() { return Prompts::ShownMessages(); }
};

// Row 2 of the list is COM3 and Ports[2]: labels count from one, rows and ports from zero. The
// parity box's index is the stored value, so choosing index 1 must give ComCheck 1.
TEST_F(PortPagesTest, ChoosingCom3ThenEvenParityChangesOnlyPort3) {
  auto record = test::SampleRecord(4, 0);
  pages_->FillAllPages(record.get());
  EXPECT_EQ(Lines(Serial()), test::Texts({"COM1", "COM2", "COM3", "COM4"}));
  auto* list = Child<QListWidget>(Serial(), "portList");
  auto* parity = Child<QComboBox>(Serial(), "parity");
  auto* baud = Child<QComboBox>(Serial(), "baudRate");
  EXPECT_EQ(baud->currentIndex(), 7);
  list->setCurrentRow(2);
  EXPECT_EQ(baud->currentIndex(), 5);  // port 3 shows its own values
  EXPECT_EQ(parity->currentIndex(), 2);
  EXPECT_EQ(Child<QComboBox>(Serial(), "dataLength")->currentText(), QStringLiteral("8"));
  EXPECT_FALSE(Child<QComboBox>(Serial(), "dataLength")->isEnabled());

  record->Ports[2].ComCheck = 0;  // so that the choice below is a change
  const std::string others = test::Dump(*record);
  parity->setCurrentIndex(0);
  test::Choose(parity, 1);
  EXPECT_EQ(record->Ports[2].ComCheck, 1);
  // Taking back the one expected change lets a dump of the complete record prove that no other
  // field and no other port was touched.
  record->Ports[2].ComCheck = 0;
  EXPECT_EQ(test::Dump(*record), others);
}

// Each page keeps its selected row across a refill as long as that row exists. Row 2 is valid with
// four ports but not with two, so the page then returns to row 0.
TEST_F(PortPagesTest, SelectedPortsSurviveARereadAndFallBackToTheFirstOutOfRange) {
  auto record = test::SampleRecord(4, 0);
  pages_->FillAllPages(record.get());
  Child<QListWidget>(Oper(), "portList")->setCurrentRow(2);
  pages_->FillAllPages(record.get());  // the device read again
  EXPECT_EQ(Child<QListWidget>(Oper(), "portList")->currentRow(), 2);
  EXPECT_EQ(Child<QListWidget>(Serial(), "portList")->currentRow(), 0);  // each page keeps its own
  Retype(OperEdit("localPort"), QStringLiteral("6000"));
  EXPECT_EQ(record->Ports[2].ComNetPort, 6000);
  EXPECT_EQ(record->Ports[0].ComNetPort, 4001);

  auto small = test::SampleRecord(2, 0);
  pages_->FillAllPages(small.get());
  EXPECT_EQ(Child<QListWidget>(Oper(), "portList")->currentRow(), 0);
  EXPECT_EQ(OperEdit("localPort")->text(), QStringLiteral("4001"));
}

// With no port behind the controls an edit has nowhere to go: it must be ignored without indexing
// the empty Ports, and the store still passes.
TEST_F(PortPagesTest, ARecordWithoutPortsShowsNoLinesAndStoresNothing) {
  auto record = test::SampleRecord(0, 0);
  pages_->FillAllPages(record.get());
  EXPECT_TRUE(Lines(Serial()).isEmpty());
  EXPECT_TRUE(Lines(Oper()).isEmpty());
  const std::string before = test::Dump(*record);
  Retype(OperEdit("localPort"), QStringLiteral("1"));
  test::Choose(Child<QComboBox>(Serial(), "stopBits"), 1);
  EXPECT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(test::Dump(*record), before);
}

// One text typed into the keep-alive box. After a warning, stored is the replacement 30 and not
// the typed number.
struct LiveCase {
  const char* typed;
  bool warned;
  int stored;
};

class KeepAliveTyping : public PortPagesTest, public ::testing::WithParamInterface<LiveCase> {};

// For 100 the keys give 1, 10 and 100. The first two are in range and pass silently, so exactly
// one message is expected, from the last key.
TEST_P(KeepAliveTyping, AValueOutsideOneTo99WarnsAtOnceAndBecomes30) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  Retype(OperEdit("liveTime"), QString::fromLatin1(GetParam().typed));
  EXPECT_EQ(record->Ports[0].ComNetLive, GetParam().stored);
  if (GetParam().warned) {
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown().front().text, kAliveError);
    EXPECT_EQ(Shown().front().caption, QStringLiteral("提醒"));
    EXPECT_EQ(OperEdit("liveTime")->text(), QStringLiteral("30"));
    // The replacement stays selected, so the next key overwrites it instead of adding a digit to
    // 30.
    EXPECT_EQ(OperEdit("liveTime")->selectedText(), QStringLiteral("30"));
  } else {
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(OperEdit("liveTime")->text(), QString::fromLatin1(GetParam().typed));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, KeepAliveTyping,
                         ::testing::Values(LiveCase{"0", true, 30}, LiveCase{"100", true, 30}, LiveCase{"1", false, 1},
                                           LiveCase{"99", false, 99}));

// An empty box counts as editing in progress, not as a wrong value. The record keeps its last good
// number, and for keep-alive the check waits until focus leaves the box, which then warns and
// stores 30.
TEST_F(PortPagesTest, AnEmptiedNumberStoresNothingAndAnEmptiedKeepAliveWarnsWhenLeft) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  QLineEdit* port = OperEdit("localPort");
  port->selectAll();
  QTest::keyClick(port, Qt::Key_Delete);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(record->Ports[0].ComNetPort, 4001);
  QTest::keyClicks(port, QStringLiteral("77"));
  EXPECT_EQ(record->Ports[0].ComNetPort, 77);

  QLineEdit* live = OperEdit("liveTime");
  live->selectAll();
  QTest::keyClick(live, Qt::Key_Delete);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(record->Ports[0].ComNetLive, 20);
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // its effects can be checked right after.
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(live, &leave);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown().front().text, kAliveError);
  EXPECT_EQ(live->text(), QStringLiteral("30"));
  EXPECT_EQ(record->Ports[0].ComNetLive, 30);
}

// Filling shows port 0, so the 0 in port 1 raises no warning until its row is selected.
TEST_F(PortPagesTest, APortReadWithKeepAlive0WarnsWhenShownWithoutMixingInTheLastPort) {
  auto record = test::SampleRecord(2, 0);
  record->Ports[1].ComNetLive = 0;
  pages_->FillAllPages(record.get());
  EXPECT_TRUE(Shown().empty());
  PortParams expected = record->Ports[1];
  const PortParams first = record->Ports[0];
  Child<QListWidget>(Oper(), "portList")->setCurrentRow(1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown().front().text, kAliveError);
  expected.ComNetLive = 30;
  // A fresh sample with the corrected port put in is the complete expected record. Comparing dumps
  // would also catch values of port 0 written into port 1 while the controls switch over.
  auto expectedRecord = test::SampleRecord(2, 0);
  expectedRecord->Ports[1] = expected;
  EXPECT_EQ(test::Dump(*record), test::Dump(*expectedRecord));
  EXPECT_EQ(record->Ports[0].ComNetPort, first.ComNetPort);
}

// A store answers 1 when refused and 0 when it passes. The refusal also puts 30 into the box, so
// repeating the store succeeds without further input.
TEST_F(PortPagesTest, AStoreRefusedForTheKeepAliveBringsTheOperationPageForward) {
  auto record = test::SampleRecord(2, 0);
  record->Ports[0].ComNetLive = 0;
  // Shown while a read still runs on it, the port is not stored back, so the check waits for
  // the write's store.
  record->busy = true;
  pages_->FillAllPages(record.get());
  record->busy = false;
  EXPECT_TRUE(Shown().empty());
  // Starts from another tab, so that arriving at 3 can only come from the refused store.
  tabs_->setCurrentIndex(0);
  EXPECT_EQ(pages_->StoreAllPages(*record, false), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown().front().text, kAliveError);
  EXPECT_EQ(OperEdit("liveTime")->text(), QStringLiteral("30"));
  EXPECT_EQ(tabs_->currentIndex(), 3);
  EXPECT_EQ(Oper().focusWidget(), OperEdit("liveTime"));
  Shown().clear();
  EXPECT_EQ(pages_->StoreAllPages(*record, false), 0);  // the next attempt passes
  EXPECT_EQ(record->Ports[0].ComNetLive, 30);
  EXPECT_TRUE(Shown().empty());
}

// In UDP mode the keep-alive box is disabled and a 0 is stored as it is. Switching to mode 1 runs
// the check at once, without waiting for a store: one warning, and 0 becomes 30.
TEST_F(PortPagesTest, UdpPortsAreExemptFromTheKeepAliveCheckUntilTheModeChanges) {
  auto record = test::SampleRecord(2, 0);
  record->Ports[0].ComNetMode = 2;
  record->Ports[0].ComNetLive = 0;
  pages_->FillAllPages(record.get());
  EXPECT_FALSE(OperEdit("liveTime")->isEnabled());
  EXPECT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(record->Ports[0].ComNetLive, 0);
  EXPECT_TRUE(Shown().empty());

  test::Choose(Child<QComboBox>(Oper(), "workMode"), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(record->Ports[0].ComNetMode, 1);
  EXPECT_EQ(record->Ports[0].ComNetLive, 30);
}

struct EnablingCase {
  // Becomes part of the test's name, for which gtest accepts only letters, digits and underscores.
  const char* name;
  std::uint8_t mode;
  std::uint8_t serverType;
  int ports;
  // keep-alive, max links, local port, server type, server name, server address, server port
  std::array<bool, 7> enabled;
};

class OperationEnabling : public PortPagesTest, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(OperationEnabling, TheWorkModeDecidesWhichFieldsCanBeEdited) {
  const EnablingCase& c = GetParam();
  auto record = test::SampleRecord(c.ports, 0);
  record->Ports[0].ComNetMode = c.mode;
  record->Ports[0].ComNetServerType = c.serverType;
  pages_->FillAllPages(record.get());
  // Paired with EnablingCase::enabled by position; a field added or moved in one has to follow in
  // the other.
  const char* const names[] = {"liveTime",   "maxLink",  "localPort", "serverType",
                               "serverName", "serverIp", "serverPort"};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(Child<QWidget>(Oper(), names[i])->isEnabled(), c.enabled[i]) << names[i];
  }
}

// Keep-alive is editable in modes 0 and 1 but not in 2, the server port in 1 and 2 but not in 0.
// The port count matters too: for a client by name, two ports allow the server type and name to be
// edited, four ports do not.
INSTANTIATE_TEST_SUITE_P(
    Modes, OperationEnabling,
    ::testing::Values(EnablingCase{"TcpServer", 0, 1, 2, {true, false, true, false, false, false, false}},
                      EnablingCase{"TcpClientByAddress", 1, 0, 2, {true, false, true, true, false, true, true}},
                      EnablingCase{"TcpClientByName", 1, 1, 2, {true, false, true, true, true, false, true}},
                      EnablingCase{"UdpByName", 2, 1, 2, {false, false, true, true, true, false, true}},
                      EnablingCase{"TcpClientByNameFourPorts", 1, 1, 4, {true, false, true, false, false, false, true}},
                      EnablingCase{"UdpByAddressFourPorts", 2, 0, 4, {false, false, true, false, false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 5 matches no entry, so the combo box selects none and the enabling stays as port 0 left it:
// name on, address off, although port 1 has server type 0. The 5 must also survive in the record.
TEST_F(PortPagesTest, AnUnknownWorkModeLeavesTheFieldsAsTheyWere) {
  auto record = test::SampleRecord(2, 0);
  record->Ports[0].ComNetMode = 1;
  record->Ports[0].ComNetServerType = 1;
  record->Ports[1].ComNetMode = 5;
  record->Ports[1].ComNetServerType = 0;
  pages_->FillAllPages(record.get());
  Child<QListWidget>(Oper(), "portList")->setCurrentRow(1);
  EXPECT_EQ(Child<QComboBox>(Oper(), "workMode")->currentIndex(), -1);
  EXPECT_TRUE(OperEdit("serverName")->isEnabled());  // as TcpClient by name left it
  EXPECT_FALSE(Child<Ipv4Edit>(Oper(), "serverIp")->isEnabled());
  EXPECT_EQ(record->Ports[1].ComNetMode, 5);
}

TEST_F(PortPagesTest, ServerNamesAreCutTo30BytesAtAWholeCharacter) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  OperEdit("serverName")->setText(QString(40, QLatin1Char('n')));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->Ports[0].ComNetSerhttp.data())), std::string(30, 'n'));

  // One ASCII letter and 15 Chinese characters are 31 bytes: the last character does not fit.
  OperEdit("serverName")->setText(QStringLiteral("a服务器服务器服务器服务器服务器"));
  const auto& field = record->Ports[0].ComNetSerhttp;
  // Fourteen characters of two bytes plus the letter make 29 bytes, indexes 0 to 28. Index 29
  // could hold only half a character. It held an 'n' from the step before, so its zero shows that
  // the old tail is cleared too.
  EXPECT_NE(field[28], 0);
  EXPECT_EQ(field[29], 0);
  EXPECT_EQ(field[30], 0);
  pages_->FillAllPages(record.get());
  EXPECT_EQ(OperEdit("serverName")->text(), QStringLiteral("a服务器服务器服务器服务器服务"));
}

struct OperFieldCase {
  const char* field;
  const char* text;
  const char* message;
};

class OperationFields : public PortPagesTest, public ::testing::WithParamInterface<OperFieldCase> {};

TEST_P(OperationFields, NumbersOutsideTheirRangeAreRefusedWithTheStandardMessage) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  const std::string before = test::Dump(*record);
  // setText delivers the text in one piece. Typed key by key, 65536 would first store 6, 65, 655
  // and 6553, and the record could not stay equal to the dump.
  OperEdit(GetParam().field)->setText(QString::fromLatin1(GetParam().text));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back().text, QString::fromUtf8(GetParam().message));
  EXPECT_EQ(test::Dump(*record), before);
  EXPECT_EQ(pages_->StoreAllPages(*record, false), 1);
  EXPECT_EQ(test::Dump(*record), before);
}

INSTANTIATE_TEST_SUITE_P(Texts, OperationFields,
                         ::testing::Values(OperFieldCase{"localPort", "65536",
                                                         "请输入一个介于 0 和 65535 之间的整数。"},
                                           OperFieldCase{"serverPort", "x1", "请输入一个正整数。"},
                                           OperFieldCase{"liveTime", "256", "请输入一个介于 0 和 255 之间的整数。"}));

TEST_F(PortPagesTest, EveryOperationFieldIsStoredIntoTheShownPort) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  Child<QListWidget>(Oper(), "portList")->setCurrentRow(1);
  // Mode and server type come first because they decide which fields below are enabled, and a
  // disabled widget ignores key presses.
  test::Choose(Child<QComboBox>(Oper(), "workMode"), 2);
  test::Choose(Child<QComboBox>(Oper(), "serverType"), 0);
  Retype(OperEdit("localPort"), QStringLiteral("65535"));
  Retype(OperEdit("serverPort"), QStringLiteral("1234"));
  QLineEdit* octet = Child<Ipv4Edit>(Oper(), "serverIp")->Field(0);
  octet->selectAll();
  QTest::keyClicks(octet, QStringLiteral("172"));
  const PortParams& p = record->Ports[1];
  EXPECT_EQ(p.ComNetMode, 2);
  EXPECT_EQ(p.ComNetServerType, 0);
  EXPECT_EQ(p.ComNetPort, 65535);
  EXPECT_EQ(p.ComNetServerPort, 1234);
  EXPECT_EQ(p.ComNetServerIp, TextToIp("172.0.0.2"));
  EXPECT_EQ(record->Ports[0].ComNetPort, 4001);
}

}  // namespace
}  // namespace tavrel
