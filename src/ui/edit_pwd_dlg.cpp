#include "ui/edit_pwd_dlg.h"

#include <QPointer>

#include "lang/language.h"
#include "maintenance/device_maintenance.h"
#include "ui/data_exchange.h"
#include "ui/device_task.h"
#include "ui/dialog_texts.h"
#include "ui/prompts.h"
#include "ui/ui_edit_pwd_dlg.h"

namespace tavrel {

CDlgEditPwd::CDlgEditPwd(DeviceRecordPtr record, std::shared_ptr<FlowHost> host, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CDlgEditPwd>()), record_(std::move(record)), host_(std::move(host)) {
  ui_->setupUi(this);
  // Only the confirmation is limited: it is the one the new password is checked against.
  ui_->confirmPassword->setMaxLength(static_cast<int>(kMaxNewPasswordChars));
  ApplyDialogTexts(this, kDialogId);
}

CDlgEditPwd::~CDlgEditPwd() = default;

void CDlgEditPwd::accept() {
  if (changing_) return;
  const QString oldPassword = ui_->oldPassword->text();
  const QString newPassword = ui_->newPassword->text();
  const auto confirmation = ddx::ReadText(ui_->confirmPassword, static_cast<int>(kMaxNewPasswordChars));
  if (!confirmation) return;
  if (newPassword != *confirmation) {
    Prompts::Message(this, QString::fromStdString(LangText("IDS_NEWPWD_CHECK_FAILED")),
                     QString::fromStdString(LangText("IDS_REMIND")), QMessageBox::Information);
    return;
  }
  const bool started = StartDeviceTask(
      this, record_, host_,
      [oldText = oldPassword.toStdString(), newText = newPassword.toStdString()](DeviceRecord& record, FlowHost& host) {
        return ChangePassword(record, oldText, newText, host);
      },
      [this](int result) { OnChangeEnded(result); });
  // Another flow took the device meanwhile: nothing was sent, and the entries stay for a retry.
  if (started) SetChanging(true);
}

void CDlgEditPwd::reject() {
  if (changing_) return;
  QDialog::reject();
}

void CDlgEditPwd::SetChanging(bool changing) {
  changing_ = changing;
  for (QWidget* control : {static_cast<QWidget*>(ui_->oldPassword), static_cast<QWidget*>(ui_->newPassword),
                           static_cast<QWidget*>(ui_->confirmPassword), static_cast<QWidget*>(ui_->okButton),
                           static_cast<QWidget*>(ui_->cancelButton)}) {
    control->setEnabled(!changing);
  }
  if (changing) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void CDlgEditPwd::OnChangeEnded(int result) {
  // A handler of accepted() or finished() may delete the dialog before the signal below.
  const QPointer<CDlgEditPwd> self(this);
  SetChanging(false);
  QDialog::accept();
  if (self) Q_EMIT ChangeEnded(result);
}

}  // namespace tavrel
