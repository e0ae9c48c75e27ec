#include "app/notes_file.h"

#include "base/ini_file.h"

namespace tavrel {

std::u16string NotesTextFromBytes(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == u'\0') break;
    text.push_back(unit);
  }
  return text;
}

std::u16string ReadNotesText(const std::filesystem::path& path) {
  const auto bytes = ReadRegularFile(path);
  return bytes ? NotesTextFromBytes(*bytes) : std::u16string();
}

}  // namespace tavrel
