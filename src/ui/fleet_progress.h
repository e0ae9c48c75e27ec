#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/flow_host.h"
#include "fleet/fleet_runner.h"
#include "protocol/device_record.h"

namespace tavrel {

// What the window sees of a fleet run: each device's log lines in the main log under its
// address, the whole run's progress as one bar (every device an equal share, an ended one a full
// share), and the outcomes once the last device has ended. Called from the devices' worker
// threads; it reaches the window only through the host.
class FleetProgress : public FleetObserver {
 public:
  // The range the whole run's progress is posted in: fine enough for a smooth bar, and well
  // inside the 16 bits the bar takes.
  static constexpr int kScale = 1000;

  struct Figures {
    int ended = 0;
    int devices = 0;
    int packetsSent = 0;
    int packets = 0;  // all devices' packets together; 0 when the flow sends none
  };

  // `packetsEach`: the packets of the image each device gets, 0 for flows without packets.
  FleetProgress(std::vector<DeviceRecordPtr> records, std::shared_ptr<FlowHost> host, int packetsEach);

  // Runs `job` over the records on a thread of its own, with at most kFleetDefaultJobs devices at
  // once. The caller watches the thread; once it has ended, Outcomes() holds every device's.
  static std::thread Start(const std::shared_ptr<FleetProgress>& progress, FleetJob job);

  const std::vector<DeviceRecordPtr>& Records() const { return records_; }
  // Only once the run's thread has ended.
  const std::vector<FleetOutcome>& Outcomes() const { return outcomes_; }
  Figures Snapshot() const;
  // The progress bar's text for the figures now.
  std::string BarText() const;

  void DeviceLog(std::size_t index, const std::string& line) override;
  void DeviceMessage(std::size_t index, const std::string& text) override;
  void DeviceProgress(std::size_t index, int position, int low, int high) override;
  void DeviceUpdated(std::size_t index, const std::shared_ptr<DeviceRecord>& record) override;
  void DeviceEnded(std::size_t index, const FleetOutcome& outcome) override;

 private:
  struct Device {
    std::string address;  // as the log shows it
    std::string lastLine;
    int position = 0;
    int low = 0;
    int high = 0;
    bool ended = false;
  };

  // Called with mutex_ held.
  int WholeLocked() const;
  void PostWholeLocked();

  std::vector<DeviceRecordPtr> records_;
  std::shared_ptr<FlowHost> host_;
  int packetsEach_;
  mutable std::mutex mutex_;
  std::vector<Device> devices_;
  int ended_ = 0;
  std::vector<FleetOutcome> outcomes_;
};

}  // namespace tavrel
