#pragma once

#include <filesystem>
#include <string>

#include "protocol/device_record.h"

namespace tavrel {

class FlowHost;

// The driver's file maps at most eight device ports, one COM port each, chosen from COM1..COM254.
inline constexpr int kVirtualComPorts = 8;
inline constexpr int kVirtualComNumbers = 254;
inline constexpr const char* kVirtualComFileName = "ComVertCfg.ini";

// How many of the device's ports the file covers: its ports, at most eight.
int VirtualComPortCount(const DeviceRecord& record);

// The proposal for port i (0-based): COM3 for port 1 up to COM10 for port 8, as a 0-based list
// index (COM1 is index 0).
constexpr int ProposedVirtualComIndex(int port) { return port + 2; }

// Sets VirtualComIndex of every covered port to its proposal.
void ProposeVirtualComs(DeviceRecord& record);

// Why the record cannot have a file (a language text), or empty when it can: a device without
// serial ports has nothing to map.
std::string VirtualComRefusal(const DeviceRecord& record);

// Writes the driver's sections into the file at `path`: CommnParam, CfgTemp (from the last
// covered port) and one ComVirtMap%d per covered port, keys in the driver's order. Everything
// else in an existing file stays. A device with more than eight ports gets a log line saying
// that only its first eight are in the file. Returns false when the file could not be written.
bool WriteVirtualComFile(const DeviceRecord& record, const std::filesystem::path& path, FlowHost& host);

}  // namespace tavrel
