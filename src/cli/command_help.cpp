#include "cli/command_help.h"

#include <array>

#include "cli/arguments.h"

namespace tavrel::cli {
namespace {

constexpr std::array kCommands{
    CommandHelp{"probe", kProbeUsage, "ask the device at IP who it is (name, MAC, version, ports)\n"},
    CommandHelp{"unlock", kUnlockUsage,
                "unlock the device; the password is read from standard input\n"
                "(asked for without echo on a terminal), never from the command line\n"},
    CommandHelp{"search", kSearchUsage, "probe a range or every local network and list the devices that answer\n"},
    CommandHelp{"read", kReadUsage, "read every parameter of one or many devices (all at once unless --jobs)\n"},
    CommandHelp{"export", kExportUsage, "read the device and write its parameters to an INI file\n"},
    CommandHelp{"write", kWriteUsage,
                "read the device, check and take the file's parameters, unlock it\n"
                "(password from standard input) and write them; --mac also writes that\n"
                "MAC address; --dry-run only prints the values that would change; several\n"
                "devices need --keep-address (each keeps its DevIp) and share one password\n"},
    CommandHelp{"passwd", kPasswdUsage, "change the unlock password (old, then new, on standard input)\n"},
    CommandHelp{"restart", kRestartUsage, "make the device save its settings and restart\n"},
    CommandHelp{"reset", kResetUsage, "restore the factory settings (refused without --yes)\n"},
    CommandHelp{"firmware", kFirmwareUsage,
                "upload a firmware package to one or many devices (32 at once by default);\n"
                "the package and the addresses in any order; a summary table at the end\n"},
    CommandHelp{"backup", kBackupUsage,
                "save each device's parameters to DIR/<MAC>.ini and list them all in\n"
                "DIR/inventory.json\n"},
    CommandHelp{"restore", kRestoreUsage,
                "write back each device's DIR/<MAC>.ini, its name included (password from\n"
                "standard input with --password-stdin, else the stored unlock password)\n"},
    CommandHelp{"listen", kListenUsage,
                "act as the IP report server (port from the settings, 9999 by default)\n"
                "and list each device that reports, until S seconds pass or Ctrl-C\n"},
    CommandHelp{"vcom", kVcomUsage, "read the device and write the virtual serial port file\n"},
};

constexpr std::string_view kUsagePrefix = "usage: tavrel-cli ";
// The summary starts in this column of the command list; a longer synopsis has a line of its own.
constexpr std::size_t kSummaryColumn = 22;

constexpr std::string_view kInterruptNote =
    "During firmware and write, a first Ctrl-C only says what stopping would leave; a second\n"
    "within 5 s stops after the command in progress (exit status 1, the device's state named).\n";
constexpr std::string_view kExitStatusNote = "Exit status: 0 success, 1 device or command failure, 2 bad usage.\n";

std::string_view Synopsis(const CommandHelp& command) {
  std::string_view line = command.usage.substr(0, command.usage.find('\n'));
  if (line.substr(0, kUsagePrefix.size()) == kUsagePrefix) line.remove_prefix(kUsagePrefix.size());
  return line;
}

}  // namespace

std::span<const CommandHelp> Commands() { return kCommands; }

const CommandHelp* FindCommand(std::string_view name) {
  for (const CommandHelp& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string CommandHelpText(const CommandHelp& command) {
  std::string text(command.usage);
  text.append("\n").append(command.summary);
  if (command.name == "firmware" || command.name == "write") text.append("\n").append(kInterruptNote);
  text.append("\n").append(kExitStatusNote);
  return text;
}

std::string OverviewText() {
  std::string text =
      "usage: tavrel-cli [--lang NAME] COMMAND [ARGS]\n"
      "       tavrel-cli COMMAND --help   (that command's usage)\n"
      "       tavrel-cli --version\n"
      "\n"
      "  --lang NAME         use the language NAME for this run only, recording nothing: a language\n"
      "                      file's display name, or a built-in one (English, or the Chinese name)\n"
      "\n"
      "commands:\n";
  for (const CommandHelp& command : kCommands) {
    const std::string_view synopsis = Synopsis(command);
    text.append("  ").append(synopsis);
    const std::size_t used = 2 + synopsis.size();
    if (used < kSummaryColumn) {
      text.append(kSummaryColumn - used, ' ');
    } else {
      text.append("\n").append(kSummaryColumn, ' ');
    }
    std::string_view summary = command.summary;
    for (bool first = true; !summary.empty(); first = false) {
      const std::size_t end = summary.find('\n');
      if (!first) text.append(kSummaryColumn, ' ');
      text.append(summary.substr(0, end)).append("\n");
      summary.remove_prefix(end == std::string_view::npos ? summary.size() : end + 1);
    }
  }
  text.append("\n")
      .append("Results go to standard output; log lines, progress and every failure to standard error.\n")
      .append(kInterruptNote)
      .append(kExitStatusNote)
      .append("tavrel-cli --version names the version and the folders of the settings, the language files\n")
      .append("and device.dll; TAVREL_HOME puts them all in that one folder.\n");
  return text;
}

}  // namespace tavrel::cli
