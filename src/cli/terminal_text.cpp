#include "cli/terminal_text.h"

#include <cstdint>

namespace tavrel::cli {
namespace {

void AppendHex(std::string& out, unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(kDigits[(value >> 4) & 0xF]);
  out.push_back(kDigits[value & 0xF]);
}

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when it is not one.
std::size_t SequenceLength(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  std::uint32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

std::string Escape(std::string_view utf8, bool keepLineBreaks) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c == '\n' && keepLineBreaks) {
      out.push_back('\n');
      ++i;
    } else if (c < 0x20 || c == 0x7F) {  // NOLINT(bugprone-branch-clone): a broken sequence below is shown the same way
      AppendHex(out, c);
      ++i;
    } else if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (const std::size_t length = SequenceLength(utf8.substr(i)); length == 0) {
      AppendHex(out, c);
      ++i;
    } else if (length == 2 && c == 0xC2 && static_cast<std::uint8_t>(utf8[i + 1]) <= 0x9F) {
      AppendHex(out, static_cast<std::uint8_t>(utf8[i + 1]));  // a C1 control, shown by its code point
      i += 2;
    } else {
      out.append(utf8.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string TerminalText(std::string_view utf8) { return Escape(utf8, false); }

std::string TerminalLines(std::string_view utf8) { return Escape(utf8, true); }

}  // namespace tavrel::cli
