#pragma once

#include <cstdint>
#include <string>

#include "search/local_addresses.h"

namespace tavrel {

struct SearchRange {
  std::uint32_t rangeStart = 0;
  std::uint32_t rangeEnd = 0;
};

// The language key of the first rule the two addresses (host order) break, or an empty text
// when they make a range: both in one /24 network, end not below start, neither ending in 255.
// A last octet of 0 is allowed.
std::string CheckSearchRange(std::uint32_t rangeStart, std::uint32_t rangeEnd);

// What the search dialog suggests: hosts 1 to 254 of the first local address's network, or
// 0.0.0.1 to 0.0.0.254 when there is no local address.
SearchRange DefaultSearchRange(const LocalAddressSource& source);

}  // namespace tavrel
