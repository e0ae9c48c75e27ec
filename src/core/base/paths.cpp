#include "base/paths.h"

#include <cstdlib>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tavrel {
namespace {

std::mutex pathMutex;
fs::path exeDir;
bool initialised = false;

fs::path ExecutableFolder() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return fs::path(buffer).parent_path();
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  return fs::current_path(ec);
#endif
}

fs::path ComputeExeDir() {
  if (const char* home = std::getenv("TAVREL_HOME"); home != nullptr && *home != '\0') {
    return fs::path(home);
  }
  return ExecutableFolder();
}

}  // namespace

void InitPaths() {
  fs::path dir = ComputeExeDir();
  const std::lock_guard lock(pathMutex);
  exeDir = std::move(dir);
  initialised = true;
}

fs::path ExeDir() {
  {
    const std::lock_guard lock(pathMutex);
    if (initialised) return exeDir;
  }
  InitPaths();
  const std::lock_guard lock(pathMutex);
  return exeDir;
}

fs::path SettingsFolder() { return ExeDir() / "CfgFiles"; }

fs::path SettingsPath() { return SettingsFolder() / "SysConfig.ini"; }

}  // namespace tavrel
