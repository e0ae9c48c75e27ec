#pragma once

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/flow_host.h"
#include "base/paths.h"
#include "lang/language.h"

// What several benchmarks share: a host that drops what flows tell it, the process's CPU time, and
// a folder of their own for settings and language files.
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

// Makes a fresh folder (with its Language folder) the program's home and selects the language
// there, so a run neither reads nor changes the user's files and repeats the same way.
inline std::filesystem::path UseScratchHome() {
  const auto home = std::filesystem::temp_directory_path() / ("tavrel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "Language");
  ::setenv("TAVREL_HOME", home.c_str(), 1);
  InitPaths();
  SelectLanguage("");
  return home;
}

}  // namespace tavrel::bench
