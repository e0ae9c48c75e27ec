#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// Addresses are unsigned 32-bit numbers in host order, first octet in the most significant byte.
inline constexpr std::uint32_t kNoneAddress = 0xFFFFFFFFu;

std::string IpToText(std::uint32_t address);

// The classic IPv4 text conversion: one to four parts, each decimal, octal (leading 0) or hex
// (leading 0x); anything that is not an address, the empty text included, gives all ones.
std::uint32_t TextToIp(std::string_view text);

}  // namespace tavrel
