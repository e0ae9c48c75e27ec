#pragma once

#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace tavrel::cli {

// tavrel-cli search (--range A.B.C.D-A.B.C.E | --all) [--wait MS] [--json]
int Search(const std::vector<std::string>& args, Streams io);

}  // namespace tavrel::cli
