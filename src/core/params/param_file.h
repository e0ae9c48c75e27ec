#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "protocol/device_record.h"

namespace tavrel {

class IniFile;

// Parameter files: INI text with the sections CommnParam (init=yes), BasicParam (DevName,
// ResEnable), NetParam (nine keys) and one Com<n>Param per port (twelve keys). The MAC, version,
// port count, password and extended groups are not part of the file.

// How many characters of a value the import takes; the rest of a longer value is never read.
inline constexpr std::size_t kParamValueChars = 19;

enum class ExportError {
  None,
  CannotWrite,         // the folder is missing or the path names no regular file
  ExistingTooBig,      // a file is there that is larger than a profile file can be: left as it was
  ExistingUnreadable,  // a file is there that cannot be read: left as it was
};

// Writes every key in order, replacing the keys the file already holds in place and keeping
// every other line (sections of a larger device included). A file that is there but cannot be
// read whole is never replaced, since its other lines would be lost. Returns false when nothing
// was written, with the reason in `error` when given.
bool ExportParams(const DeviceRecord& record, const std::filesystem::path& path, ExportError* error = nullptr);

// Loads the file into the record without validating it: a missing key gives 0 (addresses
// 255.255.255.255, the server name empty); numbers are signed decimals cut to the field's
// width; at most 19 characters of a value count (29 of the server name, which keeps at most 30
// device bytes). DevName and sections past the record's ports are not read. Returns false,
// changing nothing, when the file does not exist or cannot be read.
bool ImportParams(DeviceRecord& record, const std::filesystem::path& path);

// The same two on a file already in memory (IniFile::FromBytes, ToBytes), for callers that hold
// the text and need not go through the disk.
void ExportParams(const DeviceRecord& record, IniFile& file);
void ImportParams(DeviceRecord& record, const IniFile& file);

// The record's value of every key the import loads, named "Section/Key" in the file's order, as
// text (numbers in decimal, addresses dotted, the server name as UTF-8), so that two states of a
// record can be compared key by key.
std::vector<std::pair<std::string, std::string>> ImportedValues(const DeviceRecord& record);

}  // namespace tavrel
