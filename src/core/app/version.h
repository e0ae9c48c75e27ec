#pragma once

#include <string>

namespace tavrel {

// The version as the window title and the About box show it: "V" and the three parts, the last
// with two digits ("V4.3.00" for 4.3.0).
std::string DisplayVersion(int major, int minor, int patch);
// The program's own version in that form.
std::string ProgramDisplayVersion();
// The program's own version as packages and --version print it ("4.3.0").
const char* ProgramVersion();

}  // namespace tavrel
