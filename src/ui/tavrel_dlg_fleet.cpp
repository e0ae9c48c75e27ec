// The main window's commands on several selected devices at once.
#include <QItemSelectionModel>
#include <QProgressBar>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/text_format.h"
#include "lang/language.h"
#include "maintenance/device_maintenance.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "ui/device_list_model.h"
#include "ui/device_task.h"
#include "ui/fleet_outcome_dialog.h"
#include "ui/fleet_progress.h"
#include "ui/prompts.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

// One question before a command reaches many devices at once; No is what Enter presses.
bool ConfirmFleet(QWidget* parent, const char* key, std::size_t count) {
  const std::string text = FormatText(LangText(key), {static_cast<std::int64_t>(count)});
  return Prompts::Message(parent, QString::fromStdString(text), Text("IDS_REMIND"), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

std::vector<DeviceRecordPtr> CTavrelDlg::SelectedRecords() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : ui_->deviceList->selectionModel()->selection()) {
    if (!range.isValid()) continue;
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<DeviceRecordPtr> records;
  records.reserve(rows.size());
  for (const int row : rows) {
    if (DeviceRecordPtr record = deviceModel_->RecordAt(row)) records.push_back(std::move(record));
  }
  return records;
}

bool CTavrelDlg::SeveralSelected() const {
  // Asked for every device a search lists: it stops at the second row instead of listing them all.
  int first = -1;
  for (const QItemSelectionRange& range : ui_->deviceList->selectionModel()->selection()) {
    if (!range.isValid()) continue;
    if (range.height() > 1) return true;
    if (first < 0) {
      first = range.top();
    } else if (range.top() != first) {
      return true;
    }
  }
  return false;
}

bool CTavrelDlg::Ready() const { return host_->ready != 0 && !fleetProgress_; }

std::thread CTavrelDlg::StartFleet(std::vector<DeviceRecordPtr> records, FleetJob job, int packetsEach) {
  fleetProgress_ = std::make_shared<FleetProgress>(std::move(records), host_, packetsEach);
  // Each device's flow has a host of its own; the window's stays clear until the last has ended.
  host_->ready = 0;
  UpdateButtonStates();
  return FleetProgress::Start(fleetProgress_, std::move(job));
}

void CTavrelDlg::FleetEnded(const QString& title, int packetsEach) {
  const std::shared_ptr<FleetProgress> progress = std::exchange(fleetProgress_, nullptr);
  host_->ready = 1;
  UpdateButtonStates();
  QProgressBar* bar = ui_->progressBar;
  bar->setValue(bar->maximum());
  bar->setTextVisible(false);
  bar->resetFormat();
  if (!progress) return;
  auto* dialog = new FleetOutcomeDialog(title, progress->Records(), progress->Outcomes(), packetsEach, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Modal to the window as the boxes it replaces were, without holding up the caller.
  dialog->open();
}

void CTavrelDlg::OnFleetFirmware(std::vector<DeviceRecordPtr> records) {
  if (!Ready()) return;
  if (!ConfirmFleet(this, "IDS_FLEET_ASK_FIRMWARE", records.size())) return;
  std::optional<PackageLoad> package = AskFirmwarePackage();
  if (!package) return;
  PackageLoad& load = *package;
  const int packets = FirmwarePacketCount(load.image.size());
  // Decoded once; each device's flow takes its own copy of the image.
  auto image = std::make_shared<const std::vector<std::uint8_t>>(std::move(load.image));
  std::thread run = StartFleet(std::move(records), FirmwareFleetJob(std::move(image)), packets);
  // Counted as an upload, so closing the window asks first until the last device has ended.
  WatchDeviceChange(std::move(run), [this, packets] { FleetEnded(Text("IDS_FIRM_WIRE"), packets); });
}

void CTavrelDlg::OnFleetRestart(std::vector<DeviceRecordPtr> records) {
  if (!Ready()) return;
  if (!ConfirmFleet(this, "IDS_FLEET_ASK_RESTART", records.size())) return;
  // The same box as for one device: the devices' answers are still to come.
  auto* box = new DeviceWaitBox(Text("IDS_RESTART"), this);
  std::thread run = StartFleet(
      std::move(records), [](FleetDevice& device) { return RestartDevice(device.record, device.host); }, 0);
  WhenWorkerEnds(box, std::move(run), [this, box] {
    box->hide();
    box->deleteLater();
    FleetEnded(Text("IDS_RESTART"), 0);
  });
  box->show();
}

}  // namespace tavrel
