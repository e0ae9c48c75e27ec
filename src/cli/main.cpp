#include <iostream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/secure_memory.h"
#include "cli/cli_commands.h"
#include "cli/maintenance_commands.h"
#include "cli/params_commands.h"
#include "cli/search_command.h"
#include "cli/tools_commands.h"
#include "lang/language.h"

#ifndef _WIN32
#include <unistd.h>

#include <csignal>
#endif

namespace {

constexpr const char* kUsage =
    "usage: tavrel-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  probe IP [--json]   ask the device at IP who it is (name, MAC, version, ports)\n"
    "  unlock IP           unlock the device; the password is read from standard input\n"
    "                      (asked for without echo on a terminal), never from the command line\n"
    "  search (--range A.B.C.D-A.B.C.E | --all) [--wait MS] [--json]\n"
    "                      probe a range or every local network and list the devices that answer\n"
    "  read IP... [--json] read every parameter of one or many devices (in parallel)\n"
    "  export IP FILE      read the device and write its parameters to an INI file\n"
    "  write IP --from FILE [--mac MAC] [--dry-run]\n"
    "                      read the device, check and take the file's parameters, unlock it\n"
    "                      (password from standard input) and write them; --mac also writes that\n"
    "                      MAC address; --dry-run only prints the values that would change\n"
    "  passwd IP           change the unlock password (old, then new, on standard input)\n"
    "  restart IP          make the device save its settings and restart\n"
    "  reset IP --yes      restore the factory settings (refused without --yes)\n"
    "  firmware IP PACKAGE.tqf\n"
    "                      upload a firmware package\n"
    "  listen [--port N] [--seconds S] [--json]\n"
    "                      act as the IP report server (port from the settings, 9999 by default)\n"
    "                      and list each device that reports, until S seconds pass or Ctrl-C\n"
    "  vcom IP FILE [--com 3,4,...]\n"
    "                      read the device and write the virtual serial port file\n"
    "\n"
    "Results go to standard output; log lines, progress and every failure to standard error.\n"
    "During firmware and write, a first Ctrl-C only says what stopping would leave; a second\n"
    "within 5 s stops after the command in progress (exit status 1, the device's state named).\n"
    "Exit status: 0 success, 1 device or command failure, 2 bad usage.\n"
    "tavrel-cli --version names the version and the folders of the settings, the language files\n"
    "and device.dll; TAVREL_HOME puts them all in that one folder.\n";

}  // namespace

int main(int argc, char** argv) {
  tavrel::DisableCoreDumps();  // a core file would hold the passwords read from standard input
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? std::cerr : std::cout) << kUsage;
    return args.empty() ? tavrel::cli::kExitUsage : tavrel::cli::kExitOk;
  }
  if (args[0] == "--version") {
    tavrel::InitPaths();
    std::cout << "tavrel-cli " << TAVREL_VERSION << "\n" << tavrel::DescribePaths(tavrel::CurrentPaths());
    return tavrel::cli::kExitOk;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return tavrel::cli::kExitOk;
    }
  }
#ifndef _WIN32
  // A reader that goes away (a closed pipe) must not end the program between two commands to a
  // device; writing to it then just fails.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  tavrel::InitPaths();
  tavrel::SelectLanguage("");
#ifndef _WIN32
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
#else
  const bool terminal = false;
#endif
  const tavrel::cli::Streams io{std::cin, std::cout, std::cerr, terminal};
  if (command == "probe") return tavrel::cli::Probe(args, io);
  if (command == "unlock") return tavrel::cli::Unlock(args, io);
  if (command == "search") return tavrel::cli::Search(args, io);
  if (command == "read") return tavrel::cli::Read(args, io);
  if (command == "export") return tavrel::cli::Export(args, io);
  if (command == "write") return tavrel::cli::Write(args, io);
  if (command == "passwd") return tavrel::cli::Passwd(args, io);
  if (command == "restart") return tavrel::cli::Restart(args, io);
  if (command == "reset") return tavrel::cli::Reset(args, io);
  if (command == "firmware") return tavrel::cli::Firmware(args, io);
  if (command == "listen") return tavrel::cli::Listen(args, io);
  if (command == "vcom") return tavrel::cli::Vcom(args, io);
  std::cerr << "tavrel-cli: unknown command: " << command << "\n\n" << kUsage;
  return tavrel::cli::kExitUsage;
}
