#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"

namespace tavrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool inIsTerminal;
};

int Probe(const std::vector<std::string>& args, Streams io);
int Unlock(const std::vector<std::string>& args, Streams io);

// Reads one line of secret from standard input; on a terminal, asks without echo. An empty
// line is an empty secret and a last line without a newline counts; nullopt when the input
// ended before a line began, so a caller never sends a secret that was never typed.
std::optional<std::string> ReadSecret(Streams io, const char* prompt);

}  // namespace tavrel::cli
