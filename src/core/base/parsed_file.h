#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "base/ini_file.h"

namespace tavrel {

// A profile file read on every lookup (device.dll, the language file), parsed once and shared
// by every thread as an immutable index while the file on disk is unchanged. Each call costs
// one stat: a file edited, replaced or removed (size, modification and change times, inode) is
// parsed afresh at the next lookup, so an edit still shows at once; an unchanged one costs no
// read however large it is. A missing or unreadable file gives an empty index.
// Lookups that find a parse of the same unchanged file under way wait for it and share its result.
std::shared_ptr<const IniIndex> CachedProfile(const std::filesystem::path& path);

// How many times files have been parsed since the program started, for tests and benchmarks.
std::size_t ProfileParseCount();

}  // namespace tavrel
