#include <iostream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/secure_memory.h"
#include "cli/cli_commands.h"
#include "cli/fleet_commands.h"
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
    "  read IP... [--jobs N] [--json]\n"
    "                      read every parameter of one or many devices (all at once unless --jobs)\n"
    "  export IP FILE      read the device and write its parameters to an INI file\n"
    "  write IP... --from FILE [--keep-address] [--name NAME] [--mac MAC] [--jobs N] [--dry-run]\n"
    "                      read the device, check and take the file's parameters, unlock it\n"
    "                      (password from standard input) and write them; --mac also writes that\n"
    "                      MAC address; --dry-run only prints the values that would change; several\n"
    "                      devices need --keep-address (each keeps its DevIp) and share one password\n"
    "  passwd IP           change the unlock password (old, then new, on standard input)\n"
    "  restart IP          make the device save its settings and restart\n"
    "  reset IP --yes      restore the factory settings (refused without --yes)\n"
    "  firmware PACKAGE.tqf IP... [--jobs N] [--json]\n"
    "                      upload a firmware package to one or many devices (32 at once by default);\n"
    "                      the package and the addresses in any order; a summary table at the end\n"
    "  backup DIR (IP... | --range A.B.C.D-A.B.C.E | --all) [--wait MS] [--jobs N] [--json]\n"
    "                      save each device's parameters to DIR/<MAC>.ini and list them all in\n"
    "                      DIR/inventory.json\n"
    "  restore DIR (IP... | --range A.B.C.D-A.B.C.E | --all) [--password-stdin] [--wait MS] [--jobs N]\n"
    "          [--json]    write back each device's DIR/<MAC>.ini, its name included (password from\n"
    "                      standard input with --password-stdin, else the stored unlock password)\n"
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
    "TAVREL_HOME names the folder of the language files, device.dll and settings.\n";

}  // namespace

int main(int argc, char** argv) {
  tavrel::DisableCoreDumps();  // a core file would hold the passwords read from standard input
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? std::cerr : std::cout) << kUsage;
    return args.empty() ? tavrel::cli::kExitUsage : tavrel::cli::kExitOk;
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
  if (command == "backup") return tavrel::cli::Backup(args, io);
  if (command == "restore") return tavrel::cli::Restore(args, io);
  if (command == "listen") return tavrel::cli::Listen(args, io);
  if (command == "vcom") return tavrel::cli::Vcom(args, io);
  std::cerr << "tavrel-cli: unknown command: " << command << "\n\n" << kUsage;
  return tavrel::cli::kExitUsage;
}
