#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "app/flow_host.h"

namespace tavrel::cli {

// How soon a second signal must follow the first to stop the work.
inline constexpr std::chrono::milliseconds kSecondSignalWindow{5000};

// What stopping a configuration write between two commands leaves on the device.
inline constexpr const char* kWriteStopLeaves = "the configuration is written but not saved";

// While it lives, SIGINT, SIGTERM and SIGHUP no longer end the program, since cutting a firmware
// upload or a configuration write leaves the device half-done. The first signal only explains
// what stopping would leave (`stopLeaves`); a second one within the window sets the host's
// stopRequested, so the flow ends after the command it is in. A signal later than the window
// counts as a new first one. SIGPIPE is ignored, so a closed output cannot cut the work either.
// The signals stay blocked in the thread that made the guard (and the threads it starts), so none
// of its calls is interrupted; a watcher thread reads them from a signal descriptor and does the
// rest. A thread started before the guard may still take one: its handler only writes the
// signal's number to a pipe the watcher also reads. The previous dispositions and signal mask
// come back when the guard ends, and a signal still pending then is dropped. One guard at a time.
class InterruptGuard {
 public:
  using Say = std::function<void(const std::string& line)>;
  // A note for the second signal about the command being waited for, or empty.
  using WaitNote = std::function<std::string()>;

  // The explanations go to the host's log.
  InterruptGuard(FlowHost& host, std::string stopLeaves);
  InterruptGuard(FlowHost& host, std::string stopLeaves, Say say, WaitNote waitNote = {},
                 std::chrono::milliseconds window = kSecondSignalWindow);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  void Watch();
  void OnSignal(int signal);

  FlowHost& host_;
  std::string stopLeaves_;
  Say say_;
  WaitNote waitNote_;
  std::chrono::milliseconds window_;
  bool haveFirst_ = false;
  std::chrono::steady_clock::time_point firstAt_{};
  std::thread watcher_;
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// When `result` says the flow ended on a stop request, says so on `err` with the state the device
// was left in, and returns true.
bool ReportStopped(int result, const std::string& state, std::ostream& err);

}  // namespace tavrel::cli
