#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace tavrel {

struct DeviceRecord;

// The one way a worker reaches the window (or the terminal): the GUI posts Qt events, the CLI
// prints. Workers hold their host by shared_ptr, so a host outlives every worker that uses it.
class FlowHost {
 public:
  virtual ~FlowHost() = default;

  // One log line; lines of a kind other than 0 are not shown in the main log.
  virtual void PostLog(const std::string& line, int kind = 0) = 0;
  virtual void PostProgressRange(int low, int high) = 0;
  virtual void PostProgress(int position) = 0;
  // A record to list (merged by address), or nullptr: refresh the list and pages.
  virtual void PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) = 0;
  // A flow has changed the record's parameters (a read or a write ended): refresh its row, and
  // the pages when it is the one they show. A host that only knows the whole-list refresh gets
  // that.
  virtual void PostDeviceRefresh(DeviceRecord& record) {
    static_cast<void>(record);
    PostDeviceUpdate(nullptr);
  }
  // A message box the worker waits on until it is dismissed; returns the button pressed.
  virtual int ShowMessage(const std::string& text, const std::string& caption, int icon) = 0;
  // The search worker has sent its last probe: set `ready`, disable Stop, enable Add and Search.
  virtual void PostSearchEnded() = 0;

  std::atomic<int> ready{1};
  std::atomic<int> searchMode{0};
  std::atomic<int> allowMacChange{0};
  // Set from any thread (a signal handler included) to ask a write or a firmware upload to stop
  // after the command it is in; the flow then ends with kFlowStopped.
  std::atomic<int> stopRequested{0};
};

// What a write or an upload returns when stopRequested ended it between two commands.
inline constexpr int kFlowStopped = -2;

}  // namespace tavrel
