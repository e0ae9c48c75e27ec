// The profile-file reader over every encoding it detects (UTF-16LE with BOM, UTF-8 with and
// without BOM, GBK), and the in-place writer that every settings, language and parameter file
// goes through.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "fuzz_support.h"

namespace {

using tavrel::IniFile;

struct Key {
  std::string_view section;
  std::string_view key;
};

// Names the seeds and the dictionary use, and two that differ only in case.
constexpr Key kKeys[] = {{"Setting", "Language"}, {"String", "IDS_X"},   {"string", "ids_x"},
                         {"remark", "devPre"},    {"NetParam", "DevIp"}, {"", ""}};

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tavrel::fuzz::AsText({data, size});
  const IniFile file = IniFile::FromBytes(bytes);

  // Every line is kept as read, so an unchanged file writes back byte for byte.
  FUZZ_CHECK(file.ToBytes() == bytes);

  for (const Key& k : kKeys) {
    const std::optional<std::string> value = file.Find(k.section, k.key);
    const std::string cut = file.GetString(k.section, k.key, "default", 5);
    FUZZ_CHECK(tavrel::Utf8Length(cut) <= 5);
    if (!value) FUZZ_CHECK(cut == "defau");
    file.GetInt(k.section, k.key, -1);
  }

  // Writing one key changes what that key reads and nothing else the file holds, and leaves the
  // file in the encoding it was found in. The one exception is inherent in telling GBK from
  // UTF-8 by validity: when the write replaces the only bytes that were not UTF-8, the file
  // reads as UTF-8 from then on.
  for (const Key& target : {Key{"String", "IDS_X"}, Key{"Fuzz", "Added"}}) {
    IniFile changed = file;
    changed.Set(target.section, target.key, "new-value");
    const std::string written = changed.ToBytes();
    const IniFile reread = IniFile::FromBytes(written);
    FUZZ_CHECK(reread.Find(target.section, target.key) == std::optional<std::string>("new-value"));
    if (reread.Encoding() != file.Encoding()) {
      FUZZ_CHECK(file.Encoding() == tavrel::TextEncoding::Gbk && tavrel::IsValidUtf8(written));
      continue;
    }
    for (const Key& other : kKeys) {
      if (SameName(other.section, target.section) && SameName(other.key, target.key)) continue;
      FUZZ_CHECK(reread.Find(other.section, other.key) == file.Find(other.section, other.key));
    }
  }
  return 0;
}
