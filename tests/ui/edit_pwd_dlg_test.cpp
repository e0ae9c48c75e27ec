#include "ui/edit_pwd_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/maintenance/flow_test_host.h"
#include "lang/language.h"
#include "sim/test_bench.h"
#include "sim/wire.h"
#include "support/find_child.h"
#include "support/temp_home.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the user sees of the dialog, found as UI automation finds it.
struct Controls {
  explicit Controls(const QDialog& d)
      : oldPassword(test::Child<QLineEdit>(d, "oldPassword")),
        newPassword(test::Child<QLineEdit>(d, "newPassword")),
        confirmPassword(test::Child<QLineEdit>(d, "confirmPassword")),
        oldLabel(test::Child<QLabel>(d, "oldLabel")),
        newLabel(test::Child<QLabel>(d, "newLabel")),
        confirmLabel(test::Child<QLabel>(d, "confirmLabel")),
        okButton(test::Child<QPushButton>(d, "okButton")),
        cancelButton(test::Child<QPushButton>(d, "cancelButton")) {}
  QLineEdit* oldPassword;
  QLineEdit* newPassword;
  QLineEdit* confirmPassword;
  QLabel* oldLabel;
  QLabel* newLabel;
  QLabel* confirmLabel;
  QPushButton* okButton;
  QPushButton* cancelButton;
};

class EditPwdDlgTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
    kxsim::DeviceSettings settings;
    settings.password = "secret";
    bench_ = std::make_unique<kxsim::TestBench>(1, settings, 50);
    record_ = CreateDeviceRecord(bench_->AddressOf(0));
  }

  std::vector<std::string> Lines() {
    const std::lock_guard lock(host_->mutex);
    return host_->lines;
  }

  static void Type(QLineEdit* box, const char* text) { QTest::keyClicks(box, QString::fromUtf8(text)); }

  std::unique_ptr<kxsim::TestBench> bench_;
  DeviceRecordPtr record_;
  std::shared_ptr<test::RecordingHost> host_ = std::make_shared<test::RecordingHost>();
};

TEST_F(EditPwdDlgTest, ShowsItsTextsAndLimitsOnlyTheConfirmation) {
  CDlgEditPwd dialog(record_, host_);
  const Controls ui(dialog);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "修改解锁密码");
  EXPECT_EQ(ui.oldLabel->text().toStdString(), "原始密码:");
  EXPECT_EQ(ui.newLabel->text().toStdString(), "新密码:");
  EXPECT_EQ(ui.confirmLabel->text().toStdString(), "确认新密码:");
  EXPECT_EQ(ui.okButton->text().toStdString(), "修改");
  EXPECT_EQ(ui.cancelButton->text().toStdString(), "取消");
  EXPECT_TRUE(ui.okButton->isDefault());
  EXPECT_EQ(ui.oldLabel->buddy(), ui.oldPassword);
  EXPECT_EQ(ui.newLabel->buddy(), ui.newPassword);
  EXPECT_EQ(ui.confirmLabel->buddy(), ui.confirmPassword);
  for (QLineEdit* box : {ui.oldPassword, ui.newPassword, ui.confirmPassword}) {
    EXPECT_EQ(box->echoMode(), QLineEdit::Password) << box->objectName().toStdString();
  }

  dialog.show();
  Type(ui.oldPassword, "ABCDEFGHIJKLMNOPQRSTU");
  Type(ui.newPassword, "ABCDEFGHIJKLMNOPQRSTU");
  Type(ui.confirmPassword, "ABCDEFGHIJKLMN");
  EXPECT_EQ(ui.oldPassword->text().size(), 21);
  EXPECT_EQ(ui.newPassword->text().size(), 21);
  EXPECT_EQ(ui.confirmPassword->text().toStdString(), "ABCDEFGHIJKLM") << "the 14th character is not taken";
}

TEST_F(EditPwdDlgTest, DialogTextsComeFromTheLanguageFile) {
  WriteBytes(LanguagePath(),
             test::Utf16LeFile("[Setting]\r\nLanguage=English\r\n[String]\r\nIDD142_Title=Change password\r\n"
                               "IDD142_1=Change\r\nIDD142_1047=Confirm:\r\n"));
  CDlgEditPwd dialog(record_, host_);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Change password");
  EXPECT_EQ(Controls(dialog).okButton->text().toStdString(), "Change");
  EXPECT_EQ(Controls(dialog).confirmLabel->text().toStdString(), "Confirm:");
}

TEST_F(EditPwdDlgTest, MismatchedConfirmationIsRefusedAndNothingIsSent) {
  struct Case {
    const char* what;
    const char* newPassword;
    const char* confirmation;
  };
  const Case cases[] = {{"letter case only", "Secret12", "secret12"},
                        {"one character more", "abc", "abcd"},
                        {"empty confirmation", "abc", ""},
                        {"trailing blank", "abc", "abc "}};
  for (const Case& c : cases) {
    Prompts::UseTestAnswers(true);
    CDlgEditPwd dialog(record_, host_);
    dialog.show();
    const Controls ui(dialog);
    Type(ui.oldPassword, "secret");
    Type(ui.newPassword, c.newPassword);
    Type(ui.confirmPassword, c.confirmation);
    QTest::mouseClick(ui.okButton, Qt::LeftButton);
    ASSERT_EQ(Prompts::ShownMessages().size(), 1u) << c.what;
    EXPECT_EQ(Prompts::ShownMessages()[0].text.toStdString(), "新密码两次输入的不一致") << c.what;
    EXPECT_EQ(Prompts::ShownMessages()[0].caption.toStdString(), "提醒") << c.what;
    EXPECT_TRUE(dialog.isVisible()) << c.what;
    EXPECT_FALSE(dialog.Changing()) << c.what;
    EXPECT_TRUE(ui.okButton->isEnabled()) << c.what;
  }
  QTest::qWait(100);
  EXPECT_TRUE((*bench_)[0].Requests().empty());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(EditPwdDlgTest, OverlongConfirmationIsRefusedByTheExchange) {
  CDlgEditPwd dialog(record_, host_);
  dialog.show();
  const Controls ui(dialog);
  // Text that reaches the box past its typing limit (an automation tool setting it, say).
  ui.confirmPassword->setMaxLength(40);
  ui.oldPassword->setText(QStringLiteral("secret"));
  ui.newPassword->setText(QStringLiteral("ABCDEFGHIJKLMN"));
  ui.confirmPassword->setText(QStringLiteral("ABCDEFGHIJKLMN"));
  QTest::mouseClick(ui.okButton, Qt::LeftButton);
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(Prompts::ShownMessages()[0].text.toStdString(), "请输入不多于 13 个的字符。");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.Changing());
  QTest::qWait(100);
  EXPECT_TRUE((*bench_)[0].Requests().empty());
}

TEST_F(EditPwdDlgTest, RefusesInputWhileTheDeviceAnswersThenClosesWithOk) {
  (*bench_)[0].SetFault(kxsim::wire::kSetPassword, kxsim::Fault{.delayMs = 400});
  CDlgEditPwd dialog(record_, host_);
  dialog.show();
  const Controls ui(dialog);
  Type(ui.oldPassword, "secret");
  Type(ui.newPassword, "fresh");
  Type(ui.confirmPassword, "fresh");
  QSignalSpy ended(&dialog, &CDlgEditPwd::ChangeEnded);
  QTest::mouseClick(ui.okButton, Qt::LeftButton);

  EXPECT_TRUE(dialog.Changing());
  EXPECT_TRUE(record_->busy) << "no other flow may use the device's socket meanwhile";
  for (QWidget* control : std::initializer_list<QWidget*>{ui.oldPassword, ui.newPassword, ui.confirmPassword,
                                                          ui.okButton, ui.cancelButton}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());

  ASSERT_TRUE(ended.wait(5000));
  EXPECT_EQ(ended.front().front().toInt(), 0);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(record_->busy);
  EXPECT_EQ((*bench_)[0].Requests().size(), 3u) << "one change, although OK was pressed twice";
  EXPECT_EQ(Lines(), (std::vector<std::string>{"修改密码成功", "重启设备成功"}));
}

TEST_F(EditPwdDlgTest, BusyDeviceKeepsTheEntriesAndSendsNothing) {
  record_->busy = true;
  CDlgEditPwd dialog(record_, host_);
  dialog.show();
  const Controls ui(dialog);
  Type(ui.oldPassword, "secret");
  Type(ui.newPassword, "fresh");
  Type(ui.confirmPassword, "fresh");
  QTest::mouseClick(ui.okButton, Qt::LeftButton);
  EXPECT_FALSE(dialog.Changing());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui.newPassword->text().toStdString(), "fresh");
  QTest::qWait(100);
  EXPECT_TRUE((*bench_)[0].Requests().empty());
  EXPECT_TRUE(record_->busy) << "the other flow's claim is left alone";
  record_->busy = false;
}

TEST_F(EditPwdDlgTest, DialogDestroyedDuringTheChangeGetsNoCallFromTheWorker) {
  (*bench_)[0].SetFault(kxsim::wire::kUnlock, kxsim::Fault{.delayMs = 300});
  auto* dialog = new CDlgEditPwd(record_, host_);
  dialog->show();
  const Controls ui(*dialog);
  Type(ui.oldPassword, "secret");
  Type(ui.newPassword, "fresh");
  Type(ui.confirmPassword, "fresh");
  QTest::mouseClick(ui.okButton, Qt::LeftButton);
  delete dialog;
  QTRY_VERIFY_WITH_TIMEOUT(!record_->busy, 5000);
  QTest::qWait(50);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"修改密码成功", "重启设备成功"})) << "the change itself completes";
}

}  // namespace
}  // namespace tavrel
