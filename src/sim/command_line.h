#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxsim {

struct Options {
  bool help = false;
  std::string devicesFile;
  int count = 0;
  std::uint32_t first = 0x7F000002;  // 127.0.0.2
  bool log = false;
  std::string firmwareDir;
  // Devices may live outside 127.0.0.0/8, which kxsim grants only inside a network namespace
  // of its own.
  bool allowNamespaceAddress = false;
};

// Parses the arguments after the program name; false with the reason in `error`.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);
std::string UsageText();

}  // namespace kxsim
