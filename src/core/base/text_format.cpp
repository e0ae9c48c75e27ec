#include "base/text_format.h"

#include <vector>

namespace tavrel {

std::string FormatText(std::string_view text, std::initializer_list<FormatArg> args) {
  const std::vector<FormatArg> values(args);
  std::size_t next = 0;
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    const char kind = text[i + 1];
    if (kind == '%') {
      out.push_back('%');
      ++i;
    } else if ((kind == 'd' || kind == 's') && next < values.size()) {
      const FormatArg& value = values[next++];
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        out += std::to_string(*number);
      } else {
        out += std::get<std::string>(value);
      }
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tavrel
