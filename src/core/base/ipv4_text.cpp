#include "base/ipv4_text.h"

#include <array>
#include <cstdio>
#include <optional>

namespace tavrel {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Parses one part at text[pos]; returns nullopt when it has no digits or exceeds 32 bits.
std::optional<std::uint64_t> ParsePart(std::string_view text, std::size_t& pos) {
  unsigned base = 10;
  if (pos < text.size() && text[pos] == '0') {
    base = 8;
    if (pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
      base = 16;
      pos += 2;
    }
  }
  const std::size_t start = pos;
  std::uint64_t value = 0;
  bool any = base == 8;  // a lone "0" is a valid part
  while (pos < text.size()) {
    const char c = text[pos];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
      if (base == 8 && digit > 7) {
        return std::nullopt;
      }
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFull) {
      return std::nullopt;
    }
    any = true;
    ++pos;
  }
  if (!any || (base == 16 && pos == start)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string IpToText(std::uint32_t address) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                (address >> 8) & 0xFFu, address & 0xFFu);
  return buffer;
}

std::uint32_t TextToIp(std::string_view text) {
  std::array<std::uint64_t, 4> parts{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    const auto part = ParsePart(text, pos);
    if (!part) {
      return kNoneAddress;
    }
    parts[count++] = *part;
    if (pos < text.size() && text[pos] == '.') {
      if (count == 4) {
        return kNoneAddress;
      }
      ++pos;
      continue;
    }
    break;
  }
  // Trailing blanks end the address; anything else makes the text invalid.
  if (pos < text.size() && !IsSpace(text[pos])) {
    return kNoneAddress;
  }
  std::uint64_t value = 0;
  switch (count) {
    case 1:
      value = parts[0];
      break;
    case 2:
      if (parts[0] > 0xFF || parts[1] > 0xFFFFFF) return kNoneAddress;
      value = (parts[0] << 24) | parts[1];
      break;
    case 3:
      if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFFFF) return kNoneAddress;
      value = (parts[0] << 24) | (parts[1] << 16) | parts[2];
      break;
    default:
      if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFF || parts[3] > 0xFF) return kNoneAddress;
      value = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
      break;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace tavrel
