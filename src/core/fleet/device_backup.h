#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/flow_host.h"
#include "base/ini_file.h"
#include "params/param_check.h"
#include "protocol/device_record.h"

namespace tavrel {

// The section of a backup file that holds the extended groups. The ordinary import reads only
// the sections it names, so it never sees this one.
inline constexpr const char* kExtGroupSection = "ExtParam";
// The device name field's width in the device code page.
inline constexpr std::size_t kDevNameBytes = 10;

// The MAC as twelve upper-case hex digits, the stem of the device's backup file.
std::string MacFileStem(const DeviceRecord& record);
// DIR/<MAC>.ini.
std::filesystem::path BackupFilePath(const std::filesystem::path& dir, const DeviceRecord& record);

// Writes the record's extended groups (ExtCount, then Used<n>, WorkType<n>, LocalPort<n>,
// RemoteIp<n>, RemotePort<n>, one-based) into the section of their own.
void ExportExtGroups(const DeviceRecord& record, IniFile& file);
// Loads the groups that section holds into the record; false, changing nothing, when the file
// has no such section.
bool ImportExtGroups(DeviceRecord& record, const IniFile& file);
// The section's keys that would not load as groups a device holds; none when it is absent.
std::vector<ParamFileProblem> CheckExtGroups(const IniFile& file);

// Puts a name into the record's name field, in the device code page, cut at the field's width.
void PutDevName(DeviceRecord& record, const std::string& utf8Name);
// Puts the file's BasicParam/DevName into the record's name field.
void ImportDevName(DeviceRecord& record, const IniFile& file);
// DevName missing, or longer than the name field holds in the device code page.
std::vector<ParamFileProblem> CheckDevName(const IniFile& file);
std::vector<ParamFileProblem> CheckDevName(const std::string& utf8Name);

struct BackupResult {
  std::filesystem::path file;              // where the parameters went (also on failure)
  std::vector<ParamFileProblem> problems;  // the check of the file written: the device's own values
  std::chrono::system_clock::time_point at{};
  bool written = false;
};

// Reads every parameter of the device (quietly), then writes them afresh to DIR/<MAC>.ini (the
// parameter file, the extended groups in their own section) and checks what it wrote as a write
// would check it. Returns 0 on success, else the failing command's result, or 1 when the file
// could not be written, with `failure` saying so.
int BackupDevice(DeviceRecord& record, FlowHost& host, const std::filesystem::path& dir, BackupResult& result,
                 std::string& failure);

// What a restore checks of a device's file before anything is sent: everything a write checks,
// plus DevName, plus the extended groups for a device of extended kind 1.
std::vector<ParamFileProblem> CheckRestoreFile(const IniFile& file, const DeviceRecord& record);

// Takes the file into a record read from the device (the ordinary import, plus DevName, plus the
// extended groups for extended kind 1), unlocks with `password` and writes the configuration.
// Returns 0 on success, kFlowStopped after a stop request, else the failing command's result.
int RestoreDevice(DeviceRecord& record, FlowHost& host, const IniFile& file, const std::string& password);

}  // namespace tavrel
