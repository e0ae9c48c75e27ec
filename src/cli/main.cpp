#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/version.h"
#include "base/paths.h"
#include "base/secure_memory.h"
#include "cli/cli_commands.h"
#include "cli/command_help.h"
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

// Takes "--lang NAME" (or "--lang=NAME") out of the words wherever it stands; false after
// telling why when it has no value.
bool TakeLanguageOption(std::vector<std::string>& args, std::optional<std::string>& language) {
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "--lang") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        std::cerr << "tavrel-cli: --lang needs a language name\n";
        return false;
      }
      language = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i].rfind("--lang=", 0) == 0) {
      language = args[i].substr(7);
      if (language->empty()) {
        std::cerr << "tavrel-cli: --lang needs a language name\n";
        return false;
      }
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tavrel::DisableCoreDumps();  // a core file would hold the passwords read from standard input
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> language;
  if (!TakeLanguageOption(args, language)) return tavrel::cli::kExitUsage;
  const auto isHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
  if (args.empty() || isHelp(args[0]) || args[0] == "help") {
    // "help COMMAND" is that command's --help.
    if (args.size() == 2 && args[0] == "help") {
      const tavrel::cli::CommandHelp* command = tavrel::cli::FindCommand(args[1]);
      if (command == nullptr) {
        std::cerr << "tavrel-cli: unknown command: " << args[1] << "\n\n" << tavrel::cli::OverviewText();
        return tavrel::cli::kExitUsage;
      }
      std::cout << tavrel::cli::CommandHelpText(*command);
      return tavrel::cli::kExitOk;
    }
    (args.empty() ? std::cerr : std::cout) << tavrel::cli::OverviewText();
    return args.empty() ? tavrel::cli::kExitUsage : tavrel::cli::kExitOk;
  }
  if (args[0] == "--version") {
    tavrel::InitPaths();
    std::cout << "tavrel-cli " << tavrel::ProgramVersion() << "\n" << tavrel::DescribePaths(tavrel::CurrentPaths());
    return tavrel::cli::kExitOk;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  const tavrel::cli::CommandHelp* help = tavrel::cli::FindCommand(command);
  if (help == nullptr) {
    std::cerr << "tavrel-cli: unknown command: " << command << "\n\n" << tavrel::cli::OverviewText();
    return tavrel::cli::kExitUsage;
  }
  for (const std::string& arg : args) {
    if (isHelp(arg)) {
      std::cout << tavrel::cli::CommandHelpText(*help);
      return tavrel::cli::kExitOk;
    }
  }
#ifndef _WIN32
  // A reader that goes away (a closed pipe) must not end the program between two commands to a
  // device; writing to it then just fails.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  tavrel::InitPaths();
  if (!language) {
    tavrel::SelectLanguage("");
  } else if (!tavrel::UseLanguageForRun(*language)) {
    std::cerr << "tavrel-cli: --lang: no language file declares the language \"" << *language
              << "\" and it is not built in\n";
    return tavrel::cli::kExitUsage;
  }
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
  return tavrel::cli::kExitUsage;  // every name FindCommand knows is handled above
}
