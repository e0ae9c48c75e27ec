#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrel {

// The About box's notes (update.dll): the bytes as UTF-16LE text of length/2 characters (a
// final odd byte is dropped, a byte-order mark stays as the first character), ending at the
// first zero character as a window text does.
std::u16string NotesTextFromBytes(std::string_view bytes);

// The notes of a regular file, or an empty text when it cannot be read.
std::u16string ReadNotesText(const std::filesystem::path& path);

}  // namespace tavrel
