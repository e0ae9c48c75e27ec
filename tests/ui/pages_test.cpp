#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <regex>
#include <sstream>

#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/builtin_language.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/page_set_fixture.h"
#include "support/sample_record.h"
#include "support/temp_home.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/ipv4_edit.h"
#include "ui/page_set.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

using test::Child;

class PagesTest : public test::PageSetFixture {
 protected:
  QWidget& Base() const { return *pages_->Page(0); }
  QWidget& Net() const { return *pages_->Page(1); }
  QLineEdit* Mac(int i) const { return Child<QLineEdit>(Base(), ("mac" + std::to_string(i)).c_str()); }
  std::deque<Prompts::Shown>& Shown() { return Prompts::ShownMessages(); }
};

// Records a read can leave: a two-port device with groups, a four-port one without, and a
// record fresh from discovery whose ports were never read (data length 0) and whose codes the
// lists have no line for. None of them may change by being shown and stored.
struct RoundTripCase {
  const char* name;
  int ports;
  std::uint8_t extKind;
  bool oddCodes;
};

class PagesRoundTrip : public PagesTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(PagesRoundTrip, FillThenStoreLeavesTheRecordUnchanged) {
  const RoundTripCase& c = GetParam();
  auto record = test::SampleRecord(c.ports, c.extKind);
  if (c.oddCodes) {
    record->IpAllocType = 5;
    for (PortParams& p : record->Ports) {
      p.ComBtv = 9;
      p.ComDataLen = 0;
      p.ComStop = 4;
      p.ComCheck = 3;
      p.ComNetServerType = 2;
    }
    record->ExtGroups[1].Used = 0;
  }
  const std::string before = test::Dump(*record);
  pages_->FillAllPages(record.get());
  EXPECT_EQ(test::Dump(*record), before);  // showing alone stores nothing new
  EXPECT_EQ(pages_->StoreAllPages(*record, c.extKind != 0), 0);
  EXPECT_EQ(test::Dump(*record), before);
  EXPECT_TRUE(Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Records, PagesRoundTrip,
                         ::testing::Values(RoundTripCase{"TwoPortsWithGroups", 2, 1, false},
                                           RoundTripCase{"FourPortsNoGroups", 4, 0, false},
                                           RoundTripCase{"UnreadCodes", 2, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagesTest, PagesCarryTheirDialogNumbersAndTheFifthTabFollowsExtKind) {
  const int expected[] = {131, 130, 132, 133, 129};
  for (int i = 0; i < PageSet::kPageCount; ++i) {
    EXPECT_EQ(pages_->DialogIdOf(i), expected[i]);
    EXPECT_EQ(pages_->Page(i)->property("dialogId").toInt(), expected[i]);
  }
  EXPECT_EQ(pages_->Page(5), nullptr);
  ASSERT_EQ(tabs_->count(), 4);
  EXPECT_EQ(tabs_->widget(1), pages_->Page(1));

  auto extended = test::SampleRecord(2, 2);
  auto plain = test::SampleRecord(2, 0);
  pages_->FillAllPages(extended.get());
  ASSERT_EQ(tabs_->count(), 5);
  EXPECT_EQ(tabs_->widget(4), pages_->Page(4));
  EXPECT_EQ(tabs_->tabText(4), QStringLiteral("扩展参数"));
  tabs_->setCurrentIndex(4);
  pages_->FillAllPages(extended.get());  // a refill neither adds a tab nor moves away
  EXPECT_EQ(tabs_->count(), 5);
  EXPECT_EQ(tabs_->currentIndex(), 4);

  pages_->FillAllPages(plain.get());
  EXPECT_EQ(tabs_->count(), 4);
  EXPECT_EQ(tabs_->currentIndex(), 0);
  EXPECT_EQ(tabs_->indexOf(pages_->Page(4)), -1);

  pages_->FillAllPages(extended.get());
  pages_->FillAllPages(nullptr);
  EXPECT_EQ(tabs_->count(), 4);
  EXPECT_EQ(Child<QTableWidget>(*pages_->Page(4), "groupList")->rowCount(), 0);
}

TEST_F(PagesTest, EveryNumberedTextOfTheLanguageFileReachesItsControl) {
  // The built-in file names every numbered text of the pages; each must find its control.
  const std::regex line(R"(IDD(\d+)_(\d+)=(.*))");
  std::istringstream text{std::string(BuiltinLanguageListedText())};
  int checked = 0;
  for (std::string entry; std::getline(text, entry);) {
    std::smatch m;
    if (!std::regex_match(entry, m, line)) continue;
    const int dialog = std::stoi(m[1]);
    const int control = std::stoi(m[2]);
    int index = -1;
    for (int i = 0; i < PageSet::kPageCount; ++i) {
      if (pages_->DialogIdOf(i) == dialog) index = i;
    }
    if (index < 0) continue;
    QWidget* found = nullptr;
    for (QWidget* w : pages_->Page(index)->findChildren<QWidget*>()) {
      if (ControlIdOf(w) == control) found = w;
    }
    ASSERT_NE(found, nullptr) << entry;
    const QString expected = QString::fromStdString(m[3]);
    if (auto* label = qobject_cast<QLabel*>(found)) {
      EXPECT_EQ(label->text(), expected) << entry;
    } else if (auto* button = qobject_cast<QAbstractButton*>(found)) {
      EXPECT_EQ(button->text(), expected) << entry;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(PagesTest, EveryInputHasALabelOrAnAccessibleName) {
  for (int i = 0; i < PageSet::kPageCount; ++i) {
    QWidget* page = pages_->Page(i);
    QList<QWidget*> buddies;
    for (QLabel* label : page->findChildren<QLabel*>()) {
      if (label->buddy() != nullptr) buddies << label->buddy();
    }
    for (QWidget* w : page->findChildren<QWidget*>()) {
      const bool input = qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
                         qobject_cast<Ipv4Edit*>(w) != nullptr || qobject_cast<QAbstractItemView*>(w) != nullptr;
      if (!input || ControlIdOf(w) < 0) continue;
      EXPECT_TRUE(buddies.contains(w) || !w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
  }
  EXPECT_EQ(Child<QLabel>(Base(), "macLabel")->buddy(), Mac(0));
}

TEST_F(PagesTest, ABusyRecordIsNotStoredInto) {
  auto record = test::SampleRecord(2, 1);
  pages_->FillAllPages(record.get());
  const std::string before = test::Dump(*record);
  Mac(5)->setText(QStringLiteral("77"));
  Child<QLineEdit>(Net(), "reportServerTime")->setText(QStringLiteral("55"));
  record->busy = true;
  EXPECT_EQ(pages_->StoreAllPages(*record, true), 0);
  // The pages' own stores wait for the flow too.
  test::Choose(Child<QComboBox>(*pages_->Page(2), "parity"), 2);
  Child<Ipv4Edit>(Net(), "devIp")->Field(3)->selectAll();
  QTest::keyClicks(Child<Ipv4Edit>(Net(), "devIp")->Field(3), QStringLiteral("7"));
  EXPECT_EQ(test::Dump(*record), before);

  record->busy = false;
  EXPECT_EQ(pages_->StoreAllPages(*record, true), 0);
  EXPECT_EQ(record->DevMac[5], 0x77);
  EXPECT_EQ(record->ReportServerTime, 55);
  EXPECT_EQ(record->Ports[0].ComCheck, 2);
}

TEST_F(PagesTest, BaseShowsTheDisplayNameButStoresKeepTheDeviceName) {
  auto record = test::SampleRecord(2, 0);
  const auto name = record->DevName;
  const auto version = record->DevVersion;
  pages_->FillAllPages(record.get());
  EXPECT_EQ(Child<QLineEdit>(Base(), "name")->text(), QStringLiteral("Lab 二号"));
  EXPECT_EQ(Child<QLineEdit>(Base(), "version")->text(), QStringLiteral("V4.3a"));
  EXPECT_FALSE(Child<QLineEdit>(Base(), "name")->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(Base(), "version")->isEnabled());
  EXPECT_EQ(Mac(1)->text(), QStringLiteral("1A"));
  ASSERT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(record->DevName, name);
  EXPECT_EQ(record->DevVersion, version);
}

struct MacCase {
  const char* text;
  int byte;  // -1: refused
};

class MacParsing : public PagesTest, public ::testing::WithParamInterface<MacCase> {};

TEST_P(MacParsing, StoresUpToTwoLeadingHexDigitsAndRefusesAFieldWithoutOne) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  Mac(3)->setText(QString::fromLatin1(GetParam().text));
  const int result = pages_->StoreAllPages(*record, false);
  if (GetParam().byte < 0) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(record->DevMac[3], 0x3C);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Base().focusWidget(), Mac(3));
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record->DevMac[3], GetParam().byte);
    EXPECT_EQ(record->DevMac[2], 0x2B);
    EXPECT_TRUE(Shown().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, MacParsing,
                         ::testing::Values(MacCase{"a", 0x0A}, MacCase{"1g2", 0x01}, MacCase{"ABC", 0xAB},
                                           MacCase{"ff", 0xFF}, MacCase{" 7", 0x07}, MacCase{"", -1}, MacCase{"g1", -1},
                                           MacCase{"-1", -1}, MacCase{"0x", 0x00}));

TEST_F(PagesTest, MacFieldsFollowThePermissionButAreStoredEitherWay) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  allowMac_ = 0;
  pages_->Tick();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Mac(i)->isEnabled());
  Mac(0)->setText(QStringLiteral("12"));
  ASSERT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(record->DevMac[0], 0x12);

  allowMac_ = 1;
  pages_->Tick();
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Mac(i)->isEnabled());
  // Without Tick the page's own 100 ms timer applies a change.
  allowMac_ = 0;
  QTRY_VERIFY_WITH_TIMEOUT(!Mac(4)->isEnabled(), 1000);
}

struct ResetCase {
  std::uint8_t stored;
  bool enableChecked;
  bool disableChecked;
  std::uint8_t storedBack;
};

class ResetKey : public PagesTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetKey, ShowsTheCodeAsARadioButtonAndNeitherForAnUnknownCode) {
  auto record = test::SampleRecord(2, 0);
  record->ResEnable = GetParam().stored;
  pages_->FillAllPages(record.get());
  auto* enable = Child<QRadioButton>(Base(), "resetEnable");
  auto* disable = Child<QRadioButton>(Base(), "resetDisable");
  EXPECT_EQ(enable->isChecked(), GetParam().enableChecked);
  EXPECT_EQ(disable->isChecked(), GetParam().disableChecked);
  ASSERT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(record->ResEnable, GetParam().storedBack);

  QTest::mouseClick(disable, Qt::LeftButton);
  EXPECT_TRUE(disable->isChecked());
  EXPECT_FALSE(enable->isChecked());
  ASSERT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(record->ResEnable, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, ResetKey,
                         ::testing::Values(ResetCase{0, true, false, 0}, ResetCase{1, false, true, 1},
                                           ResetCase{7, false, false, 255}));

TEST_F(PagesTest, ClearingTheListEmptiesTheBasePageWhileTheNetworkPageKeepsItsValues) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  pages_->FillAllPages(nullptr);
  EXPECT_TRUE(Child<QLineEdit>(Base(), "name")->text().isEmpty());
  EXPECT_TRUE(Child<QLineEdit>(Base(), "version")->text().isEmpty());
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Mac(i)->text().isEmpty());
  EXPECT_TRUE(Child<QRadioButton>(Base(), "resetDisable")->isChecked());
  EXPECT_EQ(Child<Ipv4Edit>(Net(), "devIp")->Address(), TextToIp("192.168.1.200"));
  EXPECT_EQ(Child<QLineEdit>(Net(), "reportServerPort")->text(), QStringLiteral("9999"));
  // Typing into the page of no device stores nowhere.
  Child<Ipv4Edit>(Net(), "devIp")->Field(3)->selectAll();
  QTest::keyClicks(Child<Ipv4Edit>(Net(), "devIp")->Field(3), QStringLiteral("1"));
  EXPECT_EQ(record->DevIp, TextToIp("192.168.1.200"));
}

struct NetEnablingCase {
  const char* name;
  std::uint8_t allocType;
  int ports;
  bool addressEnabled;  // device address, mask, gateway
  bool dnsEnabled;
};

class NetworkEnabling : public PagesTest, public ::testing::WithParamInterface<NetEnablingCase> {};

TEST_P(NetworkEnabling, StaticEnablesTheAddressesAndSmallDevicesTheDnsServers) {
  const NetEnablingCase& c = GetParam();
  auto record = test::SampleRecord(c.ports, 0);
  record->IpAllocType = c.allocType;
  pages_->FillAllPages(record.get());
  for (const char* name : {"devIp", "devIpMask", "devIpGate"}) {
    EXPECT_EQ(Child<Ipv4Edit>(Net(), name)->isEnabled(), c.addressEnabled) << name;
    EXPECT_EQ(Child<Ipv4Edit>(Net(), name)->Field(2)->isEnabled(), c.addressEnabled) << name;
  }
  for (const char* name : {"dnsServer1", "dnsServer2"}) {
    EXPECT_EQ(Child<Ipv4Edit>(Net(), name)->isEnabled(), c.dnsEnabled) << name;
  }
  EXPECT_TRUE(Child<Ipv4Edit>(Net(), "reportServerIp")->isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(Net(), "reportServerPort")->isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(Net(), "reportServerTime")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkEnabling,
                         ::testing::Values(NetEnablingCase{"AutoTwoPorts", 0, 2, false, false},
                                           NetEnablingCase{"StaticTwoPorts", 1, 2, true, true},
                                           NetEnablingCase{"StaticFourPorts", 1, 4, true, false},
                                           NetEnablingCase{"StaticNoPorts", 1, 0, true, true},
                                           NetEnablingCase{"UnknownCode", 3, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagesTest, ChoosingAutoDisablesTheAddressesAndStoresNothingUntilAStore) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  auto* alloc = Child<QComboBox>(Net(), "ipAllocType");
  test::Choose(alloc, 0);
  for (const char* name : {"devIp", "devIpMask", "devIpGate", "dnsServer1", "dnsServer2"}) {
    EXPECT_FALSE(Child<Ipv4Edit>(Net(), name)->isEnabled()) << name;
  }
  EXPECT_EQ(record->IpAllocType, 1);
  test::Choose(alloc, 1);
  EXPECT_TRUE(Child<Ipv4Edit>(Net(), "dnsServer2")->isEnabled());
  test::Choose(alloc, 0);
  ASSERT_EQ(pages_->StoreAllPages(*record, false), 0);
  EXPECT_EQ(record->IpAllocType, 0);
}

TEST_F(PagesTest, TypingTheDeviceAddressStoresThePageAtOnce) {
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  Child<QLineEdit>(Net(), "reportServerPort")->setText(QStringLiteral("7000"));
  QLineEdit* lastOctet = Child<Ipv4Edit>(Net(), "devIp")->Field(3);
  lastOctet->selectAll();
  QTest::keyClicks(lastOctet, QStringLiteral("42"));
  EXPECT_EQ(record->DevIp, TextToIp("192.168.1.42"));
  EXPECT_EQ(record->ReportServerPort, 7000);  // the whole page is stored, not the one field
}

struct NetFieldCase {
  const char* field;
  const char* text;
  const char* message;  // empty: accepted
  int stored;
};

class NetworkFields : public PagesTest, public ::testing::WithParamInterface<NetFieldCase> {};

TEST_P(NetworkFields, NumbersAreCheckedWithTheStandardMessagesAndARefusalStopsTheStore) {
  const NetFieldCase& c = GetParam();
  auto record = test::SampleRecord(2, 0);
  pages_->FillAllPages(record.get());
  Child<QLineEdit>(Net(), c.field)->setText(QString::fromLatin1(c.text));
  Child<QComboBox>(Net(), "ipAllocType")->setCurrentIndex(0);  // a change the store would carry
  const int result = pages_->StoreAllPages(*record, false);
  const bool isPort = std::string_view(c.field) == "reportServerPort";
  if (*c.message != 0) {
    EXPECT_EQ(result, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown().front().text, QString::fromUtf8(c.message));
    EXPECT_EQ(record->IpAllocType, 1);
    EXPECT_EQ(tabs_->currentIndex(), 1);  // the refused field is brought into view
    EXPECT_EQ(Net().focusWidget(), Child<QLineEdit>(Net(), c.field));
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(isPort ? record->ReportServerPort : record->ReportServerTime, c.stored);
    EXPECT_EQ(record->IpAllocType, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NetworkFields,
    ::testing::Values(NetFieldCase{"reportServerTime", "99", "", 99}, NetFieldCase{"reportServerTime", "0", "", 0},
                      NetFieldCase{"reportServerTime", "100", "请输入一个介于 0 和 99 之间的整数。", 0},
                      NetFieldCase{"reportServerTime", "abc", "请输入一个正整数。", 0},
                      NetFieldCase{"reportServerPort", "70000", "", 4464},
                      NetFieldCase{"reportServerPort", "-1", "请输入一个正整数。", 0}));

}  // namespace
}  // namespace tavrel
