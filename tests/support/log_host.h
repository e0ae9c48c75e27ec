#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/flow_host.h"

namespace tavrel::test {

// A host that keeps the log lines it is given, from any thread, and ignores the rest.
class LogHost : public FlowHost {
 public:
  void PostLog(const std::string& line, int) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string&, const std::string&, int) override { return 0; }
  void PostSearchEnded() override {}

  std::vector<std::string> Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace tavrel::test
