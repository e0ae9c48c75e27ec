// The formatter that fills a translator's text: the text is never a printf format, so no input
// may read an argument that was not given or grow the text beyond what the arguments add.
#include <cstdint>
#include <string>

#include "base/text_format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  const int shape = in.Byte();
  const std::string argument(tavrel::fuzz::AsText(in.Bytes(in.Byte() % 16)));
  const std::string_view text = tavrel::fuzz::AsText(in.Rest());
  const std::int64_t number = shape & 0x80 ? INT64_MIN : -shape;
  const auto numberChars = static_cast<std::size_t>(20);

  std::string out;
  switch (shape % 4) {
    case 0:
      out = tavrel::FormatText(text, {});
      FUZZ_CHECK(out.size() <= text.size());
      break;
    case 1:
      out = tavrel::FormatText(text, {number});
      FUZZ_CHECK(out.size() <= text.size() + numberChars);
      break;
    case 2:
      out = tavrel::FormatText(text, {argument, number});
      FUZZ_CHECK(out.size() <= text.size() + argument.size() + numberChars);
      break;
    default:
      out = tavrel::FormatText(text, {number, argument, argument});
      FUZZ_CHECK(out.size() <= text.size() + 2 * argument.size() + numberChars);
      break;
  }
  // Without a percent sign there is nothing to fill.
  if (text.find('%') == std::string_view::npos) FUZZ_CHECK(out == text);
  return 0;
}
