#pragma once

#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace tavrel::cli {

// tavrel-cli passwd IP: the old and the new password from standard input, one a line; on a
// terminal asked for without echo, the new one twice.
int Passwd(const std::vector<std::string>& args, Streams io);
// tavrel-cli restart IP: the device saves and restarts.
int Restart(const std::vector<std::string>& args, Streams io);
// tavrel-cli reset IP --yes: restores the factory settings; without --yes nothing is sent.
int Reset(const std::vector<std::string>& args, Streams io);
// tavrel-cli firmware IP PACKAGE.tqf: decodes the package and uploads it, with a progress bar
// on a terminal and plain progress lines otherwise.
int Firmware(const std::vector<std::string>& args, Streams io);

}  // namespace tavrel::cli
