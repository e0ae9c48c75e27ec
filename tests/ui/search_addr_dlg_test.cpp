/*
 * Checks the address search dialog, which is given a suggested range and hands back a range, a
 * mode and a timeout. Its range getters return the suggestion until OK is accepted. OK checks the
 * timeout first, then that both ends share a network, then their order, then the limit of 254, and
 * stops at the first failure with one message and the dialog still open. The network check applies
 * in both modes, even where the addresses can't be edited.
 */
#include "ui/search_addr_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "base/ipv4_text.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/temp_home.h"
#include "ui/data_exchange.h"
#include "ui/ipv4_edit.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

class SearchAddrDlgTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
  }

  // The dialog's controls, by the names UI automation sees.
  struct Controls {
    // Looks up each control once by name. The pointers are to children of the dialog, so a
    // Controls object must not be used after its dialog is gone.
    explicit Controls(const QDialog& d)
        : rangeMode(test::Child<QRadioButton>(d, "rangeMode")),
          everyNetworkMode(test::Child<QRadioButton>(d, "everyNetworkMode")),
          startLabel(test::Child<QLabel>(d, "startLabel")),
          endLabel(test::Child<QLabel>(d, "endLabel")),
          timeoutLabel(test::Child<QLabel>(d, "timeoutLabel")),
          timeoutUnit(test::Child<QLabel>(d, "timeoutUnit")),
          startAddress(test::Child<Ipv4Edit>(d, "startAddress")),
          endAddress(test::Child<Ipv4Edit>(d, "endAddress")),
          commandTimeout(test::Child<QLineEdit>(d, "commandTimeout")),
          okButton(test::Child<QPushButton>(d, "okButton")),
          cancelButton(test::Child<QPushButton>(d, "cancelButton")) {}
    QRadioButton* rangeMode;
    QRadioButton* everyNetworkMode;
    QLabel* startLabel;
    QLabel* endLabel;
    QLabel* timeoutLabel;
    QLabel* timeoutUnit;
    Ipv4Edit* startAddress;
    Ipv4Edit* endAddress;
    QLineEdit* commandTimeout;
    QPushButton* okButton;
    QPushButton* cancelButton;
  };

  // Lies within one network and ends at 254, so it passes the range checks as it stands. The tests
  // for refusal and cancel compare with it to show that typed values were not taken.
  static SearchRange Suggested() { return {TextToIp("192.168.7.1"), TextToIp("192.168.7.254")}; }
};

TEST_F(SearchAddrDlgTest, OpensInEveryNetworkModeWithTheSuggestedRangeAndLanguageTexts) {
  CDlgSearchAddr dialog(Suggested());
  const Controls ui(dialog);
  EXPECT_TRUE(ui.everyNetworkMode->isChecked());
  EXPECT_FALSE(ui.rangeMode->isChecked());
  // The addresses are filled in although disabled, so a switch to range mode starts from the
  // suggestion.
  EXPECT_EQ(ui.startAddress->Address(), TextToIp("192.168.7.1"));
  EXPECT_EQ(ui.endAddress->Address(), TextToIp("192.168.7.254"));
  EXPECT_FALSE(ui.startAddress->isEnabled());
  EXPECT_FALSE(ui.endAddress->isEnabled());
  EXPECT_EQ(ui.commandTimeout->text(), QStringLiteral("100"));
  EXPECT_EQ(dialog.BroadcastAll(), 1);
  // The language file names the range mode differently from the template.
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("搜索地址范围"));
  EXPECT_EQ(ui.rangeMode->text(), QStringLiteral("指定地址段"));
  EXPECT_EQ(ui.timeoutUnit->text(), QStringLiteral("毫秒"));
  EXPECT_EQ(ui.startLabel->buddy(), ui.startAddress);
  EXPECT_EQ(ui.endLabel->buddy(), ui.endAddress);
  EXPECT_EQ(ui.timeoutLabel->buddy(), ui.commandTimeout);
}

TEST_F(SearchAddrDlgTest, RadioButtonsEnableTheAddressesOnlyInRangeMode) {
  CDlgSearchAddr dialog(Suggested());
  dialog.show();
  const Controls ui(dialog);
  QTest::mouseClick(ui.rangeMode, Qt::LeftButton);
  EXPECT_TRUE(ui.startAddress->isEnabled());
  EXPECT_TRUE(ui.endAddress->isEnabled());
  // The octet boxes are checked on their own, since it is they that take the typing and they must
  // follow the state of the whole control.
  EXPECT_TRUE(ui.startAddress->Field(3)->isEnabled());
  QTest::mouseClick(ui.everyNetworkMode, Qt::LeftButton);
  EXPECT_FALSE(ui.startAddress->isEnabled());
  EXPECT_FALSE(ui.endAddress->Field(0)->isEnabled());
}

struct OkRow {
  const char* name;
  bool rangeMode;
  const char* start;
  const char* end;
  const char* timeout;
  const char* message;  // nullptr: the dialog closes with OK
};

class SearchAddrOkTest : public SearchAddrDlgTest, public ::testing::WithParamInterface<OkRow> {};

TEST_P(SearchAddrOkTest, ChecksTimeoutThenRangeInBothModes) {
  const OkRow& row = GetParam();
  CDlgSearchAddr dialog(Suggested());
  dialog.show();
  const Controls ui(dialog);
  if (row.rangeMode) QTest::mouseClick(ui.rangeMode, Qt::LeftButton);
  // SetAddress works on disabled fields too, which lets a row in every-network mode carry a range
  // that has to be refused.
  ui.startAddress->SetAddress(TextToIp(row.start));
  ui.endAddress->SetAddress(TextToIp(row.end));
  ui.commandTimeout->setText(QString::fromUtf8(row.timeout));
  QTest::mouseClick(ui.okButton, Qt::LeftButton);

  const auto& shown = Prompts::ShownMessages();
  if (row.message == nullptr) {
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.RangeStart(), TextToIp(row.start));
    EXPECT_EQ(dialog.RangeEnd(), TextToIp(row.end));
    EXPECT_EQ(dialog.BroadcastAll(), row.rangeMode ? 0 : 1);
    EXPECT_EQ(dialog.CommandTimeout(), QString::fromUtf8(row.timeout).trimmed().toUInt());
    return;
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front().text, QString::fromUtf8(row.message));
  EXPECT_TRUE(dialog.isVisible()) << "a refused OK leaves the dialog open";
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.RangeStart(), Suggested().rangeStart) << "nothing is taken from a refused OK";
  // Timeout refusals use the general number message. The reminder caption and the information icon
  // are expected only with the range messages.
  const bool rangeMessage = QString::fromUtf8(row.message) != ddx::UnsignedMessage();
  if (rangeMessage) {
    EXPECT_EQ(shown.front().caption, QStringLiteral("提醒"));
    EXPECT_EQ(shown.front().icon, QMessageBox::Information);
  }
}

const OkRow kOkRows[] = {
    {"DifferentNetworksInEveryNetworkMode", false, "192.168.1.200", "192.168.2.100", "100",
     "起始地址和结束地址必须在同一网段"},
    {"DifferentNetworksInRangeMode", true, "192.168.1.200", "192.168.2.100", "100", "起始地址和结束地址必须在同一网段"},
    {"EndBelowStart", true, "192.168.1.100", "192.168.1.99", "100", "起始地址不能大于结束地址"},
    {"DifferentNetworksIsCheckedBeforeOrder", true, "192.168.2.100", "192.168.1.200", "100",
     "起始地址和结束地址必须在同一网段"},
    {"EndAt255", true, "192.168.1.1", "192.168.1.255", "100", "设备地址不能大于254"},
    {"StartAndEndAt255", true, "192.168.1.255", "192.168.1.255", "100", "设备地址不能大于254"},
    {"OrderIsCheckedBefore255", true, "192.168.1.255", "192.168.1.3", "100", "起始地址不能大于结束地址"},
    {"HostZeroPasses", true, "192.168.1.0", "192.168.1.254", "100", nullptr},
    {"SingleAddress", true, "10.0.0.10", "10.0.0.10", "100", nullptr},
    {"EveryNetworkModeKeepsTheRange", false, "192.168.7.1", "192.168.7.254", "250", nullptr},
    {"TimeoutLetters", true, "192.168.1.1", "192.168.1.254", "abc", "请输入一个正整数。"},
    {"TimeoutNegative", true, "192.168.1.1", "192.168.1.254", "-5", "请输入一个正整数。"},
    {"TimeoutEmpty", false, "192.168.1.1", "192.168.1.254", "", "请输入一个正整数。"},
    {"TimeoutAbove32Bits", true, "192.168.1.1", "192.168.1.254", "4294967296", "请输入一个正整数。"},
    {"TimeoutIsCheckedBeforeTheRange", true, "192.168.1.9", "192.168.2.1", "x", "请输入一个正整数。"},
    {"TimeoutLargestUnsigned", true, "192.168.1.1", "192.168.1.254", "4294967295", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rows, SearchAddrOkTest, ::testing::ValuesIn(kOkRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchAddrDlgTest, CancelKeepsTheValuesHandedIn) {
  CDlgSearchAddr dialog(Suggested());
  dialog.show();
  const Controls ui(dialog);
  QTest::mouseClick(ui.rangeMode, Qt::LeftButton);
  ui.startAddress->SetAddress(TextToIp("10.1.1.1"));
  QTest::mouseClick(ui.cancelButton, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.RangeStart(), Suggested().rangeStart);
  EXPECT_TRUE(Prompts::ShownMessages().empty());
}

}  // namespace
}  // namespace tavrel
