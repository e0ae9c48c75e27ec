#include "ui/add_dev_dlg.h"

#include <QMetaObject>
#include <QPointer>
#include <mutex>
#include <thread>

#include "app/flow_host.h"
#include "lang/language.h"
#include "protocol/commands.h"
#include "ui/dialog_texts.h"
#include "ui/ui_add_dev_dlg.h"

namespace tavrel {

// What the dialog and its probe workers share. The dialog clears `dialog` under the lock before
// it goes away, and a worker posts its result only under the same lock, so no call ever reaches
// a destroyed dialog; Qt drops a queued call whose receiver is deleted before it runs.
struct CDlgAddDev::WorkerLink {
  std::mutex mutex;
  CDlgAddDev* dialog = nullptr;
};

CDlgAddDev::CDlgAddDev(AppSettings& settings, std::shared_ptr<FlowHost> host, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CDlgAddDev>()),
      settings_(settings),
      host_(std::move(host)),
      link_(std::make_shared<WorkerLink>()),
      address_(settings.lastAddAddress) {
  link_->dialog = this;
  ui_->setupUi(this);
  ui_->deviceAddress->SetAddress(address_);
  ApplyDialogTexts(this, kDialogId);
}

CDlgAddDev::~CDlgAddDev() {
  const std::lock_guard lock(link_->mutex);
  link_->dialog = nullptr;
}

void CDlgAddDev::accept() {
  if (probing_) return;
  address_ = ui_->deviceAddress->Address();
  host_->PostLog(LangText("IDS_BG_SEARCH_DEV"), 0);
  SetProbing(true);
  std::thread([link = link_, address = address_] {
    DeviceRecordPtr record = CreateDeviceRecord(address);
    const int result = SearchDevice(*record);
    const std::lock_guard lock(link->mutex);
    if (link->dialog == nullptr) return;
    CDlgAddDev* dialog = link->dialog;
    QMetaObject::invokeMethod(
        dialog, [dialog, record, result] { dialog->OnProbeEnded(record, result); }, Qt::QueuedConnection);
  }).detach();
}

void CDlgAddDev::reject() {
  if (probing_) return;
  QDialog::reject();
}

void CDlgAddDev::SetProbing(bool probing) {
  probing_ = probing;
  ui_->deviceAddress->setEnabled(!probing);
  ui_->okButton->setEnabled(!probing);
  ui_->cancelButton->setEnabled(!probing);
  if (probing) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void CDlgAddDev::OnProbeEnded(const DeviceRecordPtr& record, int result) {
  // A handler of accepted() or finished() may delete the dialog before the signal below.
  const QPointer<CDlgAddDev> self(this);
  SetProbing(false);
  if (result != 0) {
    host_->PostLog(LangText("IDS_ADD_FAILED") + record->ResultText, 0);
    // The typed address stays, ready to be corrected.
    ui_->deviceAddress->setFocus();
  } else {
    host_->PostDeviceUpdate(record);
    settings_.lastAddAddress = address_;
    SaveSettings(settings_);
    QDialog::accept();
  }
  if (self) Q_EMIT ProbeEnded(result);
}

}  // namespace tavrel
