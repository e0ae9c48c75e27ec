// A language file as the lookups read it at every call: the IDS_ texts with their backslash-n
// replacement, the dialog texts, and the placeholders the safe formatter fills in them.
#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "base/paths.h"
#include "base/text_format.h"
#include "fuzz_support.h"
#include "lang/builtin_language.h"
#include "lang/language.h"

namespace {

constexpr std::size_t kMaxTextChars = 999;

std::filesystem::path LanguageFile() { return tavrel::ExeDir() / "Language" / "fuzz.ini"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavrel::fuzz::PrivateHome::Path();
  std::filesystem::create_directories(LanguageFile().parent_path());
  const std::string declared = "[Setting]\r\nLanguage=Fuzz\r\n";
  tavrel::fuzz::WriteFile(LanguageFile(),
                          std::span(reinterpret_cast<const std::uint8_t*>(declared.data()), declared.size()));
  // Lookups read whichever file the last selection chose; the fuzzer rewrites that one.
  if (tavrel::SelectLanguage("Fuzz") != "Fuzz") std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::WriteFile(LanguageFile(), {data, size});
  const std::string ownKey(tavrel::ProgramOwnTexts().front().key);
  for (const char* key : {"IDS_X", "IDS_SEND_FIRMWIRE_ERR", "ids_x", ownKey.c_str()}) {
    const std::string text = tavrel::LangText(key);
    FUZZ_CHECK(text.find("\\n") == std::string::npos);
    FUZZ_CHECK(tavrel::Utf8Length(text) <= kMaxTextChars);
    const std::string filled = tavrel::FormatText(text, {std::int64_t{-7}, std::string("%s%d\\n")});
    // The arguments are inserted, never read as placeholders themselves.
    FUZZ_CHECK(filled.size() <= text.size() + 20 + 8);
  }
  const std::string dialog = tavrel::LangDialogText("IDD100_1");
  FUZZ_CHECK(tavrel::Utf8Length(dialog) <= kMaxTextChars);
  return 0;
}
