// The main window's maintenance commands on the current device.
#include <QProgressBar>
#include <filesystem>

#include "lang/language.h"
#include "maintenance/device_maintenance.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "ui/device_task.h"
#include "ui/edit_pwd_dlg.h"
#include "ui/prompts.h"
#include "ui/quick_cfg_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/window_events.h"

namespace tavrel {
namespace {

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

}  // namespace

void CTavrelDlg::OnChangePassword() {
  if (!CurrentIsIdle()) return;
  CDlgEditPwd dialog(currentDevice_, host_, this);
  dialog.exec();
}

void CTavrelDlg::OnRestart() {
  if (SeveralSelected()) {
    OnFleetRestart(SelectedRecords());
    return;
  }
  if (!CurrentIsIdle()) return;
  // The box is captioned with the menu entry's text, without its access letter.
  DeviceWaitBox::Run(this, Text("IDS_RESTART"), currentDevice_, host_, RestartDevice);
}

void CTavrelDlg::OnFactoryReset() {
  if (!CurrentIsIdle()) return;
  // The record asked about is the one reset, even if another device becomes current meanwhile.
  const DeviceRecordPtr record = currentDevice_;
  const auto answer = Prompts::Message(this, Text("IDS_RESET_DEV_WARNING"), Text("IDS_REMIND"), QMessageBox::Warning,
                                       QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  DeviceWaitBox::Run(this, Text("IDS_RESET"), record, host_, ResetDevice);
}

std::optional<PackageLoad> CTavrelDlg::AskFirmwarePackage() {
  const QString path = Prompts::OpenFileName(this, QStringLiteral("TQ Fires(*.tqf)|*.tqf||"));
  if (path.isEmpty()) return std::nullopt;
  PackageLoad load = LoadFirmwarePackage(std::filesystem::path(path.toStdU16String()));
  if (!load.Ok()) {
    Prompts::Message(this, Text(load.errorKey), Text("IDS_FAILED"), QMessageBox::Critical);
    return std::nullopt;
  }
  return load;
}

void CTavrelDlg::OnFirmwareUpdate() {
  if (SeveralSelected()) {
    OnFleetFirmware(SelectedRecords());
    return;
  }
  if (!CurrentIsIdle()) return;
  const DeviceRecordPtr record = currentDevice_;
  std::optional<PackageLoad> package = AskFirmwarePackage();
  if (!package) return;
  PackageLoad& load = *package;
  const int packets = FirmwarePacketCount(load.image.size());
  std::thread upload = LaunchFirmwareUpload(record, host_, std::move(load.image));
  // Another flow took the device while the file was chosen; its own run goes on untouched.
  if (!upload.joinable()) return;
  firmwarePackets_ = packets;
  firmwareDataStart_.reset();
  WatchDeviceChange(std::move(upload), [this] {
    firmwarePackets_ = 0;
    ui_->progressBar->setTextVisible(false);
    ui_->progressBar->resetFormat();
  });
}

void CTavrelDlg::ShowFirmwareProgress(const ProgressEvent& progress) {
  using Clock = std::chrono::steady_clock;
  QProgressBar* bar = ui_->progressBar;
  int sent = 0;
  std::chrono::milliseconds elapsed{0};
  if (!progress.isRange) {
    // Position 1 follows the erase: the packets' time is measured from there.
    if (progress.position <= 1 || !firmwareDataStart_) firmwareDataStart_ = Clock::now();
    sent = FirmwarePacketsSent(progress.position, firmwarePackets_);
    elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *firmwareDataStart_);
  }
  bar->setFormat(QString::fromStdString(FirmwareProgressText(sent, firmwarePackets_, elapsed)));
  bar->setTextVisible(true);
}

void CTavrelDlg::OnQuickConfig() {
  if (!CurrentIsIdle()) return;
  const DeviceRecordPtr record = currentDevice_;
  {
    // No read or write worker may renew or send the port blocks while the dialog edits them.
    const BusyGuard busy(*record);
    if (busy.Acquired()) {
      CDlgQuickCfg dialog(*record, this);
      dialog.exec();
    }
  }
  FillAllPages();
}

}  // namespace tavrel
