#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrel::cli {

// One command of the terminal program: its usage (from arguments.h) and what it does, in lines
// of the command list.
struct CommandHelp {
  std::string_view name;
  std::string_view usage;
  std::string_view summary;
};

std::span<const CommandHelp> Commands();
// nullptr when no command has that name.
const CommandHelp* FindCommand(std::string_view name);

// `tavrel-cli COMMAND --help`: that command's usage and what it does, nothing about the others.
std::string CommandHelpText(const CommandHelp& command);
// `tavrel-cli --help`: every command with its synopsis, and what holds for them all.
std::string OverviewText();

}  // namespace tavrel::cli
