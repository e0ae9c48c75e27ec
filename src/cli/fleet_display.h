#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "fleet/fleet_runner.h"

namespace tavrel::cli {

// Shows a fleet run on the error stream. On a terminal each device has one line that is redrawn
// in place (its last step, or the upload's progress, then its outcome) and other lines go above
// the block; otherwise every log line goes out as "ADDRESS: line", an upload's progress once
// every tenth, and each device's outcome when it ends.
class FleetDisplay : public FleetObserver {
 public:
  FleetDisplay(std::ostream& err, bool terminal, std::vector<std::string> names, bool firmware);

  void DeviceStarted(std::size_t index) override;
  void DeviceLog(std::size_t index, const std::string& line) override;
  void DeviceProgress(std::size_t index, int position, int low, int high) override;
  void DeviceMessage(std::size_t index, const std::string& text) override;
  void DeviceEnded(std::size_t index, const FleetOutcome& outcome) override;

  // A line of the program's own (the interrupt guard's), put above the device lines.
  void Notice(const std::string& line);
  // Draws the lines' last state, so the summary that follows starts below them.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  struct Line {
    std::string name;
    std::string status;
    Clock::time_point dataStart{};
    int lastTenth = 0;
  };

  void SetStatus(std::size_t index, std::string status, bool now);
  void Above(const std::string& line);
  void Draw();

  std::mutex mutex_;
  std::ostream& err_;
  bool terminal_;
  bool firmware_;
  std::vector<Line> lines_;
  std::size_t drawn_ = 0;
  Clock::time_point lastDraw_{};
};

bool StderrIsTerminal(std::ostream& err);

// Pieces of the fleet commands' summaries.
std::vector<std::string> AddressNames(const std::vector<DeviceRecordPtr>& records);
std::string SecondsText(std::chrono::milliseconds time);  // "12.3 s"
const char* FleetStateName(FleetState state);             // for --json: "succeeded", "failed", ...
bool AllSucceeded(const std::vector<FleetOutcome>& outcomes);
// "共10台设备：9台成功，1台失败" on the error stream.
void PrintFleetCounts(const std::vector<FleetOutcome>& outcomes, std::ostream& err);
// The columns' header or a row, joined by tabs.
std::string TableLine(const std::vector<std::string>& cells);

}  // namespace tavrel::cli
