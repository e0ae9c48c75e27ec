#include "cli/cli_commands.h"

#include <iostream>
#include <optional>

#include "base/ipv4_text.h"
#include "base/secure_memory.h"
#include "cli/cli_host.h"
#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "maintenance/unlock_flow.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#endif

namespace tavrel::cli {
#ifndef _WIN32
namespace {

// The terminal's settings from before the prompt, for the handler below.
termios terminalBeforePrompt{};

// Puts echo back and lets the signal end the program as it would have (the handler is reset to
// the default on entry, so the signal raised again is delivered once this returns).
extern "C" void RestoreTerminalAndEnd(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &terminalBeforePrompt);
  if (::write(STDERR_FILENO, "\n", 1) < 0) {
    // Nothing more can be done for a closed error stream.
  }
  ::raise(signal);
}

// While a prompt has echo off, an interrupt, termination or hangup must not leave the user's
// terminal silent: each first restores the settings, then ends the program.
class EchoOffScope {
 public:
  explicit EchoOffScope(const termios& saved) {
    terminalBeforePrompt = saved;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      // A signal the program was started to ignore (nohup) stays ignored.
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOffScope() {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforePrompt);
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  EchoOffScope(const EchoOffScope&) = delete;
  EchoOffScope& operator=(const EchoOffScope&) = delete;

 private:
  static constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace
#endif

std::optional<std::string> ReadSecret(Streams io, const char* prompt) {
  std::string line;
  // Reserved up front so that a growing line never moves to a larger buffer, leaving the old one
  // uncleared.
  line.reserve(256);
  const auto lineRead = [&]() -> std::optional<std::string> {
    // getline sets eof without fail for a last line that lacks its newline: that is a secret.
    std::optional<std::string> secret;
    if (!io.in.fail()) secret = line;
    SecureClear(line);
    return secret;
  };
#ifndef _WIN32
  if (io.inIsTerminal) {
    io.err << prompt << std::flush;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
      const EchoOffScope echoOff(saved);
      std::getline(io.in, line);
    } else {
      std::getline(io.in, line);
    }
    io.err << '\n';
    return lineRead();
  }
#else
  (void)prompt;
#endif
  std::getline(io.in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return lineRead();
}

int Probe(const std::vector<std::string>& args, Streams io) {
  bool json = false;
  std::optional<std::uint32_t> address;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (!address) {
      address = ParseAddress(arg);
      if (!address) {
        io.err << "tavrel-cli probe: not an IPv4 address: " << arg << '\n';
        return kExitUsage;
      }
    } else {
      io.err << "tavrel-cli probe: unexpected argument: " << arg << '\n';
      return kExitUsage;
    }
  }
  if (!address) {
    io.err << kProbeUsage;
    return kExitUsage;
  }
  auto record = CreateDeviceRecord(*address);
  const int result = SearchDevice(*record);
  const std::string line = MakeResultText(*record, result);
  // The outcome line heads the human answer; a failure, or the JSON mode, puts it with the log.
  (json || result != 0 ? io.err : io.out) << TerminalLines(line) << '\n';
  if (result != 0) {
    if (json) io.out << FailureJson(*address, *record) << '\n';
    return kExitFailed;
  }
  if (json) {
    io.out << DeviceJson(*record) << '\n';
  } else {
    io.out << "CurrentIp: " << IpToText(record->CurrentIp) << '\n'
           << "DevName: " << TerminalText(record->NameText()) << '\n'
           << "DisplayName: " << TerminalText(record->DisplayName) << '\n'
           << "DevMac: " << record->MacText() << '\n'
           << "DevVersion: " << TerminalText(record->VersionText()) << '\n'
           << "PortCount: " << int{record->PortCount} << '\n'
           << "ExtKind: " << int{record->ExtKind} << '\n';
  }
  return kExitOk;
}

int Unlock(const std::vector<std::string>& args, Streams io) {
  if (args.size() != 1) {
    io.err << kUnlockUsage;
    return kExitUsage;
  }
  const auto address = ParseAddress(args[0]);
  if (!address) {
    io.err << "tavrel-cli unlock: not an IPv4 address: " << args[0] << '\n';
    return kExitUsage;
  }
  const std::optional<std::string> password = ReadSecret(io, "Password: ");
  if (!password) {
    io.err << "tavrel-cli unlock: no password on standard input; nothing was sent\n";
    return kExitUsage;
  }
  CliHost host(io.err);
  auto record = CreateDeviceRecord(*address);
  const int result = RunUnlock(*record, *password, host);
  (result == 0 ? io.out : io.err) << MakeResultText(*record, result) << '\n';
  return result == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavrel::cli
