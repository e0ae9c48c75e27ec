#pragma once

#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace tavrel::cli {

// tavrel-cli listen [--port N] [--seconds S] [--json]: plays the IP report server on port N
// (SysConfig.ini's ipReport/port, 9999 by default), printing each new device as it first
// reports and, at the end (after S seconds, or on Ctrl-C), every device with its report count.
int Listen(const std::vector<std::string>& args, Streams io);

// tavrel-cli vcom IP FILE [--com 3,4,...]: reads the device and writes the virtual serial port
// driver's file for its ports (at most eight) with the given COM numbers, or COM3, COM4, ...
int Vcom(const std::vector<std::string>& args, Streams io);

}  // namespace tavrel::cli
