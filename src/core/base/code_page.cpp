#include "base/code_page.h"

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace tavrel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at bytes[i]; on invalid input returns kReplacement and consumes one byte.
char32_t DecodeUtf8At(std::string_view bytes, std::size_t& i, bool& valid) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  valid = true;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    valid = false;
    return kReplacement;
  }
  // A broken sequence becomes one replacement for its lead byte and the trail bytes that follow.
  for (int k = 1; k <= extra; ++k) {
    const std::size_t at = i + static_cast<std::size_t>(k);
    if (at >= bytes.size() || (static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80) {
      i = at;
      valid = false;
      return kReplacement;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(bytes[at]) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    valid = false;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

#ifndef _WIN32
// Converts with iconv, replacing each unconvertible input character with `replacement`, which is
// already in the target encoding.
std::string IconvConvert(const char* to, const char* from, std::string_view input, std::string_view replacement) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
    for (unsigned char c : input) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else {
        out.append(replacement);
      }
    }
    return out;
  }
  std::vector<char> in(input.begin(), input.end());
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        continue;
      }
      // EILSEQ or EINVAL: skip one input character. For UTF-8 input skip the whole (possibly
      // invalid) sequence so one bad character gives one replacement.
      std::size_t skip = 1;
      if (std::strcmp(from, "UTF-8") == 0) {
        std::size_t pos = 0;
        bool valid = false;
        DecodeUtf8At(std::string_view(inPtr, inLeft), pos, valid);
        skip = pos;
      }
      skip = skip > inLeft ? inLeft : skip;
      inPtr += skip;
      inLeft -= skip;
      out.append(replacement);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}
#endif

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool valid = false;
    DecodeUtf8At(bytes, i, valid);
    if (!valid) {
      return false;
    }
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    bool valid = false;
    const char32_t cp = DecodeUtf8At(utf8, i, valid);
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (utf16[i + 1] - 0xDC00)));
        ++i;
      } else {
        AppendUtf8(out, kReplacement);
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

#ifdef _WIN32
std::string Utf8ToDevice(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  if (wide.empty()) {
    return {};
  }
  const auto* w = reinterpret_cast<const wchar_t*>(wide.data());
  const int n = WideCharToMultiByte(936, 0, w, static_cast<int>(wide.size()), nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(936, 0, w, static_cast<int>(wide.size()), out.data(), n, "?", nullptr);
  }
  return out;
}

std::string DeviceToUtf8(std::string_view deviceBytes) {
  if (deviceBytes.empty()) {
    return {};
  }
  const int n = MultiByteToWideChar(936, 0, deviceBytes.data(), static_cast<int>(deviceBytes.size()), nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) {
    MultiByteToWideChar(936, 0, deviceBytes.data(), static_cast<int>(deviceBytes.size()),
                        reinterpret_cast<wchar_t*>(wide.data()), n);
  }
  return Utf16ToUtf8(wide);
}
#else
std::string Utf8ToDevice(std::string_view utf8) { return IconvConvert("GBK", "UTF-8", utf8, "?"); }

std::string DeviceToUtf8(std::string_view deviceBytes) {
  return IconvConvert("UTF-8", "GBK", deviceBytes, "\xEF\xBF\xBD");
}
#endif

std::string DeviceFieldToUtf8(const std::uint8_t* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != 0) {
    ++n;
  }
  return DeviceToUtf8(std::string_view(reinterpret_cast<const char*>(field), n));
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    bool valid = false;
    DecodeUtf8At(utf8, i, valid);
    ++count;
  }
  return count;
}

std::string Utf8Prefix(std::string_view utf8, std::size_t maxChars) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < utf8.size() && count < maxChars) {
    bool valid = false;
    DecodeUtf8At(utf8, i, valid);
    ++count;
  }
  return std::string(utf8.substr(0, i));
}

}  // namespace tavrel
