#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/ini_file.h"

namespace tavrel {

// One key of a parameter file that would not load as a device can hold it.
struct ParamFileProblem {
  std::string key;     // "Section/Key", e.g. "Com2Param/ComNetLive"
  std::string reason;  // "missing", "not a number", "out of range", "not an address", "not yes"

  bool operator==(const ParamFileProblem&) const = default;
};

// Checks a parameter file for a device with `portCount` ports before it is loaded: every key the
// import reads must be there, numbers as plain decimal text within the range the device accepts
// (ComNetLive 1..99 on TCP ports, 0..255 on UDP ports), addresses as dotted quads, CommnParam's
// init as "yes", and a Com<n>Param section for each port. Values are read as the import reads
// them (first occurrence, blanks and quotes dropped, cut to the import's length). A file that is
// missing or unreadable reports every key as missing. The problems come in the file's key order;
// none means the file is fit to load.
std::vector<ParamFileProblem> CheckParamFile(const std::filesystem::path& path, int portCount);
std::vector<ParamFileProblem> CheckParamFile(const IniFile& file, int portCount);

// "Com2Param/ComNetLive (out of range)".
std::string ProblemText(const ParamFileProblem& problem);

}  // namespace tavrel
