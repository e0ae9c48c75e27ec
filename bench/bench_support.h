#pragma once

#include <sys/resource.h>
#include <sys/time.h>

#include <memory>
#include <string>

#include "app/flow_host.h"

// What several benchmarks share: a host that drops what flows tell it, and the process's CPU time.
namespace tavrel::bench {

class SilentHost : public FlowHost {
 public:
  void PostLog(const std::string&, int) override {}
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string&, const std::string&, int) override { return 1; }
  void PostSearchEnded() override {}
};

inline double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// User plus system time of the whole process so far.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace tavrel::bench
