#pragma once

#include <mutex>
#include <ostream>

#include "app/flow_host.h"

namespace tavrel::cli {

// Prints what the window would show: log lines on standard output, message boxes on the error
// stream (answered with OK at once, as nobody is there to press a button).
class CliHost : public FlowHost {
 public:
  CliHost(std::ostream& out, std::ostream& err, bool quiet) : out_(out), err_(err), quiet_(quiet) {}

  void PostLog(const std::string& line, int kind) override;
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string& caption, int icon) override;
  void PostSearchEnded() override {}

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::ostream& err_;
  bool quiet_;
};

}  // namespace tavrel::cli
