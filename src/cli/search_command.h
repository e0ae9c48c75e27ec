#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_commands.h"
#include "protocol/device_record.h"

namespace tavrel::cli {

// tavrel-cli search (--range A.B.C.D-A.B.C.E | --all) [--wait MS] [--json]
int Search(const std::vector<std::string>& args, Streams io);

// The records of a fleet command's devices: one per address named, or those a search of the
// range or of every local network finds within the wait. nullopt, with the reason told, when
// the range may not be searched or the search socket cannot be opened.
std::optional<std::vector<DeviceRecordPtr>> FindDevices(const FleetTargets& targets, Streams io);

}  // namespace tavrel::cli
