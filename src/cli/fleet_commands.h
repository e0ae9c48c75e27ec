#pragma once

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_commands.h"

namespace tavrel::cli {

// tavrel-cli firmware with several devices (or --json, or --jobs): the package decoded once and
// uploaded to every device, 32 at once by default, then a summary table (address, outcome,
// packets acknowledged, time) on standard output. Exit 1 when any device failed.
int FirmwareFleet(const FirmwareArgs& args, Streams io);

// tavrel-cli backup DIR (IP... | --range A-B | --all): each device's parameters to
// DIR/<MAC>.ini, and DIR/inventory.json naming them all.
int Backup(const std::vector<std::string>& args, Streams io);

// tavrel-cli restore DIR (IP... | --range A-B | --all) [--password-stdin]: writes each device
// found whose MAC has a file in DIR, its name and extended groups included.
int Restore(const std::vector<std::string>& args, Streams io);

}  // namespace tavrel::cli
