#pragma once

#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace tavrel::cli {

// tavrel-cli read IP... [--json]: reads every parameter of each device, all devices at once.
int Read(const std::vector<std::string>& args, Streams io);
// tavrel-cli export IP FILE: reads the device and saves its parameters to FILE.
int Export(const std::vector<std::string>& args, Streams io);
// tavrel-cli write IP --from FILE [--mac]: reads the device, loads FILE into its parameters,
// unlocks it with the password from standard input and writes the configuration.
int Write(const std::vector<std::string>& args, Streams io);

}  // namespace tavrel::cli
