#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/flow_host.h"
#include "protocol/device_record.h"

namespace tavrel {

// How many devices the slow fleet flows (firmware, write, backup, restore) work on at once unless
// told otherwise: enough to hide the protocol's waits, few enough to keep sockets and threads cheap.
inline constexpr int kFleetDefaultJobs = 32;

enum class FleetState {
  kSucceeded,
  kFailed,
  kStopped,     // ended by a stop request between two commands
  kNotStarted,  // a stop came before its turn
  kBusy,        // another flow had the record, so it was left alone
};

// What one device's run came to.
struct FleetOutcome {
  FleetState state = FleetState::kNotStarted;
  int result = 1;           // the flow's result: 0, kFlowStopped or the failing command's
  std::string failureText;  // why it failed or was left alone; empty on success
  std::chrono::milliseconds time{0};
  int progress = 0;  // the last progress position the flow posted, and its range
  int progressLow = 0;
  int progressHigh = 0;
};

// What the runner reports of each device while it runs, from that device's own worker thread,
// so an observer must take its own lock. `index` is the record's place in the runner's list.
class FleetObserver {
 public:
  virtual ~FleetObserver() = default;
  virtual void DeviceStarted(std::size_t index) { (void)index; }
  virtual void DeviceLog(std::size_t index, const std::string& line) {
    (void)index;
    (void)line;
  }
  virtual void DeviceProgress(std::size_t index, int position, int low, int high) {
    (void)index;
    (void)position;
    (void)low;
    (void)high;
  }
  // A message box the flow would wait on; nobody answers it in a fleet run, so it counts as
  // dismissed with OK once the observer has it.
  virtual void DeviceMessage(std::size_t index, const std::string& text) { DeviceLog(index, text); }
  // A record the flow asked to be listed or refreshed (nullptr: the record itself changed).
  virtual void DeviceUpdated(std::size_t index, const std::shared_ptr<DeviceRecord>& record) {
    (void)index;
    (void)record;
  }
  virtual void DeviceEnded(std::size_t index, const FleetOutcome& outcome) {
    (void)index;
    (void)outcome;
  }
};

// One device's part of a fleet run, as the job sees it: its record, a host of its own (so each
// device has its own `ready`, progress and stop flag), and room for a failure text of the job's
// choosing.
struct FleetDevice {
  std::size_t index;
  DeviceRecord& record;
  FlowHost& host;
  std::string failureText;  // when left empty, the runner names the failing command
};

// The flow run on each device; returns 0 on success, kFlowStopped after a stop request, or the
// failing command's result.
using FleetJob = std::function<int(FleetDevice& device)>;

// Runs one flow over many records at once, at most `jobs` of them at a time, each on a thread
// of its own, and waits until every one has ended. No device's failure stops the others. A stop
// request lets each running device finish the command it is in (the flows look at their host's
// stopRequested between commands) and starts no further device.
class FleetRunner {
 public:
  FleetRunner(std::vector<DeviceRecordPtr> records, int jobs);
  ~FleetRunner();
  FleetRunner(const FleetRunner&) = delete;
  FleetRunner& operator=(const FleetRunner&) = delete;

  // `stop`, when given, is watched while the run lasts: once it is set, the run stops as
  // RequestStop would (for a terminal's interrupt guard, which sets a host's flag).
  std::vector<FleetOutcome> Run(const FleetJob& job, FleetObserver& observer, const std::atomic<int>* stop = nullptr);

  // From any thread, a signal watcher's included (but not from a signal handler).
  void RequestStop();
  bool StopRequested() const { return stop_.load() != 0; }

  const std::vector<DeviceRecordPtr>& Records() const { return records_; }
  int Jobs() const { return jobs_; }

 private:
  class DeviceHost;

  void Work(const FleetJob& job, FleetObserver& observer);
  FleetOutcome RunOne(std::size_t index, const FleetJob& job, FleetObserver& observer);

  std::vector<DeviceRecordPtr> records_;
  int jobs_;
  std::atomic<int> stop_{0};
  std::atomic<std::size_t> next_{0};
  std::vector<FleetOutcome> outcomes_;
  std::mutex mutex_;                  // running_
  std::vector<DeviceHost*> running_;  // the hosts of the devices whose flow runs now
};

// The language text of an outcome's state: "成功", "失败：<why>", and so on.
std::string FleetOutcomeText(const FleetOutcome& outcome);

// The job that uploads `image` to each device: the package is decoded once and each device gets
// its own copy of the image, which the upload releases when it ends.
FleetJob FirmwareFleetJob(std::shared_ptr<const std::vector<std::uint8_t>> image);

// Packets a firmware outcome shows as acknowledged by the device, and the total it had to take.
int FirmwareAcknowledged(const FleetOutcome& outcome);
int FirmwareTotal(const FleetOutcome& outcome);

}  // namespace tavrel
