#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// Overwrites memory that held a secret in a way the compiler may not drop as a dead store.
void SecureClear(void* data, std::size_t size);

// Overwrites the whole buffer of `text` (also the part past its length that may still hold an
// earlier, longer value), then empties it; the buffer itself is kept.
void SecureClear(std::string& text);

// Replaces a secret: the old value is overwritten before the new one is copied in, so neither
// a shorter new value nor a reallocation leaves the old one behind.
void AssignSecret(std::string& target, std::string_view value);

// Stops the process from writing a core file, which would hold every secret in its memory.
// False when the limit could not be set.
bool DisableCoreDumps();

}  // namespace tavrel
