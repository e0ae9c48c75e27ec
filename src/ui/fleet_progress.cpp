#include "ui/fleet_progress.h"

#include <utility>

#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"

namespace tavrel {

FleetProgress::FleetProgress(std::vector<DeviceRecordPtr> records, std::shared_ptr<FlowHost> host, int packetsEach)
    : records_(std::move(records)), host_(std::move(host)), packetsEach_(packetsEach), devices_(records_.size()) {
  // Taken here, on the UI thread: the address a line is logged under never races a flow.
  for (std::size_t i = 0; i < records_.size(); ++i) devices_[i].address = IpToText(records_[i]->CurrentIp);
}

std::thread FleetProgress::Start(const std::shared_ptr<FleetProgress>& progress, FleetJob job) {
  progress->host_->PostProgressRange(0, kScale);
  return std::thread([progress, job = std::move(job)] {
    FleetRunner runner(progress->records_, kFleetDefaultJobs);
    progress->outcomes_ = runner.Run(job, *progress);
  });
}

FleetProgress::Figures FleetProgress::Snapshot() const {
  const std::lock_guard lock(mutex_);
  Figures figures;
  figures.ended = ended_;
  figures.devices = static_cast<int>(devices_.size());
  figures.packets = packetsEach_ * figures.devices;
  if (packetsEach_ > 0) {
    for (const Device& device : devices_) figures.packetsSent += FirmwarePacketsSent(device.position, packetsEach_);
  }
  return figures;
}

std::string FleetProgress::BarText() const {
  const Figures f = Snapshot();
  if (f.packets == 0)
    return FormatText(LangText("IDS_FLEET_PROGRESS"), {std::int64_t{f.ended}, std::int64_t{f.devices}});
  return FormatText(LangText("IDS_FLEET_FIRM_PROGRESS"), {std::int64_t{f.ended}, std::int64_t{f.devices},
                                                          std::int64_t{f.packetsSent}, std::int64_t{f.packets}});
}

void FleetProgress::DeviceLog(std::size_t index, const std::string& line) {
  std::string address;
  {
    const std::lock_guard lock(mutex_);
    devices_[index].lastLine = line;
    address = devices_[index].address;
  }
  host_->PostLog(FormatText(LangText("IDS_FLEET_LOG_LINE"), {address, line}));
}

void FleetProgress::DeviceMessage(std::size_t index, const std::string& text) {
  // The upload logs its final failure and shows it in a box as well; the log needs it once.
  {
    const std::lock_guard lock(mutex_);
    if (devices_[index].lastLine == text) return;
  }
  DeviceLog(index, text);
}

void FleetProgress::DeviceProgress(std::size_t index, int position, int low, int high) {
  const std::lock_guard lock(mutex_);
  Device& device = devices_[index];
  device.position = position;
  device.low = low;
  device.high = high;
  PostWholeLocked();
}

void FleetProgress::DeviceUpdated(std::size_t index, const std::shared_ptr<DeviceRecord>& record) {
  if (record) {
    host_->PostDeviceUpdate(record);
  } else {
    host_->PostDeviceRefresh(*records_[index]);
  }
}

void FleetProgress::DeviceEnded(std::size_t index, const FleetOutcome& outcome) {
  (void)outcome;
  const std::lock_guard lock(mutex_);
  if (devices_[index].ended) return;
  devices_[index].ended = true;
  ++ended_;
  PostWholeLocked();
}

int FleetProgress::WholeLocked() const {
  if (devices_.empty()) return kScale;
  double done = 0;
  for (const Device& device : devices_) {
    if (device.ended) {
      done += 1;
    } else if (device.high > device.low) {
      done += static_cast<double>(device.position - device.low) / (device.high - device.low);
    }
  }
  return static_cast<int>(done * kScale / static_cast<double>(devices_.size()));
}

void FleetProgress::PostWholeLocked() {
  // Position 0 is "no news" to the window's host; the bar stands at 0 from its range anyway.
  const int whole = WholeLocked();
  if (whole > 0) host_->PostProgress(whole);
}

}  // namespace tavrel
