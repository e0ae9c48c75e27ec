// The About box's notes file: any bytes give at most length/2 code units, none of them zero.
#include <cstdint>
#include <string>

#include "app/notes_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = tavrel::NotesTextFromBytes(bytes);
  FUZZ_CHECK(text.size() <= size / 2);
  FUZZ_CHECK(text.find(u'\0') == std::u16string::npos);
  return 0;
}
