#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// Device texts travel in the device code page (GBK, code page 936); everything else in the
// program is UTF-8. None of these functions throws or reads past the range it is given.

bool IsValidUtf8(std::string_view bytes);

// Invalid UTF-8 becomes U+FFFD; lone surrogates in UTF-16 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Characters GBK cannot hold become '?'.
std::string Utf8ToDevice(std::string_view utf8);
// Byte sequences that are not GBK become U+FFFD.
std::string DeviceToUtf8(std::string_view deviceBytes);
// A fixed-width, zero-padded device field: the text ends at the first zero byte or at the width.
std::string DeviceFieldToUtf8(const std::uint8_t* field, std::size_t width);

// Number of code points, and the longest prefix of at most maxChars code points.
std::size_t Utf8Length(std::string_view utf8);
std::string Utf8Prefix(std::string_view utf8, std::size_t maxChars);

}  // namespace tavrel
