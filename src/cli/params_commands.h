#pragma once

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_commands.h"

namespace tavrel::cli {

// tavrel-cli read IP... [--json]: reads every parameter of each device, all devices at once.
int Read(const std::vector<std::string>& args, Streams io);
// tavrel-cli export IP FILE: reads the device and saves its parameters to FILE.
int Export(const std::vector<std::string>& args, Streams io);
// tavrel-cli write IP --from FILE [--mac MAC] [--dry-run]: reads the device, checks FILE against
// its port count (refusing a faulty file before anything is unlocked), loads it into the
// parameters, sets the MAC if given, unlocks the device with the password from standard input
// and writes the configuration. A dry run asks for no password, sends no unlock or write, and
// prints each value the file would change.
// With several devices (and --keep-address) the file goes to each, 32 at once by default, each
// keeping its own DevIp; one password from standard input serves them all.
int Write(const std::vector<std::string>& args, Streams io);

// The several-device write of an already parsed command; `password` is null for a dry run.
int WriteFleet(const WriteArgs& args, const std::string* password, Streams io);

}  // namespace tavrel::cli
