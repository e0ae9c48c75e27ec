#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "app/flow_host.h"

namespace tavrel::cli {

// Prints what the window would show: log lines and message boxes (answered with OK at once, as
// nobody is there to press a button) on the error stream, so standard output keeps only results.
// Given a result stream, the host holds each log line back until the next one comes: Finish then
// puts the last line, a short flow's closing outcome, on the result stream when the command
// succeeded, and on the error stream when it failed.
class CliHost : public FlowHost {
 public:
  explicit CliHost(std::ostream& err) : err_(err) {}
  CliHost(std::ostream& err, std::ostream& result) : err_(err), result_(&result) {}
  ~CliHost() override;
  CliHost(const CliHost&) = delete;
  CliHost& operator=(const CliHost&) = delete;

  void PostLog(const std::string& line, int kind) override;
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string& caption, int icon) override;
  void PostSearchEnded() override {}

  void Finish(bool succeeded);

 private:
  void ReleaseHeld();

  std::mutex mutex_;
  std::ostream& err_;
  std::ostream* result_ = nullptr;
  std::optional<std::string> held_;
};

}  // namespace tavrel::cli
